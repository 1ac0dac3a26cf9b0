#include "app/modResultsName.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

#include "platform/runtime/Runtime.h"

namespace vel {

std::string SafeResultsPrefix(const std::string& prefix) {
  std::string safe = prefix;
  for (char& c : safe) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == '.' || u < 0x20 || u == 0x7f) c = '_';
  }
  return safe;
}

std::string AutoResultFileTitle(const std::string& prefix, double now, int number) {
  return prefix + "_" + rt::FormatDateTime(now, "yymmdd") + "_" + rt::FormatDateTime(now, "HhNn") +
         (number > 1 ? "_" + std::to_string(number) : "") + ".CSV";
}

namespace {

namespace fs = std::filesystem;

// The entries of `folder` ("." when empty); an unreadable folder has none.
std::vector<fs::directory_entry> Entries(fs::path folder) {
  if (folder.empty()) folder = ".";
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  return entries;
}

std::string FileNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Plural(long long n, const char* unit) {
  return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

}  // namespace

std::string BackupFilePathFor(const std::string& folder, const std::string& resultFileName) {
  const std::string name = FileNameOf(resultFileName);
  return folder + "/BACKUP_" + name.substr(0, name.find('.')) + ".vms";
}

std::string ResultFileFromBackup(const std::string& backupFilePath) {
  const auto slash = backupFilePath.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : backupFilePath.substr(0, slash + 1);
  const std::string name = FileNameOf(backupFilePath);
  std::string stem = name.substr(0, name.find('.'));
  if (stem.rfind("BACKUP_", 0) == 0) stem.erase(0, 7);
  return folder + stem + ".csv";
}

std::string FreeAutoResultFileTitle(const std::string& folder, const std::string& prefix, double now) {
  // Any entry counts, a folder too: the results file could not be written there. Names are
  // compared without case, as a resumed run finds its file, so a "vm_..._hhmm.csv" already
  // there takes the name as it would on a file system that ignores case.
  std::set<std::string> taken;
  for (const auto& entry : Entries(folder)) taken.insert(rt::UCase(entry.path().filename().string()));
  for (int number = 1;; ++number) {
    std::string title = AutoResultFileTitle(prefix, now, number);
    if (!taken.contains(rt::UCase(title))) return title;
  }
}

std::string ExistingResultFile(const std::string& rebuilt) {
  const fs::path wanted(rebuilt);
  const std::string name = rt::UCase(wanted.filename().string());
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : Entries(wanted.parent_path())) {
    const std::string candidate = entry.path().filename().string();
    if (rt::UCase(candidate) == name && entry.is_regular_file(ec)) found.push_back(candidate);
  }
  if (found.empty()) return rebuilt;
  std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
    const bool ua = a.size() >= 4 && a.compare(a.size() - 4, 4, ".CSV") == 0;
    const bool ub = b.size() >= 4 && b.compare(b.size() - 4, 4, ".CSV") == 0;
    return ua != ub ? ua : a < b;
  });
  return (wanted.parent_path() / found.front()).string();
}

std::string CountdownText(double remainingDays) {
  if (!(remainingDays > 0)) remainingDays = 0;
  const long long total = std::llround(remainingDays * 86400.0);
  const long long d = total / 86400;
  const long long h = (total % 86400) / 3600;
  const long long m = (total % 3600) / 60;
  const long long s = total % 60;
  std::string text;
  if (d > 0) text += Plural(d, "day") + ", ";
  if (!text.empty() || h > 0) text += Plural(h, "hour") + ", ";
  if (!text.empty() || m > 0) text += Plural(m, "minute") + ", ";
  return text + Plural(s, "second");
}

}  // namespace vel
