// Round trips of "*IDN?" per second through "Trasso.clsEthernet" against the receiver
// simulator on loopback, beside a bare POSIX-socket client doing the same in the same
// run. Reference: the port must reach >= 95 % of the bare client.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/com/ComObject.h"
#include "platform/trasso/Trasso.h"
#include "sim/Receiver.h"
#include "sim/Server.h"

namespace {

vel::sim::Receiver& Rx() {
  static vel::sim::Receiver rx;
  return rx;
}

uint16_t ServerPort() {
  static vel::sim::Server server(Rx());
  static uint16_t port = [] {
    uint16_t p = server.ListenTcp();
    server.Start();
    return p;
  }();
  return port;
}

// The port, opened on the simulator.
struct PortClient {
  PortClient() {
    port = vel::CreateObjectAs<vel::ITrassoPort>("Trasso.clsEthernet");
    text = vel::QueryInterface<vel::ITrassoText>(port);
    port->Settings()->Item("Remote Host")->setValue(vel::Variant("127.0.0.1"));
    port->Settings()->Item("Remote Port")->setValue(vel::Variant(int32_t{ServerPort()}));
    port->setOpen(true);
    text->setTimeout(5);
  }
  ~PortClient() { port->setOpen(false); }
  std::string RoundTrip() { return text->Query(command); }

  std::shared_ptr<vel::ITrassoPort> port;
  std::shared_ptr<vel::ITrassoText> text;
  const std::string command = "*IDN?";
};

// The plain client: one send, receives until the line feed.
struct BareClient {
  BareClient() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(ServerPort());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      std::perror("connect");
      std::exit(1);
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~BareClient() { ::close(fd); }
  std::string RoundTrip() {
    static const char command[] = "*IDN?\n";
    ::send(fd, command, sizeof command - 1, 0);
    size_t have = 0;
    for (;;) {
      ssize_t n = ::recv(fd, buf + have, sizeof buf - have, 0);
      if (n <= 0) {
        std::fprintf(stderr, "link closed\n");
        std::exit(1);
      }
      have += static_cast<size_t>(n);
      if (std::memchr(buf, '\n', have)) break;
    }
    return std::string(buf, have - 1);
  }

  int fd;
  char buf[4096];
};

template <class Client>
void BM_RoundTrip(benchmark::State& state) {
  Client client;
  for (auto _ : state) {
    std::string reply = client.RoundTrip();
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_TrassoEthernet(benchmark::State& state) { BM_RoundTrip<PortClient>(state); }
void BM_BareSocket(benchmark::State& state) { BM_RoundTrip<BareClient>(state); }

BENCHMARK(BM_TrassoEthernet)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_BareSocket)->MinTime(1.0)->UseRealTime();

// The figure: both clients in alternating batches, so that a busy moment of the
// machine (or of the simulator's thread) falls on both sides alike.
template <class Client>
double Batch(Client& client, int n) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(client.RoundTrip());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  PortClient port;
  BareClient bare;
  constexpr int kRounds = 40, kBatch = 500;
  double portSeconds = 0, bareSeconds = 0;
  Batch(port, kBatch);  // warm-up
  Batch(bare, kBatch);
  for (int r = 0; r < kRounds; ++r) {
    if (r % 2) {
      portSeconds += Batch(port, kBatch);
      bareSeconds += Batch(bare, kBatch);
    } else {
      bareSeconds += Batch(bare, kBatch);
      portSeconds += Batch(port, kBatch);
    }
  }
  const double n = double(kRounds) * kBatch;
  const double portRate = n / portSeconds, bareRate = n / bareSeconds;
  std::printf("\n\"*IDN?\" round trips per second on loopback, %d alternating batches of %d:\n", kRounds, kBatch);
  std::printf("  Trasso.clsEthernet  %10.0f /s\n", portRate);
  std::printf("  bare POSIX socket   %10.0f /s\n", bareRate);
  std::printf("  ratio               %9.1f %%   (reference: port must reach >= 95 %% of the bare client: %s)\n",
              100.0 * portRate / bareRate, portRate >= 0.95 * bareRate ? "met" : "NOT met");
  benchmark::Shutdown();
  return 0;
}
