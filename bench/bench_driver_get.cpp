// One property get through clsKorCx over TCP/IP against the receiver simulator (the
// error-queue read before the query included), beside a bare POSIX-socket client doing
// the same two exchanges in the same run. Reference: the driver's time per get stays
// within 1.10 x the bare client's.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "driver/Cx/clsKorCx.h"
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

// The driver, on-line over TCP/IP; a get is the Mode read ("SYST:ERR?", "SYST:MODE?").
struct DriverClient {
  DriverClient() {
    driver = std::make_unique<vel::cx::clsKorCx>();
    auto settings = driver->Settings();
    settings->Item("Remote Control")->setValue(vel::Variant("TCP/IP"));
    settings->Item("TCP/IP.Remote Host")->setValue(vel::Variant("127.0.0.1"));
    settings->Item("TCP/IP.Remote Port")->setValue(vel::Variant(int32_t{ServerPort()}));
    driver->setOnLine(true);
    if (!driver->OnLine()) {
      std::fprintf(stderr, "the driver did not come on-line\n");
      std::exit(1);
    }
  }
  ~DriverClient() { driver->setOnLine(false); }
  int Get() { return driver->Mode(); }

  std::unique_ptr<vel::cx::clsKorCx> driver;
};

// The plain client: the same two exchanges, each one send and a receive to the line feed.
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
  std::string Exchange(const char* line, size_t length) {
    ::send(fd, line, length, 0);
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
  int Get() {
    static const char err[] = "SYST:ERR?\n";
    static const char mode[] = "SYST:MODE?\n";
    if (Exchange(err, sizeof err - 1) != "0,\"No error\"") std::exit(1);
    return Exchange(mode, sizeof mode - 1) == "ATSC" ? 14 : 0;
  }

  int fd;
  char buf[4096];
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

// The figure: both clients in alternating batches, so that a busy moment of the machine
// (or of the simulator's thread) falls on both sides alike.
template <class Client>
double Batch(Client& client, int n) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(client.Get());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
  double driverSeconds = 0, bareSeconds = 0;
  Batch(driver, kBatch);  // warm-up
  Batch(bare, kBatch);
  for (int r = 0; r < kRounds; ++r) {
    if (r % 2) {
      driverSeconds += Batch(driver, kBatch);
      bareSeconds += Batch(bare, kBatch);
    } else {
      bareSeconds += Batch(bare, kBatch);
      driverSeconds += Batch(driver, kBatch);
    }
  }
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
