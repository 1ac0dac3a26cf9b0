#include "platform/eventlog/ChronelLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"

namespace vel {
namespace {

std::string CsvField(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

bool WriteAll(int fd, const std::string& data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Appends `line` to `path` in one write (O_APPEND), so that an entry is never split by
// another writer; a file this call creates gets `header` first, in the same write.
// O_NONBLOCK: something other than a plain file under that name must not hang the caller.
bool AppendToFile(const std::string& path, const std::string& header, const std::string& line) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0644);
  bool created = fd >= 0;
  if (!created && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, created ? header + line : line);
  return ::close(fd) == 0 && ok;
}

struct Filter {
  std::set<int32_t> categories;
  std::set<std::string> sources;
};

}  // namespace

struct ChronelShared {
  std::string folder;
  std::string filterFile;
  int32_t logLevel = 1;
  int32_t logMode = 1;
  std::map<int32_t, bool> switches;
  std::vector<IChronelLog*> objects;
  int raising = 0;

  // The filter file as last read, and what it was read from.
  Filter filter;
  std::string filterPath;
  bool filterLoaded = false;
  struct timespec filterTime {};
  off_t filterSize = -1;

  static ChronelShared& Get() {
    static ChronelShared s;
    return s;
  }

  void RaiseChanged() {
    if (raising) return;  // a handler's own entries raise nothing further
    ++raising;
    // A handler may create or drop event-log objects: work on a copy.
    auto copy = objects;
    for (auto* o : copy) {
      if (std::find(objects.begin(), objects.end(), o) == objects.end()) continue;
      if (!o->mChanged) continue;
      try {
        o->mChanged();
      } catch (...) {
        // A failing handler must not stop the caller (a driver sending a command).
      }
    }
    --raising;
  }

  // Reads the filter file again when its path, time or size changed since the last read.
  const Filter& CurrentFilter() {
    struct stat st {};
    const bool exists = !filterFile.empty() && ::stat(filterFile.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (!exists) {
      filter = {};
      filterLoaded = false;
      return filter;
    }
    if (filterLoaded && filterPath == filterFile && st.st_size == filterSize &&
        st.st_mtim.tv_sec == filterTime.tv_sec && st.st_mtim.tv_nsec == filterTime.tv_nsec)
      return filter;
    filter = {};
    std::ifstream in(filterFile, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      size_t b = line.find_first_not_of(" \t\r");
      if (b == std::string::npos) continue;
      size_t e = line.find_last_not_of(" \t\r");
      line = line.substr(b, e - b + 1);
      if (line[0] == ';' || line[0] == '#') continue;
      if (line.size() <= 9 && std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }))
        filter.categories.insert(static_cast<int32_t>(std::stol(line)));
      else
        filter.sources.insert(line);
    }
    filterLoaded = true;
    filterPath = filterFile;
    filterTime = st.st_mtim;
    filterSize = st.st_size;
    return filter;
  }
};

IChronelLog::IChronelLog() { ChronelShared::Get().objects.push_back(this); }
IChronelLog::~IChronelLog() {
  auto& v = ChronelShared::Get().objects;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

std::string IChronelLog::LogFolder() const { return ChronelShared::Get().folder; }
void IChronelLog::setLogFolder(const std::string& folder) {
  auto& s = ChronelShared::Get();
  if (s.folder == folder) return;
  s.folder = folder;
  s.RaiseChanged();
}

std::string IChronelLog::FilterFile() const { return ChronelShared::Get().filterFile; }
void IChronelLog::setFilterFile(const std::string& path) {
  auto& s = ChronelShared::Get();
  if (s.filterFile == path) return;
  s.filterFile = path;
  s.filterLoaded = false;
  s.RaiseChanged();
}

int32_t IChronelLog::LogLevel() const { return ChronelShared::Get().logLevel; }
void IChronelLog::setLogLevel(int32_t value) {
  auto& s = ChronelShared::Get();
  if (s.logLevel == value) return;
  s.logLevel = value;
  s.RaiseChanged();
}

int32_t IChronelLog::LogMode() const { return ChronelShared::Get().logMode; }
void IChronelLog::setLogMode(int32_t value) {
  auto& s = ChronelShared::Get();
  if (s.logMode == value) return;
  s.logMode = value;
  s.RaiseChanged();
}

bool IChronelLog::CategoryEnabled(int32_t category) const {
  const auto& sw = ChronelShared::Get().switches;
  auto it = sw.find(category);
  return it == sw.end() || it->second;
}

bool IChronelLog::Logging(int32_t category) const {
  return !ChronelShared::Get().folder.empty() && CategoryEnabled(category);
}

void IChronelLog::setCategoryEnabled(int32_t category, bool enabled) {
  const bool was = CategoryEnabled(category);
  auto& s = ChronelShared::Get();
  s.switches[category] = enabled;
  if (was != enabled) s.RaiseChanged();
}

std::string IChronelLog::EventFile(double date) const {
  std::string folder = ChronelShared::Get().folder;
  if (folder.empty()) return {};
  if (folder.back() != '/') folder += '/';
  return folder + "EVENT" + rt::FormatDateTime(date, "yyyymmdd") + ".CSV";
}

void IChronelLog::LogEvent(int32_t category, const std::string& source, const std::string& text,
                           const std::string& detail) noexcept {
  try {
    auto& s = ChronelShared::Get();
    if (!Logging(category)) return;
    const Filter& f = s.CurrentFilter();
    if (f.categories.count(category) || f.sources.count(source)) return;
    const double now = GetClock().Now();
    const std::string line = CsvField(rt::FormatDateTime(now, "yyyy-mm-dd hh:nn:ss")) + "," +
                             CsvField(std::to_string(category)) + "," + CsvField(source) + "," + CsvField(text) +
                             "," + CsvField(detail) + "\r\n";
    const std::string header = "\"Date\",\"Category\",\"Source\",\"Text\",\"Detail\"\r\n";
    if (!AppendToFile(EventFile(now), header, line)) return;
    s.RaiseChanged();
  } catch (...) {
    // Out of memory or a bad date from the clock: the entry is lost, the caller goes on.
  }
}

void IChronelLog::setChangedHandler(std::function<void()> handler) { mChanged = std::move(handler); }

}  // namespace vel
