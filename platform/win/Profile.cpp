#include "platform/win/Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/com/ProgramFolder.h"
#include "platform/win/TextEncoding.h"

namespace vel {
namespace {

constexpr size_t npos = std::string::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Names compare without case for the ASCII letters; the system's section and key names
// are ASCII, and other bytes compare exactly.
std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// One line of the file. Untouched lines are written back with their own text.
struct Line {
  enum Kind : uint8_t { kOther, kHeader, kEntry };  // other: blank line or comment
  Kind kind = kOther;
  bool hasValue = false;  // an entry with "="
  std::string text;
  uint32_t nameOff = 0, nameLen = 0, valueOff = 0, valueLen = 0;

  std::string_view Name() const { return std::string_view(text).substr(nameOff, nameLen); }
  std::string_view Value() const { return std::string_view(text).substr(valueOff, valueLen); }
};

Line ParseLine(std::string text) {
  Line line;
  line.text = std::move(text);
  const std::string_view t = line.text;
  const std::string_view body = TrimBlanks(t);
  if (body.empty() || body.front() == ';') return line;
  const size_t b = static_cast<size_t>(body.data() - t.data());
  auto setName = [&](std::string_view name) {
    line.nameOff = static_cast<uint32_t>(name.data() - t.data());
    line.nameLen = static_cast<uint32_t>(name.size());
  };
  if (body.front() == '[') {
    const size_t close = body.rfind(']');
    if (close != npos && close > 0) {
      line.kind = Line::kHeader;
      setName(TrimBlanks(body.substr(1, close - 1)));
      return line;
    }
    // "[" without "]": an ordinary line, as the Windows reader takes it.
  }
  line.kind = Line::kEntry;
  const size_t eq = body.find('=');
  if (eq == npos) {
    setName(body);
    return line;
  }
  setName(TrimBlanks(body.substr(0, eq)));
  const std::string_view value = TrimBlanks(body.substr(eq + 1));
  line.hasValue = true;
  line.valueOff = static_cast<uint32_t>(value.empty() ? b + eq + 1 : value.data() - t.data());
  line.valueLen = static_cast<uint32_t>(value.size());
  return line;
}

Line EntryLine(std::string_view name, std::string_view value) {
  std::string text;
  text.reserve(name.size() + value.size() + 1);
  text.append(name).append("=").append(value);
  return ParseLine(std::move(text));
}

struct Section {
  size_t header;      // line of "[name]"
  size_t begin, end;  // its body: lines [begin, end)
  std::unordered_map<std::string, size_t> keys;  // folded name -> line of its first entry
};

struct Doc {
  std::vector<Line> lines;
  std::vector<Section> sections;                       // in file order
  std::unordered_map<std::string, size_t> firstNamed;  // folded name -> first section
  bool crlf = true;  // a new file, or one without a line break, gets CR LF
  bool bom = false;

  void Reindex() {
    sections.clear();
    firstNamed.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
      const Line& l = lines[i];
      if (l.kind == Line::kHeader) {
        if (!sections.empty()) sections.back().end = i;
        sections.push_back(Section{i, i + 1, lines.size(), {}});
        firstNamed.emplace(Folded(l.Name()), sections.size() - 1);
      } else if (l.kind == Line::kEntry && !sections.empty()) {
        sections.back().keys.emplace(Folded(l.Name()), i);
      }
    }
  }

  const Section* FindSection(std::string_view name) const {
    auto it = firstNamed.find(Folded(name));
    return it == firstNamed.end() ? nullptr : &sections[it->second];
  }

  const Line* FindEntry(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    auto it = s->keys.find(Folded(key));
    return it == s->keys.end() ? nullptr : &lines[it->second];
  }

