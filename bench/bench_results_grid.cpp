// The results grid of the main window filled for 1,000 channels from a measured Cx results
// table (every type 14 to 57 displayed and holding a value), and the peak memory of the
// program with that setup loaded and its grid filled.
//
// References: the fill (a rebuild of the grid with every cell written and its column
// widened to its text, then the repaint) under 200 ms; the peak RSS under 80 MB. The
// process is the program's main window bound to the family Cx plug-in classes, shown on the
// offscreen platform; the peak is the process's own (getrusage), taken after the fills.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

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
  std::string home;
  std::unique_ptr<vel::frmMain> window;
  vel::ScopedMessageBoxHandler boxes{[](const std::string&, const std::string&, int b) {
    return vel::DefaultMsgBoxAnswer(b);
  }};
  vel::ScopedModalHandler dialogs{[](QDialog&) {}};

  Program() {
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
      s.setListSize(kChannels);
      for (int32_t i = 1; i <= kChannels; ++i) {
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
    return window->Setup() && window->Setup()->ListSize() == kChannels &&
           window->GridModel()->ChannelLines() == kChannels + 1;
  }
};

double PeakRssMegabytes() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;  // kilobytes on Linux
}

Program* gProgram = nullptr;
double gBestFill = 0;  // seconds, the best fill of the run

void BM_FillResultsGrid(benchmark::State& state) {
  Program& p = *gProgram;
  if (!p.Loaded()) {
    state.SkipWithError("the 1,000-channel setup did not load");
    return;
  }
  double best = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    p.window->RebuildGrid();
    QCoreApplication::processEvents();
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (best == 0 || t < best) best = t;
  }
  if (gBestFill == 0 || best < gBestFill) gBestFill = best;
  const auto& m = *p.window->GridModel();
  state.counters["cells"] = static_cast<double>(m.rowCount()) * m.columnCount();
  state.counters["best_ms"] = best * 1000;
  state.counters["peak_rss_MB"] = PeakRssMegabytes();
  state.SetLabel("reference: under 200 ms; peak_rss_MB under 80");
}
BENCHMARK(BM_FillResultsGrid)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  benchmark::Initialize(&argc, argv);
  {
    Program program;
    gProgram = &program;
    benchmark::RunSpecifiedBenchmarks();
    const double rss = PeakRssMegabytes();
    if (gBestFill > 0)
      std::printf("\nResults grid filled for 1,000 channels x types 14 to 57 (best): %.1f ms (reference: under 200 ms: %s)",
                  gBestFill * 1000, gBestFill < 0.2 ? "met" : "NOT met");
    std::printf("\nPeak RSS with the 1,000-channel setup loaded and its grid filled: %.1f MB (reference: under 80 MB: %s)\n",
                rss, rss < 80 ? "met" : "NOT met");
    gProgram = nullptr;
  }
  benchmark::Shutdown();
  return 0;
}
