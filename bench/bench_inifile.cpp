// Loading and saving a setup-sized INI file: 10,000 channel keys in 3 sections.
//
// BM_LoadWriteSave is the figure that counts: a file not yet parsed is loaded (one key
// read), one key is written, and the file is saved (temporary file, fsync, rename).
// Reference: under 100 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/clsIniFile.h"
#include "platform/win/Profile.h"

namespace {

constexpr int kChannelsPerSection = 3334;  // 3 x 3334 = 10,002 keys

std::string MakeFolder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "velbench-XXXXXX").string();
  return ::mkdtemp(tmpl.data()) ? tmpl : std::string(".");
}

std::string Key(const char* stem, int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%04d", stem, i);
  return buf;
}

// A setup file as the program writes it, with CR LF line ends as from the Windows program.
std::string WriteSetup(const std::string& folder) {
  const std::string path = folder + "/setup.vms";
  std::ofstream out(path, std::ios::binary);
  out << "[Application]\r\nName=Velmar\r\nVersion=2.01\r\n\r\n";
  const char* sections[] = {"Frequency List", "User Fields", "Symbol Rates"};
  const char* stems[] = {"Frequency   ", "User Field  ", "Symbol Rate "};
  for (int s = 0; s < 3; ++s) {
    out << "[" << sections[s] << "]\r\n";
    for (int i = 1; i <= kChannelsPerSection; ++i)
      out << Key(stems[s], i) << "=" << (s == 1 ? "Channel " + std::to_string(i) : "474.0000000")
          << "\r\n";
    out << "\r\n";
  }
  return path;
}

void BM_LoadWriteSave(benchmark::State& state) {
  const std::string folder = MakeFolder();
  const std::string path = WriteSetup(folder);
  int n = 0;
  for (auto _ : state) {
    vel::WritePrivateProfileString(std::nullopt, std::nullopt, std::nullopt, path);  // forget the parse
    benchmark::DoNotOptimize(vel::GetPrivateProfileString("Symbol Rates", "Symbol Rate 3334", "", path));
    if (!vel::WritePrivateProfileString("User Fields", "User Field  1700", "Edited " + std::to_string(++n), path))
      state.SkipWithError("write failed");
  }
  state.SetLabel("reference: under 100 ms");
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadWriteSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading every key of the loaded file through clsIniFile, as a setup load does.
void BM_ReadAllKeys(benchmark::State& state) {
  const std::string folder = MakeFolder();
  const std::string path = WriteSetup(folder);
  vel::clsIniFile ini;
  ini.setFullPath(path);
  ini.setSectionName("Frequency List");
  for (auto _ : state) {
    for (int i = 1; i <= kChannelsPerSection; ++i)
      benchmark::DoNotOptimize(ini.GetString(Key("Frequency   ", i), "213"));
  }
  state.SetItemsProcessed(state.iterations() * kChannelsPerSection);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReadAllKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
