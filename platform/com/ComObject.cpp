#include "platform/com/ComObject.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "platform/com/LibraryFile.h"
#include "platform/com/LoaderSearch.h"
#include "platform/com/ProgramFolder.h"
#include "platform/com/PluginContract.h"
#include "platform/error/VelError.h"

// As every library of the project, libVelPlatform carries the contract's stamp.
VELMAR_CONTRACT_STAMP()

namespace vel {
namespace {

// Libraries stay loaded for the life of the process: objects they made may outlive
// any one caller, and unloading code that still has live objects would crash.
struct Loaded {
  std::string path;
  FactoryFn factory;
};
std::mutex gLock;
std::map<std::string, std::vector<Loaded>> gLoaded;  // by library name, in the order taken
std::map<std::string, std::function<ComPtr()>> gOverrides;
std::set<std::string> gRelativeEntriesSaid;
MappedLibrariesCheck gMappedCheck = nullptr;

// A library the program's check refused once it was loaded, by its name as the loader holds
// it: it stays mapped, and the loader binds it to every library that links it by its name.
struct Refused {
  std::string words;   // the check's, with the folders' own paths
  std::string progId;  // what it was loaded for
};
std::map<std::string, Refused> gRefused;

constexpr const char* kFoundNowhere = " was not found beside the program or in VELMAR_PLUGIN_PATH";

// Each folder searched, held open for the life of the process (by its path as searched). A
// library is read through this descriptor and opened as /proc/self/fd/<fd>/<file>: no part of
// the folder's path reaches the loader, which would take "$ORIGIN", "$LIB" or "$PLATFORM" in
// it for its own tokens and open another file; and the folder read is the folder opened, what
// becomes of its path meanwhile. The library's own RUNPATH $ORIGIN is then /proc/self/fd/<fd>,
// which the kernel keeps as that folder while the descriptor is open. Where /proc/self/fd does
// not reach the folder (a container, a chroot or a build sandbox without /proc), the library
// is opened by the folder's own path.
struct Folder {
  int fd = -1;
  bool throughFd = false;
  std::string why;  // why /proc/self/fd/<fd> does not serve
};
std::map<std::string, Folder> gFolders;

std::string DescriptorFolder(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The folder, opened the first time; fd -1 with errno when it cannot be opened (it is tried
// again the next time). Under gLock.
const Folder& FolderOf(const std::string& path) {
  static const Folder kNone;
  if (auto it = gFolders.find(path); it != gFolders.end()) return it->second;
  Folder folder;
  folder.fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder.fd < 0) return kNone;
  // /proc/self/fd/<fd> serves when it is that folder.
  struct stat held {}, named {};
  if (::fstat(folder.fd, &held) == 0 && ::stat(DescriptorFolder(folder.fd).c_str(), &named) == 0)
    folder.throughFd = held.st_dev == named.st_dev && held.st_ino == named.st_ino;
  else
    folder.why = DescriptorFolder(folder.fd) + ": " + std::strerror(errno);
  if (!folder.throughFd && folder.why.empty()) folder.why = DescriptorFolder(folder.fd) + " is another folder";
  return gFolders[path] = folder;
}

// `text` (a loader's name or words) with each folder held here as the loader named it,
// /proc/self/fd/<fd>, put back as the folder's path. Under gLock.
std::string WithFolderPaths(std::string text) {
  for (const auto& [folder, held] : gFolders) {
    const std::string named = DescriptorFolder(held.fd) + "/";
    for (size_t at = text.find(named); at != std::string::npos; at = text.find(named, at + folder.size() + 1))
      text.replace(at, named.size(), folder + "/");
  }
  return text;
}

// The name, as the loader holds it, of the library loaded in the process under `name`: the
// one whose SONAME it is, as the loader binds a name a binary links, or whose name as the
// loader holds it is `name` itself; "" when none is. A file's own name is no such name: a
// library preloaded from a file of that name that calls itself otherwise is not what the
// loader binds it to. Looked up among the objects loaded, never by asking the loader for
// `name`: for a name it has not loaded, the loader searches its folders and opens what it
// finds there, and a pipe under that name would hold it for good. The tables read are those
// the loader read itself to load the object.
std::string LoadedAs(const std::string& name) {
  void* self = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
  struct link_map* map = nullptr;
  if (!self || dlinfo(self, RTLD_DI_LINKMAP, &map) != 0) map = nullptr;
  if (self) dlclose(self);  // the program itself, which stays
  for (; map; map = map->l_next) {
    if (!map->l_name || !*map->l_name) continue;
    if (name == map->l_name) return map->l_name;
    // The loader rewrites the addresses of a writable dynamic section where the object is
    // mapped; an address below the object's base is not yet rewritten.
    ElfW(Addr) strings = 0;
    std::optional<ElfW(Xword)> soname;
    for (const ElfW(Dyn)* d = map->l_ld; d && d->d_tag != DT_NULL; ++d) {
      if (d->d_tag == DT_STRTAB) strings = d->d_un.d_ptr;
      if (d->d_tag == DT_SONAME) soname = d->d_un.d_val;
    }
    if (!strings || !soname) continue;
    if (strings < map->l_addr) strings += map->l_addr;
    if (name == reinterpret_cast<const char*>(strings + *soname)) return map->l_name;
  }
  return std::string();
}

// The words of the refusal of a library that binds `name`, refused once it was loaded.
std::string BindsRefused(const Refused& refused) {
  return refused.words + ": it was loaded for \"" + refused.progId +
         "\" and refused, and stays loaded; start the program again once it is removed";
}

// Why the libraries `handle` binds are refused now that it is taken for `progId`, "" when the
// program finds each of its contract (or has not asked). A library refused here is kept as
// refused. Under gLock.
std::string MappedLibrariesRefusal(void* handle, const std::string& progId) {
  if (!gMappedCheck) return std::string();
  std::string library;
  const std::string words = gMappedCheck(handle, &library);
  if (words.empty()) return words;
  if (auto it = gRefused.find(library); it != gRefused.end()) return BindsRefused(it->second);
  const Refused& refused = gRefused[library] = Refused{WithFolderPaths(words), progId};
  return refused.words;
}

// Why the library `lib`, read as `object` (its folder, and where the loader looks for what it
// links), is not to be opened for what it links: a library it names that is loaded already
// and was refused, or the first file the loader would try under that name (LoaderSearch.h)
// that it would hang or die on: a pipe, a device or a folder, which the loader would open (a
// pipe holds it for good); a file cut short, which it would map and die of (SIGBUS); a file
// that cannot be read, a link that loops included; a file of the project's name that is no
// whole library (zeros where a crash left its copy unwritten) or one without the stamp, which
// every library of the project carries. What the loader passes over, this passes over too: a
// file that is not there or is not the user's to read, a library of another class or
// machine. At the first file the loader would take the search ends, and what that one links
// is looked at after the others the plug-in links, as the loader loads them. "" when none.
// Under gLock.
std::string LinksRefusal(const LinkingObject& plugin, const LibraryFile& lib) {
  // In the loader's order: what the plug-in links, then what each of those links, and so on.
  // (A deque keeps each object where it is as more are added, for those that name it.)
  std::deque<std::pair<LinkingObject, LibraryFile>> taken{{plugin, lib}};
  std::set<std::string> seen;
  for (size_t next = 0; next < taken.size(); ++next) {
    const LinkingObject& object = taken[next].first;
    for (const std::string& name : taken[next].second.needed) {
      if (name.find('/') != std::string::npos || !seen.insert(name).second) continue;
      if (const std::string loaded = LoadedAs(name); !loaded.empty()) {
        if (auto it = gRefused.find(loaded); it != gRefused.end()) return BindsRefused(it->second);
        continue;
      }
      for (const std::string& file : LoaderCandidates(object, name)) {
        LibraryFile linked = ReadLibraryFile(AT_FDCWD, file);
        const bool passedOver = linked.kind == LibraryFile::Kind::Missing ||
                                (linked.kind == LibraryFile::Kind::Unreadable && linked.error == EACCES) ||
                                (linked.kind == LibraryFile::Kind::Read && linked.otherMachine);
        if (passedOver) continue;
        const std::string shown = WithFolderPaths(file);
        if (linked.kind != LibraryFile::Kind::Read) return LibraryRefusal(shown, linked);
        if (!linked.contract && ProjectLibraryName(name))
          return linked.elf ? OtherContractWords(shown, std::nullopt, kPluginContractVersion) : DamagedWords(shown);
        const size_t slash = file.rfind('/');
        LinkingObject found{slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash), linked.runpath,
                            linked.rpath, &object};
        taken.emplace_back(std::move(found), std::move(linked));
        break;
      }
    }
  }
  return std::string();
}

// The library of the project loaded in the process under its versioned name
// lib<library>.so.<contract> (a library that the program or a plug-in links, as a plug-in
// links its driver), so that a driver created by identifier is the one its plug-in bound.
std::optional<Loaded> LoadedUnderVersionedName(const std::string& library, void** handle) {
  const std::string loaded = LoadedAs("lib" + library + ".so." + std::to_string(kPluginContractVersion));
  if (loaded.empty()) return std::nullopt;
  // By the name the loader holds it by, which it matches without opening anything.
  void* h = dlopen(loaded.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) return std::nullopt;
  auto fn = reinterpret_cast<FactoryFn>(dlsym(h, kFactorySymbol));
  struct link_map* map = nullptr;
  if (!fn || dlinfo(h, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) {
    dlclose(h);  // what brought it in holds it still
    return std::nullopt;
  }
  *handle = h;
  return Loaded{WithFolderPaths(map->l_name), fn};
}

// The object of class `cls` from the first library named `library` that makes it: those
// already loaded first, then each folder in search order. A file whose stamp is not this
// program's contract is refused before it is opened (PluginContract.h); what it links the
// loader binds by versioned name, and when it finds none, the open fails before any code of
// the library runs. A library without the class lets the search go on; when none makes it,
// the 429 names the last refused file and why.
ComPtr CreateFromLibrary(const std::string& library, const std::string& cls, const std::string& progId) {
  const std::string file = "lib" + library + ".so";
  std::string lastError;
  std::set<std::string> tried;
  const auto make = [&](const Loaded& lib) {
    tried.insert(lib.path);
    ComPtr out;
    // Outside the lock: a constructor may create its own objects by identifier.
    if (lib.factory(cls.c_str(), &out) && out) return out;
    lastError = lib.path + " has no class " + cls;
    return ComPtr();
  };
  std::vector<Loaded> loaded;
  {
    std::lock_guard<std::mutex> lock(gLock);
    void* handle = nullptr;
    if (gLoaded[library].empty())
      if (std::optional<Loaded> linked = LoadedUnderVersionedName(library, &handle)) {
        // A library another brought in is taken as one opened here, once the program has
        // found every library it binds of its contract.
        if (std::string refused = MappedLibrariesRefusal(handle, progId); !refused.empty()) {
          dlclose(handle);  // refused: it stays for what brought it in, not for this
          RaiseCannotCreate(progId, refused);
        }
        gLoaded[library].push_back(*linked);
      }
    loaded = gLoaded[library];
  }
  for (const Loaded& lib : loaded)
    if (ComPtr out = make(lib)) return out;

  for (const auto& folder : LibrarySearchFolders()) {
    const std::string path = folder + "/" + file;
    if (tried.count(path)) continue;
    std::optional<Loaded> lib;
    {
      std::lock_guard<std::mutex> lock(gLock);
      for (const Loaded& l : gLoaded[library])
        if (l.path == path) lib = l;
      if (!lib) {
        // A folder that is not there, or holds nothing of that name, is passed over.
        const Folder& dir = FolderOf(folder);
        struct stat st {};
        const bool absent = dir.fd < 0 || ::fstatat(dir.fd, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0;
        if (absent && (errno == ENOENT || errno == ENOTDIR)) continue;
        if (dir.fd < 0) {
          lastError = path + " cannot be read: " + std::strerror(errno);
          continue;
        }
        // Refused before it is opened: nothing of a library of another build runs.
        const LibraryFile read = ReadLibraryFile(dir.fd, file);
        if (std::string refused = LibraryRefusal(path, read); !refused.empty()) {
          lastError = std::move(refused);
          continue;
        }
        const LinkingObject plugin{dir.throughFd ? DescriptorFolder(dir.fd) : folder, read.runpath, read.rpath};
        if (std::string refused = LinksRefusal(plugin, read); !refused.empty()) {
          lastError = std::move(refused);
          continue;
        }
        std::string opened = DescriptorFolder(dir.fd) + "/" + file;
        if (!dir.throughFd) {
          if (const std::string word = LoaderWord(path); !word.empty()) {
            lastError = path + " cannot be opened: the system's loader would read \"" + word +
                        "\" in its folder's path as its own word, and " + dir.why;
            continue;
          }
          opened = path;
        }
        void* h = dlopen(opened.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!h) {
          // The loader's own words: for a library it links that is not of this contract,
          // the versioned name it did not find.
          const char* e = dlerror();
          std::string why = e ? e : "dlopen failed";
          if (why.rfind(opened + ": ", 0) == 0) why.erase(0, opened.size() + 2);
          lastError = path + ", of plug-in contract " + std::to_string(kPluginContractVersion) +
                      ", cannot be opened: " + WithFolderPaths(why);
          continue;
        }
        auto fn = reinterpret_cast<FactoryFn>(dlsym(h, kFactorySymbol));
        if (!fn) {
          lastError = path + " has no " + kFactorySymbol;
          continue;
        }
        // What it brought in stays (code that ran may have left pointers into it), but
        // none of it is asked for an object.
        if (std::string refused = MappedLibrariesRefusal(h, progId); !refused.empty()) {
          lastError = std::move(refused);
          continue;
        }
        lib = Loaded{path, fn};
        gLoaded[library].push_back(*lib);
      }
    }
    if (ComPtr out = make(*lib)) return out;
  }
  RaiseCannotCreate(progId, lastError.empty() ? file + kFoundNowhere : lastError);
}

bool ValidPart(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

}  // namespace

std::vector<std::string> LibrarySearchFolders() {
  // Never the program folder (VELMAR_HOME): it holds the user's settings, setups and results,
  // may be shared or writable by others, and what lies there is not the program's own code.
  // Nor a folder named relative to the working folder, which could be any folder, the
  // program folder included: such an entry is said once and passed over.
  std::vector<std::string> out;
  out.push_back(ExecutableFolder());
  if (const char* extra = std::getenv("VELMAR_PLUGIN_PATH")) {
    std::string s = extra;
    size_t start = 0;
    while (start <= s.size()) {
      size_t colon = s.find(':', start);
      std::string part = s.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      if (!part.empty() && part[0] == '/') {
        out.push_back(part);
      } else if (!part.empty()) {
        std::lock_guard<std::mutex> lock(gLock);
        if (gRelativeEntriesSaid.insert(part).second)
          std::fprintf(stderr, "%s: VELMAR_PLUGIN_PATH entry \"%s\" is not an absolute folder; it is not searched\n",
                       program_invocation_short_name, part.c_str());
      }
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

bool FoundNowhere(const VelError& e) {
  const std::string& d = e.Description();
  const size_t n = std::strlen(kFoundNowhere);
  return e.Number() == rt::CannotCreateObject && d.size() >= n && d.compare(d.size() - n, n, kFoundNowhere) == 0;
}

void SetMappedLibrariesCheck(MappedLibrariesCheck check) {
  std::lock_guard<std::mutex> lock(gLock);
  gMappedCheck = check;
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
  return CreateFromLibrary(library, cls, progId);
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
