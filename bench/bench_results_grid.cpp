// The results grid of the main window filled for 1,000 channels from a measured Cx results
// table (every type 14 to 57 displayed and holding a value), and the peak memory of the
// program with that setup loaded and its grid filled; then the same rebuild for 8,000 and
// for 32,000 channels, with the channels as columns and as rows, and how the time grows
// between the two.
//
// References: the fill (a rebuild of the grid with every cell written and its column
// widened to its text, then the repaint) under 200 ms; the peak RSS under 80 MB; the
// rebuild for 32,000 channels at most 5 times the one for 8,000 (4 where the cost grows as
// the channels do). The process is the program's main window bound to the family Cx plug-in
// classes, shown on the offscreen platform; the peak is the process's own (getrusage), taken
// after the fills of 1,000 channels, before the larger setups are loaded.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "app/ModalDialogs.h"
#include "app/ResultsGridModel.h"
#include "app/clsApp.h"
#include "app/frmMain.h"
#include "interfaces/ISupport.h"
#include "platform/com/ComObject.h"
#include "platform/runtime/Clock.h"
#include "platform/win/MessageBox.h"
#include "process/Cx/clsSetup.h"

namespace {

constexpr int kChannels = 1000;
constexpr int16_t kFirstMeasured = vel::process::cx::MP_FIRSTFIXED;
constexpr int16_t kLastType = vel::process::cx::MP_LAST;

// The Cx setup with its results table written as a measurement leaves it.
class MeasuredSetup : public vel::process::cx::clsSetup {
 public:
  void FillResults() {
    ResetMeasurement();
    for (int32_t row = 1; row <= ListSize(); ++row) {
      for (int16_t t = kFirstMeasured; t <= kLastType; ++t) {
        const int k = row * 31 + t * 7;
        mobjResults.SetText(vel::rfPrefix, t, row, k % 11 == 0 ? "<" : "");
        mobjResults.SetText(vel::rfValue, t, row,
                            t % 5 == 0 ? "1.2E-0" + std::to_string(k % 9) : "-" + std::to_string(k % 90) + "." +
                                                                                std::to_string(k % 10));
        mobjResults.SetText(vel::rfPostfix, t, row, t % 5 == 0 ? "(" + std::to_string(k % 100) + "%)" : "");
      }
      mobjResults.SetMeasured(row, true);
    }
  }
};

class BenchSupport : public vel::ComObject, public vel::ISupport {
 public:
  std::string Address() override { return ""; }
  std::string Email() override { return ""; }
  std::string Fax() override { return ""; }
  std::string Phone() override { return ""; }
};

struct Program {
  int channels;
  std::string home;
  std::unique_ptr<vel::frmMain> window;
  vel::ScopedMessageBoxHandler boxes{[](const std::string&, const std::string&, int b) {
    return vel::DefaultMsgBoxAnswer(b);
  }};
  vel::ScopedModalHandler dialogs{[](QDialog&) {}};

  explicit Program(int count) : channels(count) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velgrid-XXXXXX").string();
    home = ::mkdtemp(tmpl.data()) ? tmpl : std::string(".");
    ::setenv("VELMAR_HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    vel::FillAppInfo();
    vel::RegisterFactory("VelprocCx.clsSetup", [] { return std::make_shared<MeasuredSetup>(); });
    vel::RegisterFactory("VelprocCx.clsSupport", [] { return std::make_shared<BenchSupport>(); });
    vel::SetPumpEvents([] { QCoreApplication::processEvents(); });
    std::ofstream(home + "/Velmar.ini") << "[Hardware]\r\nModel=Cx\r\nMode=14\r\n";

    const std::string setup = home + "/survey.vms";
    {
      MeasuredSetup s;
      s.setMode(vel::vmATSC);
      s.setXAxis(vel::XA_DISPLAY, vel::XA_SELECTABLE);
      s.setListSize(channels);
      for (int32_t i = 1; i <= channels; ++i) {
        s.setFrequency(i, 57 + 0.25 * i);
        s.setUserField(i, "Station " + std::to_string(i));
        s.setSymbolRate(i, 10.7622378);
      }
      for (int16_t t = kFirstMeasured; t <= kLastType; ++t) s.setParameter(vel::MP_DISPLAY, t, true);
      s.Save(vel::clsApp().ProductName, vel::VersionText(), vel::Variant(setup));
    }
    window = std::make_unique<vel::frmMain>();
    window->Form_Load("\"" + setup + "\"");
    window->resize(1024, 768);
    window->show();
    QCoreApplication::processEvents();
    if (auto* m = dynamic_cast<MeasuredSetup*>(window->Setup().get())) m->FillResults();
  }
  ~Program() {
    window.reset();
    vel::SetPumpEvents({});
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }
  bool Loaded() const {
    return window->Setup() && window->Setup()->ListSize() == channels &&
           window->GridModel()->ChannelLines() == channels + 1;
  }
};

double PeakRssMegabytes() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;  // kilobytes on Linux
}