  // The file's bytes as the Windows program writes them: Windows-1252 when every
  // character fits, UTF-8 when one does not (or the file began with a byte-order mark).
  std::string Serialize() const {
    const std::string_view eol = crlf ? "\r\n" : "\n";
    size_t size = 0;
    bool ascii = true;
    for (const Line& l : lines) {
      size += l.text.size() + eol.size();
      for (char c : l.text)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    }
    std::string out;
    out.reserve(size + 3);
    for (const Line& l : lines) out.append(l.text).append(eol);
    if (bom) return "\xEF\xBB\xBF" + out;
    if (ascii) return out;
    std::string ansi;
    // Windows-1252 bytes that happen to form valid UTF-8 would read back as other
    // characters: such a text stays UTF-8.
    if (Utf8ToWindows1252(out, ansi) && !IsValidUtf8(ansi)) return ansi;
    return out;
  }
};

std::shared_ptr<Doc> ParseDoc(std::string_view bytes) {
  auto doc = std::make_shared<Doc>();
  const std::string text = DecodeText(bytes, &doc->bom);
  const size_t n = text.size();
  size_t start = 0;
  bool firstBreak = true;
  while (start < n) {
    size_t i = start;
    while (i < n && text[i] != '\n' && text[i] != '\r') ++i;
    doc->lines.push_back(ParseLine(text.substr(start, i - start)));
    if (i == n) break;
    const bool crlf = text[i] == '\r' && i + 1 < n && text[i + 1] == '\n';
    if (firstBreak) doc->crlf = crlf || text[i] == '\r';
    firstBreak = false;
    start = i + (crlf ? 2 : 1);
  }
  // A cached parse holds no room for lines it will never get.
  doc->lines.shrink_to_fit();
  doc->Reindex();
  return doc;
}

// What tells a changed file from the one parsed: a rename gives a new inode, an edit
// in place a new modification time or size.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  time_t sec = 0;
  long nsec = 0;
  static FileId Of(const struct stat& st) {
    return FileId{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  }
  bool operator==(const FileId&) const = default;
};

// The memory a parse holds, as the cache reckons it: the lines, their texts, the
// section index and its hash maps, each allocation with the allocator's own overhead.
constexpr size_t kAllocation = 16;

size_t TextBytes(const std::string& s) {
  static const size_t kInline = std::string().capacity();
  return s.capacity() > kInline ? s.capacity() + 1 + kAllocation : 0;
}

size_t IndexBytes(const std::unordered_map<std::string, size_t>& map) {
  // A node: the pair, the link to the next node and the cached hash.
  constexpr size_t kNode = sizeof(std::pair<const std::string, size_t>) + 2 * sizeof(void*) + kAllocation;
  size_t n = map.bucket_count() * sizeof(void*) + kAllocation;
  for (const auto& [key, line] : map) n += kNode + TextBytes(key);
  return n;
}

size_t Footprint(const Doc& doc) {
  size_t n = sizeof(Doc) + doc.lines.capacity() * sizeof(Line) + doc.sections.capacity() * sizeof(Section) +
             2 * kAllocation + IndexBytes(doc.firstNamed);
  for (const Line& l : doc.lines) n += TextBytes(l.text);
  for (const Section& sec : doc.sections) n += IndexBytes(sec.keys);
  return n;
}

struct CacheEntry {
  FileId id;
  std::shared_ptr<Doc> doc;
  uint64_t used = 0;
  size_t bytes = 0;
};

std::mutex gMutex;  // guards the cache, the hook and every read-modify-write
std::unordered_map<std::string, CacheEntry> gCache;
size_t gCacheBytes = 0;  // the sum of the entries' bytes
uint64_t gTick = 0;
ProfileWriteHook gHook;

enum class LoadStatus { kOk, kMissing, kUnreadable };

void Forget(const std::string& path) {
  auto it = gCache.find(path);
  if (it == gCache.end()) return;
  gCacheBytes -= it->second.bytes;
  gCache.erase(it);
}

// Keeps the parse for its path while it fits: the least recently used parses make room,
// by count and by size; one larger than the whole budget is not kept (the file is read
// again at its next use).
void Remember(const std::string& path, const FileId& id, std::shared_ptr<Doc> doc) {
  Forget(path);
  const size_t bytes = Footprint(*doc);
  if (bytes > kProfileCacheBytes) return;
  while (!gCache.empty() && (gCache.size() >= kProfileCacheFiles || gCacheBytes + bytes > kProfileCacheBytes)) {
    auto oldest = gCache.begin();
    for (auto it = gCache.begin(); it != gCache.end(); ++it)
      if (it->second.used < oldest->second.used) oldest = it;
    gCacheBytes -= oldest->second.bytes;
    gCache.erase(oldest);
  }
  gCache.emplace(path, CacheEntry{id, std::move(doc), ++gTick, bytes});
  gCacheBytes += bytes;
}

// The parsed file, from the cache while the file is unchanged. Call with gMutex held.
LoadStatus Load(const std::string& path, std::shared_ptr<Doc>& doc, struct stat* info = nullptr) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    Forget(path);
    return (errno == ENOENT || errno == ENOTDIR) ? LoadStatus::kMissing : LoadStatus::kUnreadable;
  }
  if (info) *info = st;
  auto it = gCache.find(path);
  if (it != gCache.end() && it->second.id == FileId::Of(st)) {
    it->second.used = ++gTick;
    doc = it->second.doc;
    return LoadStatus::kOk;
  }
  std::string bytes;
  if (!ReadFileBytes(path, bytes, &st)) {
    Forget(path);
    return errno == ENOENT ? LoadStatus::kMissing : LoadStatus::kUnreadable;
  }
  if (info) *info = st;
  doc = ParseDoc(bytes);
  Remember(path, FileId::Of(st), doc);
  return LoadStatus::kOk;
}

