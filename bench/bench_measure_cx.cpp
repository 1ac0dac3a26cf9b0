// One snapshot of a 20-channel Cx setup with every parameter selected, through clsSetup
// and its clsKorCx over TCP/IP against the receiver simulator, the virtual clock standing
// in for the fixed waits and settling times; beside it a bare POSIX-socket client
// replaying the snapshot's recorded command log. The ratio is the program's time over
// the receiver's exchanges (the quickest round of each side); reference: at most 1.05.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchLoopback.h"
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"
#include "process/Cx/clsSetup.h"

namespace {

using namespace vel;
using namespace vel::process::cx;
constexpr int kChannels = 20;

// The main window's call-backs, doing nothing.
class Quiet : public ICallBack {
 public:
  void SetStatusText(const std::string&) override {}
  void SetProgressBar(double, const std::optional<Variant>&) override {}
  int32_t ErrInfo(const std::string&, bool) override { return 6; }
  void UpdateGrid(int32_t, int16_t) override {}
  void Notify(double, const Variant&) override {}
};

// The setup, on-line and configured.
struct Snapshot {
  Snapshot() {
    setup.setParent(std::make_shared<Quiet>());
    setup.setListSize(kChannels);
    for (int i = 1; i <= kChannels; ++i) {
      setup.setFrequency(i, 473.25 + 6 * (i - 1));
      setup.setSymbolRate(i, 10.7622378);
    }
    setup.setMaxSettlingTime(10);
    setup.setSawBw(6);
    setup.setAutoShoulderSAW(1);
    setup.setEqualizerState(1);
    setup.setBerSamples(10);
    for (int16_t t = MP_RFLEV; t <= MP_LAST; ++t) setup.setParameter(MP_MEASURE, t, true);
    auto settings = setup.Settings();
    settings->Item("Remote Control")->setValue(vel::Variant("TCP/IP"));
    settings->Item("TCP/IP.Remote Host")->setValue(vel::Variant("127.0.0.1"));
    settings->Item("TCP/IP.Remote Port")->setValue(vel::Variant(int32_t{vel::bench::SimulatorPort()}));
    setup.setOnline(true);
    if (!setup.Online() || !setup.SetConfiguration()) {
      std::fprintf(stderr, "the setup did not come on-line and configure the simulator\n");
      std::exit(1);
    }
    setup.ResetMeasurement();
  }
  ~Snapshot() { setup.setOnline(false); }
  int Run() {
    int done = 0;
    for (int i = 1; i <= kChannels; ++i) done += setup.Measure(i, false) ? 1 : 0;
    if (done != kChannels) {
      std::fprintf(stderr, "a channel failed: %s\n", setup.Result(rfValue, MP_STATUS, 1).c_str());
      std::exit(1);
    }
    return done;
  }
  clsSetup setup;
};

// The recorded lines again: a query waits for its reply, a command goes out alone.
struct Replay {
  explicit Replay(std::vector<std::string> log) : lines(std::move(log)) {
    for (auto& l : lines) l += "\n";
  }
  size_t Run() {
    size_t n = 0;
    for (const auto& l : lines) {
      if (l.find('?') != std::string::npos) {
        n += socket.Exchange(l).size();
      } else {
        socket.Send(l);
      }
    }
    // The last command's reply-less lines are through once the next exchange answers.
    socket.Exchange("SYST:ERR?\n");
    return n;
  }
  std::vector<std::string> lines;
  vel::bench::BareSocket socket;
};

}  // namespace

int main(int argc, char** argv) {
  // The driver lists COM1 to COM16 when it is created: keep it off this computer's ports.
  std::string none;
  for (int n = 1; n <= 16; ++n) none += (n > 1 ? "," : "") + std::to_string(n) + "=/nonexistent/com" + std::to_string(n);
  ::setenv("VELMAR_COMM_PORTS", none.c_str(), 1);
  benchmark::Initialize(&argc, argv);

  vel::ScopedVirtualClock clock;
  vel::IPaceletState run;
  run.Reset();
  auto& rx = vel::bench::SimulatorReceiver();
  rx.setClock([] { return vel::GetClock().Monotonic(); });

  Snapshot snapshot;
  rx.ClearHistory();
  snapshot.Run();
  Replay replay(rx.History());

  // Each round is one snapshot and one replay; on a busy machine a round can lose the
  // processor at any exchange, so the figure compares the quickest round of each side (the
  // totals are printed beside it).
  constexpr int kRounds = 12;
  const vel::bench::RoundTimes t =
      vel::bench::AlternatingRounds([&] { return snapshot.Run(); }, [&] { return replay.Run(); }, kRounds, 1);
  const double ratio = t.BestA() / t.BestB();
  std::printf("\nOne snapshot of %d Cx channels, every parameter, %zu receiver lines, %d alternating rounds:\n",
              kChannels, replay.lines.size(), kRounds);
  std::printf("                                                        quickest      mean\n");
  std::printf("  clsSetup.Measure over clsKorCx and Trasso.clsEthernet  %8.1f ms  %8.1f ms\n", 1e3 * t.BestA(),
              1e3 * t.TotalA() / kRounds);
  std::printf("  bare POSIX socket replaying the command log           %8.1f ms  %8.1f ms\n", 1e3 * t.BestB(),
              1e3 * t.TotalB() / kRounds);
  std::printf("  ratio of the means                                    %8.3f\n", t.TotalA() / t.TotalB());
  std::printf("  ratio of the quickest rounds                          %8.3f    (reference: at most 1.05: %s)\n",
              ratio, ratio <= 1.05 ? "met" : "NOT met");
  benchmark::Shutdown();
  return 0;
}
