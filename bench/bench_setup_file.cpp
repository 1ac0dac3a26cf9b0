// Save and Load of a 10,000-channel Cx setup file (about 30,300 keys).
//
// References: each under 100 ms, and Load at least 5 x faster than Python's configparser
// reading the same file (timed in Python with time.perf_counter, best of 5, in the same
// run, against the best Load; the ratio is printed as x_configparser beside the reference).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/win/Profile.h"
#include "process/Cx/clsSetup.h"

namespace {

constexpr int kChannels = 10000;

struct Fixture {
  std::string folder, path;
  double pythonSeconds = -1;  // configparser reading `path`; < 0 when it could not be run
  std::string pythonError;    // what Python (or the shell) said when it could not

  Fixture() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velsetup-XXXXXX").string();
    folder = ::mkdtemp(tmpl.data()) ? tmpl : std::string(".");
    path = folder + "/channels.vms";
    vel::process::cx::clsSetup s;
    s.setMode(vel::vmATSC);
    Fill(s);
    s.Save("Velmar", "2.01", vel::Variant(path));
    pythonSeconds = TimeConfigParser(path, pythonError);
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  static void Fill(vel::process::cx::clsSetup& s) {
    s.setListSize(kChannels);
    for (int32_t i = 1; i <= kChannels; ++i) {
      s.setFrequency(i, 54 + 0.25 * i);
      s.setUserField(i, "Station " + std::to_string(i));
      s.setSymbolRate(i, 10.7622378);
    }
    s.setNotes("{\\rtf1\\ansi Survey\\par\r\n}");
  }

  // Reads every section and value with configparser, as a Python tool would load the file:
  // in Windows-1252, the encoding setup files are written in whenever every character fits.
  // On failure `error` holds the last line Python (or the shell) wrote.
  static double TimeConfigParser(const std::string& file, std::string& error) {
    const std::string script =
        "import configparser,sys,time\n"
        "best=None\n"
        "for _ in range(5):\n"
        "    t=time.perf_counter()\n"
        "    c=configparser.ConfigParser(interpolation=None,strict=False)\n"
        "    c.optionxform=str\n"
        "    c.read(sys.argv[1],encoding='cp1252')\n"
        "    n=sum(len(c.get(s,k)) for s in c.sections() for k in c[s])\n"
        "    d=time.perf_counter()-t\n"
        "    best=d if best is None or d<best else best\n"
        "print(best)\n";
    const std::string command = "python3 -c \"" + Escaped(script) + "\" '" + file + "' 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
      error = "python3 could not be started";
      return -1;
    }
    std::string output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) output.append(buffer, n);
    const int status = ::pclose(p);
    char* end = nullptr;
    const double seconds = std::strtod(output.c_str(), &end);
    if (status == 0 && end != output.c_str() && seconds > 0) return seconds;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    const auto lastLine = output.rfind('\n');
    error = output.empty() ? "python3 ended with status " + std::to_string(status)
                           : output.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
    return -1;
  }

  static std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
      out += c;
    }
    return out;
  }
};

Fixture& Files() {
  static Fixture f;
  return f;
}

void BM_SaveSetupFile(benchmark::State& state) {
  Fixture& f = Files();
  vel::process::cx::clsSetup s;
  s.setMode(vel::vmATSC);
  Fixture::Fill(s);
  const std::string path = f.folder + "/save.vms";
  for (auto _ : state) {
    if (!s.Save("Velmar", "2.01", vel::Variant(path))) state.SkipWithError("Save failed");
  }
  state.SetLabel("reference: under 100 ms");
}
BENCHMARK(BM_SaveSetupFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadSetupFile(benchmark::State& state) {
  Fixture& f = Files();
  double best = 0;
  for (auto _ : state) {
    // A file not parsed yet, as when the user opens it.
    state.PauseTiming();
    vel::WritePrivateProfileString(std::nullopt, std::nullopt, std::nullopt, f.path);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    auto s = std::make_unique<vel::process::cx::clsSetup>();
    std::string model;
    vel::VmModes mode = vel::vmATSC;
    if (!s->Load("Velmar", f.path, model, mode) || s->ListSize() != kChannels)
      state.SkipWithError("Load failed");
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (best == 0 || t < best) best = t;
  }
  // Best against best: the Python figure is its best of 5, and the machine may be busy.
  const double ours = best;
  if (f.pythonSeconds > 0 && ours > 0) {
    state.counters["x_configparser"] = f.pythonSeconds / ours;
    state.counters["configparser_ms"] = f.pythonSeconds * 1000;
  }
  state.SetLabel(f.pythonSeconds > 0 ? "reference: under 100 ms, x_configparser at least 5"
                                     : "reference: under 100 ms (configparser not timed: " + f.pythonError + ")");
}
BENCHMARK(BM_LoadSetupFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