std::string Cut(std::string_view text, size_t bufferSize) {
  if (bufferSize == 0) return {};
  return std::string(Utf8Prefix(text, bufferSize - 1));
}

// A stored value as it is read: one pair of matching quotes around it removed.
std::string Unquoted(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// The value of a key of a parsed file as GetPrivateProfileString hands it out; nullopt
// when there is none.
std::optional<std::string> ValueIn(const Doc& doc, const std::string& section,
                                   const std::string& key) {
  const Line* line = doc.FindEntry(TrimBlanks(section), TrimBlanks(key));
  if (!line || !line->hasValue) return std::nullopt;
  return Unquoted(line->Value());
}

std::optional<std::string> ReadValue(const std::string& section, const std::string& key,
                                     const std::string& file) {
  std::lock_guard<std::mutex> lock(gMutex);
  std::shared_ptr<Doc> doc;
  if (Load(file, doc) != LoadStatus::kOk) return std::nullopt;
  return ValueIn(*doc, section, key);
}

// What GetPrivateProfileString returns for a value read (nullopt: the key is missing).
std::string StringResult(const std::optional<std::string>& v, const std::string& defaultValue,
                         size_t bufferSize) {
  if (v) return Cut(*v, bufferSize);
  std::string_view def = defaultValue;
  while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
  return Cut(def, bufferSize);
}

// What GetPrivateProfileInt returns for a value read (nullopt: the key is missing).
int32_t IntResult(const std::optional<std::string>& v, int32_t defaultValue) {
  if (!v) return defaultValue;
  size_t i = 0;
  while (i < v->size() && IsBlank((*v)[i])) ++i;
  bool negative = false;
  if (i < v->size() && ((*v)[i] == '-' || (*v)[i] == '+')) negative = (*v)[i++] == '-';
  uint32_t n = 0;
  for (; i < v->size() && (*v)[i] >= '0' && (*v)[i] <= '9'; ++i)
    n = n * 10u + static_cast<uint32_t>((*v)[i] - '0');
  if (negative) n = 0u - n;
  return static_cast<int32_t>(n);
}

bool Structural(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != npos;
}

// ---- writing --------------------------------------------------------------------------

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& bytes) {
  const size_t total = bytes.size();
  const size_t chunk = std::min<size_t>(std::max<size_t>(1, (total + 1) / 2), 1 << 20);
  size_t done = 0;
  while (done < total) {
    const size_t want = std::min(chunk, total - done);
    size_t part = 0;
    while (part < want) {
      const ssize_t w = ::write(fd, bytes.data() + done + part, want - part);
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      part += static_cast<size_t>(w);
    }
    done += want;
    if (gHook && !gHook(done, total)) {
      errno = ENOSPC;
      return false;
    }
  }
  return true;
}

