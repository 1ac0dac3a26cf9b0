// Round trips of "*IDN?" per second through "Trasso.clsEthernet" against the receiver
// simulator on loopback, beside a bare POSIX-socket client doing the same in the same
// run. Reference: the port must reach >= 95 % of the bare client.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchLoopback.h"
#include "platform/com/ComObject.h"
#include "platform/trasso/Trasso.h"

namespace {

using vel::bench::SimulatorPort;

// The port, opened on the simulator.
struct PortClient {
  PortClient() {
    port = vel::CreateObjectAs<vel::ITrassoPort>("Trasso.clsEthernet");
    text = vel::QueryInterface<vel::ITrassoText>(port);
    // The address and port are written to the settings before setOpen(true), the call that opens
    // the port. The text interface was queried from the same object, so Query runs over this
    // connection.
    port->Settings()->Item("Remote Host")->setValue(vel::Variant("127.0.0.1"));
    port->Settings()->Item("Remote Port")->setValue(vel::Variant(int32_t{SimulatorPort()}));
    port->setOpen(true);
    text->setTimeout(5);
  }
  ~PortClient() { port->setOpen(false); }
  std::string RoundTrip() { return text->Query(command); }

  std::shared_ptr<vel::ITrassoPort> port;
  std::shared_ptr<vel::ITrassoText> text;
  const std::string command = "*IDN?";
};

struct BareClient {
  std::string RoundTrip() { return socket.Exchange("*IDN?\n"); }
  vel::bench::BareSocket socket;
};

template <class Client>
void BM_RoundTrip(benchmark::State& state) {
  // Built before the timed loop, so the cost of creating and opening the client stays out of the
  // measured rate.
  Client client;
  for (auto _ : state) {
    std::string reply = client.RoundTrip();
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_TrassoEthernet(benchmark::State& state) { BM_RoundTrip<PortClient>(state); }
void BM_BareSocket(benchmark::State& state) { BM_RoundTrip<BareClient>(state); }

// Real time is used because a round trip is mostly waiting on a socket, which CPU time would not
// count.
BENCHMARK(BM_TrassoEthernet)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_BareSocket)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  PortClient port;
  BareClient bare;
  // Gives 40 * 500 = 20000 round trips for each client, the n both rates are computed from.
  constexpr int kRounds = 40, kBatch = 500;
  const auto [portSeconds, bareSeconds] = vel::bench::AlternatingSeconds(
      [&] { return port.RoundTrip(); }, [&] { return bare.RoundTrip(); }, kRounds, kBatch);
  const double n = double(kRounds) * kBatch;
  const double portRate = n / portSeconds, bareRate = n / bareSeconds;
  std::printf("\n\"*IDN?\" round trips per second on loopback, %d alternating batches of %d:\n", kRounds, kBatch);
  std::printf("  Trasso.clsEthernet  %10.0f /s\n", portRate);
  std::printf("  bare POSIX socket   %10.0f /s\n", bareRate);
  // The ratio is rounded for print but compared unrounded: 94.96 % shows as 95.0 % with "NOT met".
  // The verdict is only printed, and the exit status stays 0 either way.
  std::printf("  ratio               %9.1f %%   (reference: port must reach >= 95 %% of the bare client: %s)\n",
              100.0 * portRate / bareRate, portRate >= 0.95 * bareRate ? "met" : "NOT met");
  benchmark::Shutdown();
  return 0;
}
