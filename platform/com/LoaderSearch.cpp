#include "platform/com/LoaderSearch.h"

#include <gnu/libc-version.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace vel {
namespace {

// One of the loader's words at `at` (a "$") in `path`: its name and how much of the path it
// takes; nullopt where none starts there.
struct Word {
  std::string name;
  size_t length = 0;
};
std::optional<Word> WordAt(const std::string& path, size_t at) {
  for (const std::string word : {"ORIGIN", "PLATFORM", "LIB"}) {
    if (path.compare(at + 1, word.size() + 2, "{" + word + "}") == 0) return Word{word, word.size() + 3};
    if (path.compare(at + 1, word.size(), word) != 0) continue;
    const char next = at + 1 + word.size() < path.size() ? path[at + 1 + word.size()] : '\0';
    if (!(std::isalnum(static_cast<unsigned char>(next)) || next == '_')) return Word{word, word.size() + 1};
  }
  return std::nullopt;
}

// What the loader read as the process started: LD_LIBRARY_PATH (none in secure-execution
// mode, as for a set-user-ID program), the program's own folder ($ORIGIN there: what /proc
// names its file, else LD_ORIGIN_PATH) and the platform ($PLATFORM). Read as this library is
// loaded, before the program's code runs: what the program sets later the loader never reads.
struct AtStart {
  std::optional<std::string> libraryPath, programOrigin, platform;
};

std::optional<std::string> WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return std::nullopt;
  return path;
}

AtStart ReadAtStart() {
  AtStart out;
  const bool secure = ::getauxval(AT_SECURE) != 0;
  if (const char* path = std::getenv("LD_LIBRARY_PATH"); path && *path && !secure) out.libraryPath = path;
  char link[4096];
  const ssize_t n = ::readlink("/proc/self/exe", link, sizeof link - 1);
  if (n > 0 && link[0] == '/') {
    std::string file(link, static_cast<size_t>(n));
    out.programOrigin = file.substr(0, file.rfind('/') > 0 ? file.rfind('/') : 1);
  } else if (const char* given = std::getenv("LD_ORIGIN_PATH"); given && !secure) {
    out.programOrigin = WithoutTrailingSlashes(given);
  }
  if (const auto* platform = reinterpret_cast<const char*>(::getauxval(AT_PLATFORM)); platform && *platform)
    out.platform = platform;
  return out;
}

const AtStart& Start() {
  static const AtStart read = ReadAtStart();
  return read;
}
[[maybe_unused]] const bool kReadAtStart = (Start(), true);

// Whether the C library is older than major.minor.
bool LibcOlderThan(int major, int minor) {
  int hasMajor = 0, hasMinor = 0;
  if (std::sscanf(::gnu_get_libc_version(), "%d.%d", &hasMajor, &hasMinor) != 2) return false;
  return hasMajor < major || (hasMajor == major && hasMinor < minor);
}

// The subfolders the loader tries in each folder before the folder itself, in its order, each
// ending in "/", and "" (the folder itself) last: on x86-64 the glibc-hwcaps levels this
// processor has, highest first, and, up to C library 2.36, the legacy subfolders: every
// combination of the capabilities it names (x86_64, and avx512_1 on an Intel processor with
// AVX-512 BW, DQ and VL), the platform (AT_PLATFORM, or on Intel "xeon_phi" or "haswell"
// where the processor has what those name) and "tls", the longest first.
std::vector<std::string> FindHardwareSubfolders() {
  std::vector<std::string> out;
#if defined(__x86_64__)
  if (__builtin_cpu_supports("x86-64-v4")) out.push_back("glibc-hwcaps/x86-64-v4/");
  if (__builtin_cpu_supports("x86-64-v3")) out.push_back("glibc-hwcaps/x86-64-v3/");
  if (__builtin_cpu_supports("x86-64-v2")) out.push_back("glibc-hwcaps/x86-64-v2/");
  if (LibcOlderThan(2, 37)) {
    std::vector<std::string> parts{"x86_64"};
    std::string platform = Start().platform.value_or("");
    if (__builtin_cpu_is("intel")) {
      bool named = false;
      if (__builtin_cpu_supports("avx512cd")) {
        if (__builtin_cpu_supports("avx512er") && __builtin_cpu_supports("avx512pf"))
          platform = "xeon_phi", named = true;
        else if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
                 __builtin_cpu_supports("avx512vl"))
          parts.push_back("avx512_1");
      }
      if (!named && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi") &&
          __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("lzcnt") && __builtin_cpu_supports("movbe") &&
          __builtin_cpu_supports("popcnt"))
        platform = "haswell";
    }
    if (!platform.empty()) parts.push_back(platform);
    parts.push_back("tls");
    // Each combination once, the parts named last outermost.
    for (size_t mask = (size_t{1} << parts.size()) - 1; mask > 0; --mask) {
      std::string sub;
      for (size_t i = parts.size(); i-- > 0;)
        if (mask & (size_t{1} << i)) sub += parts[i] + "/";
      out.push_back(sub);
    }
  }