// Replaces `target` by a file holding `bytes`: temporary file in the same folder,
// fsync, rename, fsync of the folder. `old` is the status of the file replaced, if any.
bool AtomicReplace(const std::string& target, const std::string& bytes, const struct stat* old,
                   FileId& newId) {
  const std::string folder = FolderOf(target);
  const size_t slash = target.rfind('/');
  const std::string base = slash == npos ? target : target.substr(slash + 1);
  static unsigned counter = 0;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    const std::string tail = ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    // A name the file system holds needs a temporary name it holds too: the base gives up
    // its end (whole characters) where "." + base + tail would pass NAME_MAX.
    std::string_view head = base;
    if (1 + head.size() + tail.size() > NAME_MAX) {
      size_t cut = NAME_MAX - 1 - tail.size();
      while (cut > 0 && (static_cast<unsigned char>(head[cut]) & 0xC0) == 0x80) --cut;
      head = head.substr(0, cut);
    }
    temp = (folder == "/" ? std::string("/") : folder + "/") + "." + std::string(head) + tail;
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                old ? (old->st_mode & 0777) : 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  if (old) (void)::fchmod(fd, old->st_mode & 07777);
  struct stat st{};
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0 && ::fstat(fd, &st) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    const int error = errno;  // the reason the caller reports, not the unlink's
    ::unlink(temp.c_str());
    errno = error;
    return false;
  }
  newId = FileId::Of(st);
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

// The file a write of `file` goes to: through a symbolic link, the file it names, as an
// in-place write would reach it; false when the link cannot be followed.
bool WriteTarget(const std::string& file, std::string& target) {
  target = file;
  struct stat lst{};
  if (::lstat(file.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    char* real = ::realpath(file.c_str(), nullptr);
    if (!real) return false;
    target = real;
    std::free(real);
  }
  return true;
}

// The file a write goes to (see WriteTarget) and its parse; false when it cannot be read or
// must not be written. Call with gMutex held.
bool OpenForWrite(const std::string& file, std::string& target, std::shared_ptr<Doc>& doc,
                  struct stat& old, bool& exists) {
  if (!WriteTarget(file, target)) return false;
  const LoadStatus status = Load(target, doc, &old);
  if (status == LoadStatus::kUnreadable) return false;
  exists = status == LoadStatus::kOk;
  // A read-only file refuses writes, even where the folder would let us replace it.
  if (exists && (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    errno = EACCES;
    return false;
  }
  if (exists && ::access(target.c_str(), W_OK) != 0) return false;
  return true;
}

// Replaces `target` by the document and caches its parse; on failure forgets the cached
// parse, which no longer matches the file. Call with gMutex held.
bool Store(const std::string& target, std::shared_ptr<Doc> doc, const struct stat* old) {
  FileId id;
  if (!AtomicReplace(target, doc->Serialize(), old, id)) {
    Forget(target);
    return false;
  }
  Remember(target, id, std::move(doc));
  return true;
}

// A key whose line would read back as a section header: "[k]=v", "[k=v]".
bool HeaderLike(std::string_view key, const std::optional<std::string>& value) {
  key = TrimBlanks(key);
  return !key.empty() && key.front() == '[' &&
         (key.find(']') != npos || (value && value->find(']') != npos));
}

bool RefusedName(std::string_view section, const std::optional<std::string>& key,
                 const std::optional<std::string>& value) {
  return Structural(section) || section.find(']') != npos ||
         (key && (Structural(*key) || key->find('=') != npos || HeaderLike(*key, value))) ||
         (value && Structural(*value));
}

enum class Change { kNone, kInPlace, kLines };

// Applies one write to the document: nothing changed, one line rewritten, or lines
// added or removed (the index must be rebuilt).
Change Apply(Doc& doc, std::string_view section, const std::optional<std::string>& key,
           const std::optional<std::string>& value) {
  auto& lines = doc.lines;
  if (!key) {  // remove every section of that name
    const std::string folded = Folded(section);
    bool changed = false;
    for (size_t s = doc.sections.size(); s-- > 0;) {
      const Section& sec = doc.sections[s];
      if (Folded(lines[sec.header].Name()) != folded) continue;
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(sec.header),
                  lines.begin() + static_cast<std::ptrdiff_t>(sec.end));
      changed = true;
    }
    return changed ? Change::kLines : Change::kNone;
  }
  const std::string_view name = TrimBlanks(*key);
  const Section* sec = doc.FindSection(section);
  if (!value) {  // remove the key
    if (!sec) return Change::kNone;
    auto it = sec->keys.find(Folded(name));
    if (it == sec->keys.end()) return Change::kNone;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(it->second));
    return Change::kLines;
  }
  if (sec) {
    auto it = sec->keys.find(Folded(name));
    if (it != sec->keys.end()) {
      Line& line = lines[it->second];
      if (line.hasValue && line.Value() == *value) return Change::kNone;
      // The name keeps the spelling the file gave it.
      line = EntryLine(std::string(line.Name()), *value);
      return Change::kInPlace;
    }
    size_t at = sec->header + 1;
    for (size_t i = sec->begin; i < sec->end; ++i)
      if (lines[i].kind == Line::kEntry) at = i + 1;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), EntryLine(name, *value));
    return Change::kLines;
  }
  if (!lines.empty() && !TrimBlanks(lines.back().text).empty()) lines.push_back(ParseLine({}));
  lines.push_back(ParseLine("[" + std::string(section) + "]"));
  lines.push_back(EntryLine(name, *value));
  return Change::kLines;
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file,
                                    size_t bufferSize) {
  return StringResult(ReadValue(section, key, file), defaultValue, bufferSize);
}

