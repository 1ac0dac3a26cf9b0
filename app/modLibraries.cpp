#include "app/modLibraries.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/com/PluginContract.h"

namespace vel {
namespace {

struct Mapped {
  std::string name;  // as the loader holds it
  ElfW(Addr) base;
};

int Collect(struct dl_phdr_info* info, size_t, void* data) {
  if (info->dlpi_name && *info->dlpi_name)
    static_cast<std::vector<Mapped>*>(data)->push_back({info->dlpi_name, info->dlpi_addr});
  return 0;
}

// "libVelface.so.5" of "/opt/velmar/libVelface.so.5".
std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A library of the project, by its file name: lib<Vel|Kordrv|Trasso><word>.so[.<number>].
bool OfTheProject(const std::string& file) {
  size_t at = 0;
  for (const char* prefix : {"libVel", "libKordrv", "libTrasso"})
    if (file.rfind(prefix, 0) == 0) at = std::strlen(prefix);
  if (at == 0) return false;
  while (at < file.size() && (std::isalnum(static_cast<unsigned char>(file[at])) || file[at] == '_')) ++at;
  if (file.compare(at, 3, ".so") != 0) return false;
  at += 3;
  if (at == file.size()) return true;
  if (file[at] != '.' || at + 1 == file.size()) return false;
  for (++at; at < file.size(); ++at)
    if (!std::isdigit(static_cast<unsigned char>(file[at]))) return false;
  return true;
}

std::string Role(const std::string& file) {
  if (file.rfind("libVelproc", 0) == 0) return "a measurement plug-in";
  if (file.rfind("libKordrvCore", 0) == 0) return "the driver core";
  if (file.rfind("libKordrv", 0) == 0) return "a driver";
  if (file.rfind("libTrasso", 0) == 0) return "the transport";
  return "a platform library";
}

// The path a loader's name stands for: a library opened as /proc/self/fd/<fd>/<file> (through
// a descriptor of its folder) lies in the folder that descriptor holds.
std::string RealPath(const std::string& name) {
  const std::string fds = "/proc/self/fd/";
  const size_t slash = name.find('/', fds.size());
  if (name.rfind(fds, 0) != 0 || slash == std::string::npos) return name;
  char folder[PATH_MAX];
  const ssize_t n = ::readlink(name.substr(0, slash).c_str(), folder, sizeof folder - 1);
  return n > 0 ? std::string(folder, static_cast<size_t>(n)) + name.substr(slash) : name;
}

// The stamp of the mapped object `m`: its own VelmarPluginContract, a defined object of four
// bytes, read where the object is mapped. nullopt when it defines none (a symbol of that
// name found in a library it links is not its stamp).
std::optional<uint32_t> BoundStamp(const Mapped& m) {
  void* h = ::dlopen(m.name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!h) return std::nullopt;
  std::optional<uint32_t> stamp;
  if (void* sym = ::dlsym(h, kContractSymbol)) {
    Dl_info info;
    struct link_map* map = nullptr;
    ElfW(Sym)* entry = nullptr;
    if (::dladdr1(sym, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) && map && map->l_addr == m.base &&
        map->l_name && m.name == map->l_name &&
        ::dladdr1(sym, &info, reinterpret_cast<void**>(&entry), RTLD_DL_SYMENT) && entry &&
        ELF64_ST_TYPE(entry->st_info) == STT_OBJECT && entry->st_size == sizeof(uint32_t)) {
      uint32_t value;
      std::memcpy(&value, sym, sizeof value);
      stamp = value;
    }
  }
  ::dlclose(h);
  return stamp;
}

}  // namespace

std::string LibraryOfAnotherContract() {
  // Named first, looked at after: the loader's list is not walked while it is asked.
  std::vector<Mapped> mapped;
  ::dl_iterate_phdr(Collect, &mapped);
  for (const Mapped& m : mapped) {
    const std::string file = FileName(m.name);
    if (!OfTheProject(file)) continue;
    const std::optional<uint32_t> stamp = BoundStamp(m);
    if (stamp == kPluginContractVersion) continue;
    return OtherContractWords(RealPath(m.name) + ", " + Role(file) + ",", stamp, kPluginContractVersion);
  }
  return std::string();
}

}  // namespace vel
