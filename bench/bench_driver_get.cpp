// One property get through clsKorCx over TCP/IP against the receiver simulator (the
// error-queue read before the query included), beside a bare POSIX-socket client doing
// the same two exchanges in the same run. Reference: the driver's time per get stays
// within 1.10 x the bare client's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchLoopback.h"
#include "driver/Cx/clsKorCx.h"

namespace {

using vel::bench::SimulatorPort;

// The driver, on-line over TCP/IP; a get is the Mode read ("SYST:ERR?", "SYST:MODE?").
struct DriverClient {
  DriverClient() {
    driver = std::make_unique<vel::driver::cx::clsKorCx>();
    auto settings = driver->Settings();
    settings->Item("Remote Control")->setValue(vel::Variant("TCP/IP"));
    settings->Item("TCP/IP.Remote Host")->setValue(vel::Variant("127.0.0.1"));
    settings->Item("TCP/IP.Remote Port")->setValue(vel::Variant(int32_t{SimulatorPort()}));
    driver->setOnLine(true);
    if (!driver->OnLine()) {
      std::fprintf(stderr, "the driver did not come on-line\n");
      std::exit(1);
    }
  }
  ~DriverClient() { driver->setOnLine(false); }
  int Get() { return driver->Mode(); }

  std::unique_ptr<vel::driver::cx::clsKorCx> driver;
};

// The plain client: the same two exchanges, each one send and a receive to the line feed.
struct BareClient {
  int Get() {
    if (socket.Exchange("SYST:ERR?\n") != "0,\"No error\"") std::exit(1);
    return socket.Exchange("SYST:MODE?\n") == "ATSC" ? 14 : 0;
  }
  vel::bench::BareSocket socket;
};

template <class Client>
void BM_Get(benchmark::State& state) {
  Client client;
  for (auto _ : state) benchmark::DoNotOptimize(client.Get());
  state.SetItemsProcessed(state.iterations());
}

void BM_DriverModeGet(benchmark::State& state) { BM_Get<DriverClient>(state); }
void BM_BareSocketGet(benchmark::State& state) { BM_Get<BareClient>(state); }

BENCHMARK(BM_DriverModeGet)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_BareSocketGet)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The driver lists COM1 to COM16 when it is created: keep it off this computer's ports.
  std::string none;
  for (int n = 1; n <= 16; ++n) none += (n > 1 ? "," : "") + std::to_string(n) + "=/nonexistent/com" + std::to_string(n);
  ::setenv("VELMAR_COMM_PORTS", none.c_str(), 1);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  DriverClient driver;
  BareClient bare;
  constexpr int kRounds = 40, kBatch = 250;
  const auto [driverSeconds, bareSeconds] = vel::bench::AlternatingSeconds(
      [&] { return driver.Get(); }, [&] { return bare.Get(); }, kRounds, kBatch);
  const double n = double(kRounds) * kBatch;
  const double driverUs = 1e6 * driverSeconds / n, bareUs = 1e6 * bareSeconds / n;
  const double ratio = driverUs / bareUs;
  std::printf("\nOne get (\"SYST:ERR?\" and \"SYST:MODE?\") on loopback, %d alternating batches of %d:\n", kRounds,
              kBatch);
  std::printf("  clsKorCx.Mode over Trasso.clsEthernet  %8.1f us\n", driverUs);
  std::printf("  bare POSIX socket, same two exchanges  %8.1f us\n", bareUs);
  std::printf("  ratio                                  %8.3f    (reference: at most 1.10: %s)\n", ratio,
              ratio <= 1.10 ? "met" : "NOT met");
  benchmark::Shutdown();
  return 0;
}