int32_t GetPrivateProfileInt(const std::string& section, const std::string& key,
                             int32_t defaultValue, const std::string& file) {
  return IntResult(ReadValue(section, key, file), defaultValue);
}

std::string GetPrivateProfileSection(const std::string& section, const std::string& file,
                                     size_t bufferSize) {
  std::string list;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    std::shared_ptr<Doc> doc;
    if (Load(file, doc) != LoadStatus::kOk) return {};
    const Section* sec = doc->FindSection(TrimBlanks(section));
    if (!sec) return {};
    for (size_t i = sec->begin; i < sec->end; ++i) {
      const Line& l = doc->lines[i];
      if (l.kind != Line::kEntry) continue;
      list.append(l.Name());
      if (l.hasValue) list.append("=").append(l.Value());
      list += '\0';
    }
  }
  if (bufferSize < 2) return {};
  if (Utf8Length(list) > bufferSize - 1) {
    list = std::string(Utf8Prefix(list, bufferSize - 2));
    list += '\0';
  }
  return list;
}

bool WritePrivateProfileString(const std::optional<std::string>& section,
                               const std::optional<std::string>& key,
                               const std::optional<std::string>& value, const std::string& file) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!section && !key && !value) {
    Forget(file);
    return true;
  }
  if (!section) return false;
  const std::string_view sectionName = TrimBlanks(*section);
  if (RefusedName(sectionName, key, value)) return false;

  std::string target;
  std::shared_ptr<Doc> doc;
  struct stat old{};
  bool exists = false;
  if (!OpenForWrite(file, target, doc, old, exists)) return false;
  if (!exists) {
    if (!key || !value) return true;  // nothing to remove from a file that is not there
    doc = std::make_shared<Doc>();
  }
  // A batch may hold this parse for its reads (a third owner besides the cache and us):
  // change a copy, so that what the batch reads stays as it found it.
  if (doc.use_count() > 2) doc = std::make_shared<Doc>(*doc);
  const Change change = Apply(*doc, sectionName, key, value);
  if (change == Change::kNone) return true;
  if (change == Change::kLines) doc->Reindex();
  return Store(target, doc, exists ? &old : nullptr);
}

std::string GetWindowsDirectory() { return ProgramFolder(); }

size_t ProfileCacheBytes(const std::string& file) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto it = gCache.find(file);
  return it == gCache.end() ? 0 : it->second.bytes;
}

size_t ProfileCacheBytes() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gCacheBytes;
}

bool ReplaceWholeFile(const std::string& file, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(gMutex);
  std::string target;
  if (!WriteTarget(file, target)) return false;
  struct stat old{};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  FileId id;
  if (!AtomicReplace(target, bytes, exists ? &old : nullptr, id)) return false;
  Forget(target);  // a parse of the file, if any, is of its old contents
  return true;
}

void SetProfileWriteHook(ProfileWriteHook hook) {
  std::lock_guard<std::mutex> lock(gMutex);
  gHook = std::move(hook);
}

// ---- batches ----------------------------------------------------------------------------

namespace {

struct BatchWrite {
  std::string section, key;  // trimmed
  std::optional<std::string> value;
};

// The queued writes of a batch applied to one parse of the file. Writes to keys the file
// holds change their lines in place; new keys are gathered per section and put after its
// last entry when the lines are assembled, so that the whole batch costs one walk over the
// file instead of one per key. The index of the parse is only read (removed keys are
// marked), so it stays valid for every write.
class BatchEdit {
 public:
  explicit BatchEdit(const Doc& index)
      : mIndex(index), mLines(index.lines), mRemoved(mLines.size(), false) {}

