#pragma once
// What the loopback benchmarks share: the receiver simulator served on 127.0.0.1, a bare
// POSIX-socket client to compare against, and the alternating-batch timing that puts a
// busy moment of the machine (or of the simulator's thread) on both sides alike.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/Receiver.h"
#include "sim/Server.h"

namespace vel::bench {

// The simulated receiver behind SimulatorPort (its history, its clock).
inline vel::sim::Receiver& SimulatorReceiver() {
  static vel::sim::Receiver rx;
  return rx;
}

inline uint16_t SimulatorPort() {
  static vel::sim::Server server(SimulatorReceiver());
  static uint16_t port = [] {
    uint16_t p = server.ListenTcp();
    server.Start();
    return p;
  }();
  return port;
}

// One send per command, then receives up to the line feed.
class BareSocket {
 public:
  BareSocket() {
    mFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(SimulatorPort());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(mFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      std::perror("connect");
      std::exit(1);
    }
    int one = 1;
    ::setsockopt(mFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~BareSocket() { ::close(mFd); }
  BareSocket(const BareSocket&) = delete;
  BareSocket& operator=(const BareSocket&) = delete;

  // A command without a reply; `line` ends with "\n".
  void Send(std::string_view line) { ::send(mFd, line.data(), line.size(), 0); }

  // `line` ends with "\n".
  std::string Exchange(std::string_view line) {
    ::send(mFd, line.data(), line.size(), 0);
    size_t have = 0;
    for (;;) {
      ssize_t n = ::recv(mFd, mBuf + have, sizeof mBuf - have, 0);
      if (n <= 0) {
        std::fprintf(stderr, "link closed\n");
        std::exit(1);
      }
      have += static_cast<size_t>(n);
      if (std::memchr(mBuf, '\n', have)) break;
    }
    return std::string(mBuf, have - 1);
  }

 private:
  int mFd;
  char mBuf[4096];
};

// Seconds for n calls of op.
template <class Op>
double Batch(Op&& op, int n) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(op());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The rounds of a and of b, in seconds each.
struct RoundTimes {
  std::vector<double> a, b;
  double TotalA() const { return std::accumulate(a.begin(), a.end(), 0.0); }
  double TotalB() const { return std::accumulate(b.begin(), b.end(), 0.0); }
  // The quickest round of each side: what a busy machine added to a round is left out.
  double BestA() const { return *std::min_element(a.begin(), a.end()); }
  double BestB() const { return *std::min_element(b.begin(), b.end()); }
};

// `rounds` alternating batches of `batch` calls of a and of b, after one warm-up batch of each.
template <class A, class B>
RoundTimes AlternatingRounds(A&& a, B&& b, int rounds, int batch) {
  Batch(a, batch);
  Batch(b, batch);
  RoundTimes t;
  for (int r = 0; r < rounds; ++r) {
    if (r % 2) {
      t.a.push_back(Batch(a, batch));
      t.b.push_back(Batch(b, batch));
    } else {
      t.b.push_back(Batch(b, batch));
      t.a.push_back(Batch(a, batch));
    }
  }
  return t;
}

// Total seconds of a and of b over `rounds` alternating batches of `batch` calls each,
// after one warm-up batch of each.
template <class A, class B>
std::pair<double, double> AlternatingSeconds(A&& a, B&& b, int rounds, int batch) {
  const RoundTimes t = AlternatingRounds(a, b, rounds, batch);
  return {t.TotalA(), t.TotalB()};
}

}  // namespace vel::bench
