#include "app/modResultsName.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

#include "platform/runtime/Runtime.h"

namespace vel {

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

// The parts of the longest name around the prefix: "BACKUP_", "_yymmdd_HhNn", "_n", ".vms".
constexpr size_t kBackupHeadBytes = 7;
constexpr size_t kDateTimeBytes = 12;
constexpr size_t kNumberBytes = 2;
constexpr size_t kBackupTailBytes = 4;

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes of the control character that begins at `at` (a C1 one is two bytes in UTF-8),
// or 0 when none does.
size_t ControlBytesAt(const std::string& text, size_t at) {
  const auto u = static_cast<unsigned char>(text[at]);
  if (u < 0x20 || u == 0x7f) return 1;
  if (u == 0xc2 && at + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if (next >= 0x80 && next <= 0x9f) return 2;
  }
  return 0;
}

// `prefix` with each "/", "\\", "." and control character as one "_", cut between two
// characters to at most `maxBytes`.
std::string SafePrefix(const std::string& prefix, size_t maxBytes) {
  std::string safe;
  safe.reserve(prefix.size());
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char c = prefix[i];
    if (const size_t control = ControlBytesAt(prefix, i)) {
      safe += '_';
      i += control - 1;
    } else {
      safe += c == '/' || c == '\\' || c == '.' ? '_' : c;
    }
  }
  if (safe.size() <= maxBytes) return safe;
  // A character is at most four bytes: a longer run of continuation bytes is no character.
  size_t cut = maxBytes;
  for (int back = 0; back < 3 && cut > 0 && IsContinuation(safe[cut]); ++back) --cut;
  safe.resize(cut);
  return safe;
}

}  // namespace

bool IsPlainResultsPrefix(const std::string& prefix) {
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char c = prefix[i];
    if (c == '/' || c == '\\' || c == '.' || ControlBytesAt(prefix, i)) return false;
  }
  return true;
}

size_t LongestNameBytes(const std::string& prefix) {
  return kBackupHeadBytes + prefix.size() + kDateTimeBytes + kNumberBytes + kBackupTailBytes;
}

std::string AutoResultFileTitle(const std::string& prefix, double now, int number) {
  const std::string suffix = number > 1 ? "_" + std::to_string(number) : "";
  // Room for "_n" in every name, so that the first nine names of a minute share their
  // prefix, and for each digit more from 10 on.
  const size_t around = LongestNameBytes("") + (suffix.size() > kNumberBytes ? suffix.size() - kNumberBytes : 0);
  return SafePrefix(prefix, kMaxFileNameBytes - around) + "_" + rt::FormatDateTime(now, "yymmdd") + "_" +
         rt::FormatDateTime(now, "HhNn") + suffix + ".CSV";
}

std::string BackupFilePathFor(const std::string& folder, const std::string& resultFileName) {
  const std::string name = FileNameOf(resultFileName);
  return folder + "/BACKUP_" + name.substr(0, name.find('.')) + ".vms";
}

std::string ResultFileFromBackup(const std::string& folder, const std::string& backupFilePath) {
  const std::string name = FileNameOf(backupFilePath);
  std::string stem = name.substr(0, name.find('.'));
  if (stem.rfind("BACKUP_", 0) == 0) stem.erase(0, 7);
  return folder + "/" + stem + ".csv";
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