  void Apply(const BatchWrite& w) {
    const std::string folded = Folded(w.key);
    const Section* sec = mIndex.FindSection(w.section);
    auto addIt = mAddedFor.find(Folded(w.section));
    Added* add = addIt == mAddedFor.end() ? nullptr : &mAdded[addIt->second];
    if (add && ChangeAddedKey(*add, folded, w.value)) return;
    if (sec && ChangeFileKey(*sec, folded, w.value)) return;
    if (!w.value) return;  // removing a key that is not there
    if (!add) add = &AddedSection(w.section, sec);
    add->keys.emplace(folded, add->lines.size());
    add->lines.push_back(EntryLine(w.key, *w.value));
    ++mAddedLines;
    mChanged = true;
  }

  bool Changed() const { return mChanged; }

  // The file's lines after every write: the file's own, less the removed ones, with each
  // existing section's new keys in their place and the new sections at the end.
  std::vector<Line> TakeLines() {
    std::unordered_map<size_t, size_t> insertAt;  // line index -> index in mAdded
    for (size_t a = 0; a < mAdded.size(); ++a)
      if (!mAdded[a].newSection) insertAt.emplace(mAdded[a].at, a);
    std::vector<Line> lines;
    lines.reserve(mLines.size() + mAddedLines + 2 * mAdded.size());
    for (size_t i = 0; i <= mLines.size(); ++i) {
      if (auto it = insertAt.find(i); it != insertAt.end())
        for (Line& l : mAdded[it->second].lines) lines.push_back(std::move(l));
      if (i < mLines.size() && !mRemoved[i]) lines.push_back(std::move(mLines[i]));
    }
    for (Added& a : mAdded) {
      if (!a.newSection) continue;
      if (!lines.empty() && !TrimBlanks(lines.back().text).empty()) lines.push_back(ParseLine({}));
      lines.push_back(ParseLine("[" + a.name + "]"));
      for (Line& l : a.lines) lines.push_back(std::move(l));
    }
    return lines;
  }

 private:
  struct Added {
    std::string name;  // as given, for a new section's header
    bool newSection = false;
    size_t at = 0;     // existing section: the line the new keys go before
    std::vector<Line> lines;
    std::unordered_map<std::string, size_t> keys;  // folded name -> index in lines
  };

  // A key added earlier in the batch: changed or removed; false when `add` has no such key.
  bool ChangeAddedKey(Added& add, const std::string& folded, const std::optional<std::string>& value) {
    auto k = add.keys.find(folded);
    if (k == add.keys.end()) return false;
    if (value) {
      add.lines[k->second] = EntryLine(add.lines[k->second].Name(), *value);
    } else {
      // Rare (a key added and then removed in one batch): rebuild this section's index.
      add.lines.erase(add.lines.begin() + static_cast<std::ptrdiff_t>(k->second));
      --mAddedLines;
      add.keys.clear();
      for (size_t i = 0; i < add.lines.size(); ++i) add.keys.emplace(Folded(add.lines[i].Name()), i);
    }
    mChanged = true;
    return true;
  }

  // A key the file holds: changed in place or marked removed; false when the section has
  // no entry of that name left.
  bool ChangeFileKey(const Section& sec, const std::string& folded,
                     const std::optional<std::string>& value) {
    const size_t at = LiveEntry(sec, folded);
    if (at == npos) return false;
    Line& line = mLines[at];
    if (!value) {
      mRemoved[at] = true;
      mChanged = true;
    } else if (!line.hasValue || line.Value() != *value) {
      line = EntryLine(std::string(line.Name()), *value);  // the file's spelling kept
      mChanged = true;
    }
    return true;
  }

  // The entry of that name a single write would find now: the first one, or, where that
  // was removed earlier in the batch, the next one of the same name.
  size_t LiveEntry(const Section& sec, const std::string& folded) const {
    auto k = sec.keys.find(folded);
    size_t at = k == sec.keys.end() ? npos : k->second;
    while (at != npos && mRemoved[at]) {
      size_t next = npos;
      for (size_t i = at + 1; i < sec.end && next == npos; ++i)
        if (mLines[i].kind == Line::kEntry && !mRemoved[i] && Folded(mLines[i].Name()) == folded)
          next = i;
      at = next;
    }
    return at;
  }

