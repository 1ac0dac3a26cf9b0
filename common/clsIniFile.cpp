/*
 * Reads, writes and lists entries of one INI file, keeping a current path and a current section
 * that the key calls share. setFullPath and setSectionName store those two and work out
 * mSectionSet; Refused tests that flag at the head of the key and listing calls, so a section must
 * be set first. Values travel as text through the private-profile functions, and the typed getters
 * and setters convert around them. Section names are instead parsed from the file's own bytes by
 * GetSections, whose NUL-separated list feeds GetSectionsEx and SectExist. IniRead and IniWrite
 * bypass the section state.
 */
#include "common/clsIniFile.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

#include "platform/com/ProgramFolder.h"
#include "platform/error/VelError.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Profile.h"
#include "platform/win/TextEncoding.h"

namespace vel {
namespace {

constexpr size_t npos = std::string::npos;

// A path as the file system takes it. Here a "\" is a character of a name, so this system's
// own paths (every full one holds a "/") are used as they are. A path the Windows program
// stored ("C:\data\setup.vms", "\\server\share\a.vms", "\data\a.vms": a drive or a "\"
// first, and no "/") keeps its "\" as the separator it was there, read as "/".
std::string Slashes(std::string path) {
  if (path.find('/') != npos) return path;
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  // "C:\data\setup.vms" becomes "C:/data/setup.vms", with the "C:" kept as plain text.
  // "data\a.vms" has neither a drive nor a leading "\" and stays one single file name.
  if (drive || (!path.empty() && path[0] == '\\')) std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Blanks as the runtime's Trim removes them: spaces only.
std::string TrimSpaces(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == npos) return {};
  size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

// Only a to z change; other bytes, such as those of accented letters, pass through, so comparisons
// built on this ignore case for plain ASCII letters alone.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// First letter of each word capital, the others small.
std::string ProperCase(std::string s) {
  bool start = true;
  for (char& c : s) {
    if (c == ' ' || c == '\t') {
      start = true;
      continue;
    }
    // Only a space or a tab starts a new word: "VelprocCx" gives "Velproccx" and "my-app" gives
    // "My-app".
    if (start && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!start && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    start = false;
  }
  return s;
}

// The base name of the module (executable or shared library) this code is linked into:
// "libVelprocCx.so" gives "VelprocCx".
std::string ModuleBaseName() {
  Dl_info info{};
  std::string path;
  // Looking up this function's own address finds the file that contains it, so inside a shared
  // library the result is the library and not the host executable.
  if (::dladdr(reinterpret_cast<void*>(&ModuleBaseName), &info) && info.dli_fname)
    path = info.dli_fname;
  if (path.empty()) path = ExecutablePath();
  const size_t slash = path.rfind('/');
  std::string name = slash == npos ? path : path.substr(slash + 1);
  // Tested before the extension is cut off, because the "lib" prefix is dropped only for shared
  // libraries. "libVelprocCx.so.1" is cut at its first dot and then loses "lib", while an
  // executable named "libtool" keeps its full name.
  const bool sharedLibrary = name.find(".so") != npos;
  const size_t dot = name.find('.');
  if (dot != npos) name.erase(dot);
  if (sharedLibrary && name.rfind("lib", 0) == 0 && name.size() > 3) name.erase(0, 3);
  return name;
}

// Empty when the current folder cannot be determined.
std::string CurrentFolder() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return {};
  return buf;
}

// Windows wildcard matching of one name: "*" any run, "?" any one character. A pattern
// ending in ".*" also matches the name without an extension, as the Windows look-up does.
bool WildMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, starP = npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Remembers the latest "*" and first lets it match nothing. On a later mismatch the scan
      // returns here and lets it take one character more: "a*b" against "acbb" tries "", "c", then
      // "cb", and matches. Earlier stars never need another try.
      starP = p++;
      starN = n;
    } else if (starP != npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  if (p == pattern.size()) return true;
  return pattern.substr(p) == ".*";
}

// stat follows symbolic links, so a link to a regular file counts and a dangling one does not. The
// leading-dot test also drops "." and "..".
bool IsOrdinaryFile(const std::string& folder, const std::string& name) {
  if (name.empty() || name[0] == '.') return false;  // hidden
  struct stat st{};
  return ::stat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const char kRefusalText[] = "[Section] and FileName Not Registered in Private.Ini!";
const char kRefusalCaption[] = "IniFile Logic Error";

}  // namespace

clsIniFile::clsIniFile() { Init({}); }
clsIniFile::clsIniFile(std::string_view title) { Init(title); }

void clsIniFile::Init(std::string_view title) {
  const std::string base = ModuleBaseName();
  // Without a module name the object stays unbound, with an empty path and no section, even when a
  // title was given.
  if (TrimSpaces(base).empty()) return;
  const std::string name = title.empty() ? base : std::string(title);
  setFullPath(ProgramFolder() + "/" + ProperCase(name) + ".ini");
  // Stored without evaluating the section state: it takes effect with the next
  // assignment of FullPath or SectionName.
  mSectionName = "General";
}

// Slashes works on its own copy, so path may refer to mPrivPath, as it does when setUseWinINI
// switches back. mFullPath is assigned before the parts are extracted because an empty path makes
// the extractors fall back to it.
void clsIniFile::setFullPath(const std::string& path) {
  mPrivPath = mFullPath = Slashes(path);
  mFilePath = ExtractPath(mFullPath);
  mFileName = ExtractName(mFullPath, 1);
  mFileExt = ExtractName(mFullPath, 2);
  // Evaluated again here, which is how the "General" left by Init comes into force.
  mSectionSet = !TrimSpaces(mSectionName).empty();
  mUseWinINI = false;
}

void clsIniFile::setSectionName(const std::string& name) {
  mSectionName = name;
  mSectionSet = !TrimSpaces(name).empty();
}

void clsIniFile::setUseWinINI(bool value) {
  if (value == mUseWinINI) return;
  mUseWinINI = value;
  if (value) {
    // mPrivPath is left alone, so switching off again can restore the former file through
    // setFullPath.
    mFullPath = GetWindowsDirectory() + "/WIN.INI";
    mFilePath = ExtractPath(mFullPath);
    mFileName = ExtractName(mFullPath, 1);
  } else {
    setFullPath(mPrivPath);
  }
}

std::string clsIniFile::ExtractName(const std::string& path, int32_t kind) const {
  const std::string p = path.empty() ? mFullPath : Slashes(path);
  const size_t slash = p.rfind('/');
  const std::string name = slash == npos ? p : p.substr(slash + 1);
  // The first dot counts, not the last: "a.b.ini" gives "a" for kind 1 and "b.ini" for kind 2.
  const size_t dot = name.find('.');
  if (dot != npos && kind == 1) return name.substr(0, dot);
  if (dot != npos && kind == 2) return name.substr(dot + 1);
  return name;
}

std::string clsIniFile::ExtractPath(const std::string& path) const {
  const std::string p = path.empty() ? mFullPath : Slashes(path);
  const size_t slash = p.rfind('/');
  // A file directly under the root, "/a.ini", gives an empty folder, so folder + "/" + name still
  // forms the full path.
  std::string folder = slash == npos ? CurrentFolder() : p.substr(0, slash);
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

bool clsIniFile::Exists(const std::string& fileName) const {
  std::string p = Slashes(fileName);
  // "/data/setup" becomes "/data/setup.*", which finds "setup.ini" and, through the special case
  // in WildMatch, a plain "setup".
  if (p.find('.') == npos) p += ".*";
  const size_t slash = p.rfind('/');
  std::string folder = slash == npos ? "." : p.substr(0, slash);
  // For a file under the root the part before the slash is empty, which opendir would not accept
  // as a folder.
  if (folder.empty()) folder = "/";
  const std::string pattern = slash == npos ? p : p.substr(slash + 1);
  // Without a wildcard a single stat answers, and the folder is not scanned.
  if (pattern.find_first_of("*?") == npos) return IsOrdinaryFile(folder, pattern);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (!found) {
    const dirent* e = ::readdir(dir);
    if (!e) break;
    const std::string name = e->d_name;
    found = WildMatch(pattern, name) && IsOrdinaryFile(folder, name);
  }
  ::closedir(dir);
  return found;
}

bool clsIniFile::Refused() {
  if (mSectionSet) return false;
  MsgBox(kRefusalText, vbOKOnly | vbInformation, kRefusalCaption);
  return true;
}

std::string clsIniFile::GetString(const std::string& key, const std::string& defaultValue) {
  if (Refused()) return {};
  return GetPrivateProfileString(mSectionName, key, defaultValue, mFullPath, kProfileBufferSize);
}

int16_t clsIniFile::GetInt(const std::string& key, int16_t defaultValue) {
  if (Refused()) return 0;
  const int32_t v = GetPrivateProfileInt(mSectionName, key, defaultValue, mFullPath);
  // The value is checked while still 32 bits wide: 40000 raises Overflow here, where the bare cast
  // would give -25536.
  if (v < INT16_MIN || v > INT16_MAX) RaiseRuntime(rt::Overflow, "clsIniFile.GetInt");
  return static_cast<int16_t>(v);
}

bool clsIniFile::GetTF(const std::string& key, bool defaultValue) {
  if (Refused()) return false;
  // The default goes through the same text comparison as a stored value. A stored text outside the
  // accepted list, such as "maybe", reads as False even when the default is True.
  const std::string v = TrimSpaces(Upper(GetString(key, defaultValue ? "True" : "False")));
  return v == "YES" || v == "Y" || v == "TRUE" || v == "T" || v == "ON" || v == "1" || v == "-1";
}

int16_t clsIniFile::PutString(const std::string& key, const std::string& value) {
  if (Refused()) return 0;
  return WritePrivateProfileString(mSectionName, key, value, mFullPath) ? 1 : 0;
}

int16_t clsIniFile::PutInt(const std::string& key, int16_t value) {
  if (Refused()) return 0;
  return PutString(key, std::to_string(value));
}

bool clsIniFile::PutTF(const std::string& key, bool value) {
  if (Refused()) return false;
  return PutString(key, value ? "True" : "False") != 0;
}

void clsIniFile::DeleteStrEntry(const std::string& key) {
  if (Refused()) return;
  // An empty string is a value and leaves "key=" behind; std::nullopt, as in DeleteNumEntry,
  // removes the key itself.
  WritePrivateProfileString(mSectionName, key, std::string(), mFullPath);
}

void clsIniFile::DeleteNumEntry(const std::string& key) {
  if (Refused()) return;
  WritePrivateProfileString(mSectionName, key, std::nullopt, mFullPath);
}

void clsIniFile::DeleteSection() {
  if (Refused()) return;
  WritePrivateProfileString(mSectionName, std::nullopt, std::nullopt, mFullPath);
  // With the name gone too, assigning FullPath does not bring the section back; key calls are
  // refused until setSectionName is given a name.
  mSectionName.clear();
  mSectionSet = false;
}

void clsIniFile::FlushCache() {
  if (Refused()) return;
  // Three absent arguments are the Windows convention for flushing the cached profile; no entry is
  // written.
  WritePrivateProfileString(std::nullopt, std::nullopt, std::nullopt, mFullPath);
}

void clsIniFile::IniWrite(const std::string& section, const std::string& key,
                          const std::string& value, const std::string& file) {
  // While WIN.INI is in use the file argument is ignored. The result of the write is dropped, so
  // the caller learns nothing of a failure.
  WritePrivateProfileString(section, key, value, mUseWinINI ? mFullPath : Slashes(file));
}

void clsIniFile::IniRead(const std::string& section, const std::string& key, int16_t defaultNumber,
                         const std::string& defaultText, std::string& result, bool readNumber,
                         const std::string& file) {
  const std::string path = mUseWinINI ? mFullPath : Slashes(file);
  // The integer is turned into text at its full 32 bits, so 40000 comes back as "40000", where
  // GetInt would raise Overflow.
  if (readNumber)
    result = std::to_string(GetPrivateProfileInt(section, key, defaultNumber, path));
  else
    result = GetPrivateProfileString(section, key, defaultText, path, kProfileBufferSize);
}

std::string clsIniFile::StripIniComment(const std::string& line) {
  const size_t semi = line.find(';');
  return TrimSpaces(semi == npos ? std::string_view(line) : std::string_view(line).substr(0, semi));
}

std::string clsIniFile::GetSections() {
  if (Refused()) return {};
  std::string bytes;
  if (!ReadFileBytes(mFullPath, bytes)) {
    // errno still belongs to the failed read, so no other call may come between the two. An empty
    // path counts as file not found.
    const bool missing = errno == ENOENT || errno == ENOTDIR || mFullPath.empty();
    RaiseRuntime(missing ? 53 : 75, "clsIniFile.GetSections");
  }
  const std::string text = DecodeText(bytes);
  std::string list;
  size_t start = 0;
  while (start < text.size()) {
    // A line ends at CR, CR LF or LF.
    size_t end = text.find_first_of("\r\n", start);
    if (end == npos) end = text.size();
    const std::string line = StripIniComment(text.substr(start, end - start));
    // The first "]" must be the last character, so "[A]B" is no heading, while "[A] ; note" has
    // already been cut to "[A]". The size test comes first because front() needs a character.
    if (line.size() >= 2 && line.front() == '[' && line.find(']') == line.size() - 1)
      list.append(line, 1, line.size() - 2).push_back('\0');
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  // Keeps a file without sections apart from a refusal, which returns an empty string. Sections A
  // and B give "A", NUL, "B", NUL, NUL.
  if (list.empty()) return std::string(2, '\0');
  list.push_back('\0');
  return list;
}

int16_t clsIniFile::GetSectionsEx(std::vector<std::string>& names) {
  std::string list = GetSections();
  if (list.empty()) return 0;
  size_t count = 0, pos = 0;
  while (list[pos] != '\0') {
    const size_t nul = list.find('\0', pos);
    if (count >= static_cast<size_t>(INT16_MAX)) RaiseRuntime(rt::Overflow, "clsIniFile.GetSectionsEx");
    // Growing one by one from size 1 also cuts a longer vector passed in, so it ends with exactly
    // count names.
    names.resize(count + 1);
    names[count] = list.substr(pos, nul - pos);
    pos = nul + 1;
    ++count;
  }
  return static_cast<int16_t>(count);
}

bool clsIniFile::SectExist(const std::string& name) {
  const std::string list = GetSections();
  if (list.empty()) return false;
  // The added NUL frames the first name like the others. Searching for the name between two NULs
  // matches whole names only: "Cal" is not found in "Calib".
  const std::string haystack = std::string(1, '\0') + Upper(list);
  return haystack.find(std::string(1, '\0') + Upper(name) + std::string(1, '\0')) != npos;
}

std::string clsIniFile::GetSectEntries() {
  if (Refused()) return {};
  return GetPrivateProfileSection(mSectionName, mFullPath, kProfileBufferSize) + '\0';
}

int16_t clsIniFile::GetSectEntriesEx(std::array<std::vector<std::string>, 2>& entries) {
  if (Refused()) return 0;
  const std::string list = GetSectEntries();
  if (list.size() <= 1) return 0;
  size_t count = 0, pos = 0;
  while (pos < list.size() && list[pos] != '\0') {
    const size_t nul = list.find('\0', pos);
    const std::string entry = list.substr(pos, nul - pos);
    // Both columns grow together so that index i pairs key and value. The first resize cuts older
    // contents down to cell 0; the cells added after that start empty.
    entries[0].resize(count + 1);
    entries[1].resize(count + 1);
    // Splits at the first "=", so "a=b=c" gives key "a" and value "b=c".
    const size_t eq = entry.find('=');
    if (eq != npos) {
      entries[0][count] = entry.substr(0, eq);
      entries[1][count] = entry.substr(eq + 1);
    } else {
      entries[1][count] = entry;  // no "=": the key cell stays as it was
    }
    pos = nul + 1;
    ++count;
  }
  return static_cast<int16_t>(count);
}

}  // namespace vel