// The program with a setup of `channels` loaded; one at a time, made when first asked for.
std::unique_ptr<Program> gProgram;
Program& Loaded(int channels) {
  if (!gProgram || gProgram->channels != channels) {
    gProgram.reset();
    gProgram = std::make_unique<Program>(channels);
  }
  return *gProgram;
}

double gBestFill = 0;  // seconds, the best fill of the run
double gPeakRss = 0;   // MB, after the fills of 1,000 channels

// Rebuilds the grid and lets the repaint run, once for each iteration: the seconds the
// quickest took.
double BestRebuild(benchmark::State& state, Program& p) {
  double best = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    p.window->RebuildGrid();
    QCoreApplication::processEvents();
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (best == 0 || t < best) best = t;
  }
  return best;
}

void BM_FillResultsGrid(benchmark::State& state) {
  Program& p = Loaded(kChannels);
  if (!p.Loaded()) {
    state.SkipWithError("the 1,000-channel setup did not load");
    return;
  }
  const double best = BestRebuild(state, p);
  if (gBestFill == 0 || best < gBestFill) gBestFill = best;
  const auto& m = *p.window->GridModel();
  gPeakRss = PeakRssMegabytes();
  state.counters["cells"] = static_cast<double>(m.rowCount()) * m.columnCount();
  state.counters["best_ms"] = best * 1000;
  state.counters["peak_rss_MB"] = gPeakRss;
  state.SetLabel("reference: under 200 ms; peak_rss_MB under 80");
}
BENCHMARK(BM_FillResultsGrid)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The best rebuild (seconds) by channel count, orientation (true: channels as columns) and
// results (true: every cell measured; false: the results cleared, as a setup just read has them).
std::map<std::tuple<int, bool, bool>, double> gBestRebuild;

void BM_RebuildLargeGrid(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const bool across = state.range(1) != 0, measured = state.range(2) != 0;
  Program& p = Loaded(channels);
  auto* setup = dynamic_cast<MeasuredSetup*>(p.window->Setup().get());
  if (!p.Loaded() || !setup) {
    state.SkipWithError("the setup did not load");
    return;
  }
  if (measured)
    setup->FillResults();
  else
    setup->ResetMeasurement();
  p.window->Settings().XAxisIsFrequency = across;
  p.window->RebuildGrid();
  if (p.window->GridModel()->FrequencyAcross() != across) {
    state.SkipWithError("the grid did not take the orientation");
    return;
  }
  const double best = BestRebuild(state, p);
  gBestRebuild[{channels, across, measured}] = best;
  state.counters["best_ms"] = best * 1000;
  state.SetLabel(std::string(across ? "channels as columns" : "channels as rows") +
                 (measured ? ", every cell measured" : ", results cleared"));
}
BENCHMARK(BM_RebuildLargeGrid)
    ->ArgsProduct({{8000, 32000}, {1, 0}, {0, 1}})
    ->ArgNames({"channels", "across", "measured"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (gBestFill > 0) {
    std::printf("\nResults grid filled for 1,000 channels x types 14 to 57 (best): %.1f ms (reference: under 200 ms: %s)",
                gBestFill * 1000, gBestFill < 0.2 ? "met" : "NOT met");
    std::printf("\nPeak RSS with the 1,000-channel setup loaded and its grid filled: %.1f MB (reference: under 80 MB: %s)",
                gPeakRss, gPeakRss < 80 ? "met" : "NOT met");
  }
  for (const bool measured : {false, true})
    for (const bool across : {true, false}) {
      const auto small = gBestRebuild.find({8000, across, measured});
      const auto large = gBestRebuild.find({32000, across, measured});
      if (small == gBestRebuild.end() || large == gBestRebuild.end() || small->second <= 0) continue;
      const double ratio = large->second / small->second;
      std::printf("\nResults grid rebuilt, channels as %s, %s (best): 8,000 channels %.1f ms, 32,000 channels "
                  "%.1f ms, ratio %.2f (reference: at most 5: %s)",
                  across ? "columns" : "rows", measured ? "every cell measured" : "results cleared",
                  small->second * 1000, large->second * 1000, ratio, ratio <= 5 ? "met" : "NOT met");
    }
  std::printf("\n");
  gProgram.reset();
  benchmark::Shutdown();
  return 0;
}