  // The gathering of new keys for a section: after its last entry as it stands now, as a
  // single write would put them, or a new section at the end.
  Added& AddedSection(const std::string& name, const Section* sec) {
    size_t at = 0;
    if (sec) {
      at = sec->header + 1;
      for (size_t i = sec->begin; i < sec->end; ++i)
        if (mLines[i].kind == Line::kEntry && !mRemoved[i]) at = i + 1;
    }
    mAddedFor.emplace(Folded(name), mAdded.size());
    mAdded.push_back(Added{name, sec == nullptr, at, {}, {}});
    return mAdded.back();
  }

  const Doc& mIndex;
  std::vector<Line> mLines;
  std::vector<bool> mRemoved;
  std::vector<Added> mAdded;
  std::unordered_map<std::string, size_t> mAddedFor;  // folded section name -> index in mAdded
  size_t mAddedLines = 0;
  bool mChanged = false;
};

}  // namespace

struct ProfileBatch::Impl {
  std::string file;
  // The parse as the batch found it; writes of others replace the cache's parse rather
  // than change one a batch holds (WritePrivateProfileString copies a shared parse).
  std::shared_ptr<const Doc> snapshot;
  std::vector<BatchWrite> writes;
  std::optional<std::string> lastName;  // the section last looked up, as the caller named it
  const Section* lastSection = nullptr;

  std::optional<std::string> Value(const std::string& section, const std::string& key);
};

ProfileBatch::ProfileBatch(const std::string& file) : mImpl(std::make_unique<Impl>()) {
  mImpl->file = file;
  std::lock_guard<std::mutex> lock(gMutex);
  std::shared_ptr<Doc> doc;
  if (Load(file, doc) == LoadStatus::kOk) mImpl->snapshot = std::move(doc);
}

ProfileBatch::~ProfileBatch() = default;

std::optional<std::string> ProfileBatch::Impl::Value(const std::string& section,
                                                     const std::string& key) {
  if (!snapshot) return std::nullopt;
  // Callers read a section key after key: look the section up once.
  if (!lastName || section != *lastName) {
    lastName = section;
    lastSection = snapshot->FindSection(TrimBlanks(section));
  }
  if (!lastSection) return std::nullopt;
  auto it = lastSection->keys.find(Folded(TrimBlanks(key)));
  if (it == lastSection->keys.end()) return std::nullopt;
  const Line& line = snapshot->lines[it->second];
  if (!line.hasValue) return std::nullopt;
  return Unquoted(line.Value());
}

std::string ProfileBatch::GetString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, size_t bufferSize) const {
  return StringResult(mImpl->Value(section, key), defaultValue, bufferSize);
}

int32_t ProfileBatch::GetInt(const std::string& section, const std::string& key,
                             int32_t defaultValue) const {
  return IntResult(mImpl->Value(section, key), defaultValue);
}

bool ProfileBatch::HasSection(const std::string& section) const {
  return mImpl->snapshot && mImpl->snapshot->FindSection(TrimBlanks(section)) != nullptr;
}

bool ProfileBatch::Write(const std::string& section, const std::string& key,
                         const std::optional<std::string>& value) {
  const std::string_view sectionName = TrimBlanks(section);
  if (RefusedName(sectionName, key, value)) return false;
  mImpl->writes.push_back({std::string(sectionName), std::string(TrimBlanks(key)), value});
  return true;
}

bool ProfileBatch::Commit() {
  std::vector<BatchWrite> writes;
  writes.swap(mImpl->writes);
  std::lock_guard<std::mutex> lock(gMutex);
  std::string target;
  std::shared_ptr<Doc> cached;
  struct stat old{};
  bool exists = false;
  if (!OpenForWrite(mImpl->file, target, cached, old, exists)) return false;
  static const Doc kEmpty;
  const Doc& index = exists ? *cached : kEmpty;
  BatchEdit edit(index);
  for (const BatchWrite& w : writes) edit.Apply(w);
  if (!edit.Changed()) return true;
  auto result = std::make_shared<Doc>();
  result->lines = edit.TakeLines();
  result->crlf = index.crlf;
  result->bom = index.bom;
  result->Reindex();
  return Store(target, result, exists ? &old : nullptr);
}

}  // namespace vel