#endif
  out.push_back("");
  return out;
}

const std::vector<std::string>& HardwareSubfolders() {
  static const std::vector<std::string> found = FindHardwareSubfolders();
  return found;
}

// `entry` with each of the loader's words in it replaced as the loader replaces it; nullopt
// where one has no value known here, as the loader leaves out an entry it cannot expand.
std::optional<std::string> Expanded(const std::string& entry, const std::optional<std::string>& origin) {
  std::string out;
  for (size_t at = 0; at < entry.size();) {
    const std::optional<Word> word = entry[at] == '$' ? WordAt(entry, at) : std::nullopt;
    if (!word) {
      out += entry[at++];
      continue;
    }
    const std::optional<std::string>& value = word->name == "ORIGIN" ? origin
                                              : word->name == "PLATFORM" ? Start().platform
                                                                         : std::optional<std::string>();
    if (!value) return std::nullopt;
    out += *value;
    at += word->length;
  }
  return out;
}

// The folders of a search list (LD_LIBRARY_PATH, a RUNPATH), as the loader reads them: split
// at `separators`, each entry expanded; an empty entry is the working folder ("").
void AddFolders(const std::optional<std::string>& list, const char* separators,
                const std::optional<std::string>& origin, std::vector<std::string>& out) {
  if (!list) return;
  const std::string& text = *list;
  for (size_t start = 0;;) {
    const size_t end = text.find_first_of(separators, start);
    const std::string entry = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (entry.empty()) {
      out.emplace_back();
    } else if (const std::optional<std::string> expanded = Expanded(entry, origin)) {
      if (std::optional<std::string> folder = WithoutTrailingSlashes(*expanded)) out.push_back(*folder);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

}  // namespace

std::vector<std::string> LoaderCandidates(const LinkingObject& object, const std::string& name) {
  std::vector<std::string> folders;
  // A DT_RPATH serves only where the object has no DT_RUNPATH; those of the objects that
  // brought it in follow, each where that object has no DT_RUNPATH of its own.
  if (!object.runpath)
    for (const LinkingObject* o = &object; o; o = o->loader)
      if (!o->runpath) AddFolders(o->rpath, ":", o->origin, folders);
  AddFolders(Start().libraryPath, ":;", Start().programOrigin, folders);
  AddFolders(object.runpath, ":", object.origin, folders);
  std::vector<std::string> out;
  for (const std::string& folder : folders) {
    const std::string in = folder.empty() ? "" : folder == "/" ? "/" : folder + "/";
    for (const std::string& sub : HardwareSubfolders()) out.push_back(in + sub + name);
  }
  return out;
}

std::string LoaderWord(const std::string& path) {
  for (size_t at = path.find('$'); at != std::string::npos; at = path.find('$', at + 1))
    if (const std::optional<Word> word = WordAt(path, at)) return path.substr(at, word->length);
  return std::string();
}

}  // namespace vel
