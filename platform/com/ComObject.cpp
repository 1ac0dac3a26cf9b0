#include "platform/com/ComObject.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/com/ProgramFolder.h"
#include "platform/error/VelError.h"

namespace vel {
namespace {

bool FileExists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Libraries stay loaded for the life of the process: objects they made may outlive
// any one caller, and unloading code that still has live objects would crash.
std::mutex gLock;
std::map<std::string, FactoryFn> gFactories;
std::map<std::string, std::function<ComPtr()>> gOverrides;

FactoryFn FactoryFor(const std::string& library, const std::string& progId) {
  std::lock_guard<std::mutex> lock(gLock);
  auto it = gFactories.find(library);
  if (it != gFactories.end()) return it->second;
  const std::string file = "lib" + library + ".so";
  std::string lastError;
  for (const auto& folder : LibrarySearchFolders()) {
    std::string path = folder + "/" + file;
    if (!FileExists(path)) continue;
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!h) {
      const char* e = dlerror();
      lastError = e ? e : "dlopen failed";
      continue;
    }
    auto fn = reinterpret_cast<FactoryFn>(dlsym(h, kFactorySymbol));
    if (!fn) {
      lastError = path + " has no " + kFactorySymbol;
      continue;
    }
    gFactories[library] = fn;
    return fn;
  }
  RaiseCannotCreate(progId, lastError.empty() ? file + " was not found beside the program or in VELMAR_PLUGIN_PATH"
                                              : lastError);
}

bool ValidPart(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

}  // namespace

std::vector<std::string> LibrarySearchFolders() {
  std::vector<std::string> out;
  const char* home = std::getenv("VELMAR_HOME");
  if (home && *home) out.push_back(ProgramFolder());
  out.push_back(ExecutableFolder());
  if (const char* extra = std::getenv("VELMAR_PLUGIN_PATH")) {
    std::string s = extra;
    size_t start = 0;
    while (start <= s.size()) {
      size_t colon = s.find(':', start);
      std::string part = s.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      if (!part.empty()) out.push_back(part);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  return out;
}

void RaiseCannotCreate(const std::string& progId, const std::string& why) {
  throw VelError(rt::CannotCreateObject, progId,
                 "Cannot create object \"" + progId + "\": " + why);
}

void RegisterFactory(const std::string& progId, std::function<ComPtr()> maker) {
  std::lock_guard<std::mutex> lock(gLock);
  if (maker)
    gOverrides[progId] = std::move(maker);
  else
    gOverrides.erase(progId);
}

ComPtr CreateObject(const std::string& progId) {
  std::function<ComPtr()> override;
  {
    std::lock_guard<std::mutex> lock(gLock);
    auto it = gOverrides.find(progId);
    if (it != gOverrides.end()) override = it->second;
  }
  if (override) {
    ComPtr out = override();
    if (!out) RaiseCannotCreate(progId, "the registered maker made no object");
    return out;
  }
  auto dot = progId.find('.');
  if (dot == std::string::npos) RaiseCannotCreate(progId, "the identifier has no \".\"");
  std::string library = progId.substr(0, dot);
  std::string cls = progId.substr(dot + 1);
  // The identifier becomes part of a file path: only plain names are accepted.
  if (!ValidPart(library) || !ValidPart(cls)) RaiseCannotCreate(progId, "the identifier is not a plain Library.Class name");
  FactoryFn fn = FactoryFor(library, progId);
  ComPtr out;
  if (!fn(cls.c_str(), &out) || !out) RaiseCannotCreate(progId, "lib" + library + ".so has no class " + cls);
  return out;
}

namespace detail {
bool Dispatch(const std::vector<Maker>& makers, const char* className, ComPtr* out) {
  for (const auto& [name, make] : makers) {
    if (std::string(name) == className) {
      *out = make();
      return static_cast<bool>(*out);
    }
  }
  return false;
}
}  // namespace detail

}  // namespace vel
