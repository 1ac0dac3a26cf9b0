#include "app/modLibraries.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/com/ElfHash.h"
#include "platform/com/PluginContract.h"

namespace vel {
namespace {

// The stamp of a mapped object, read where it is mapped, found as the loader finds a symbol
// in it: its own dynamic symbol table, through its hash table. nullopt when it defines no
// object of four bytes of that name.
std::optional<uint32_t> BoundStamp(const struct dl_phdr_info& object) {
  const ElfW(Dyn)* dynamic = nullptr;
  for (ElfW(Half) i = 0; i < object.dlpi_phnum; ++i)
    if (object.dlpi_phdr[i].p_type == PT_DYNAMIC)
      dynamic = reinterpret_cast<const ElfW(Dyn)*>(object.dlpi_addr + object.dlpi_phdr[i].p_vaddr);
  if (!dynamic) return std::nullopt;
  // The loader rewrites these addresses where the object is mapped, unless its dynamic
  // section is read-only: an address below the object's own base is not yet rewritten.
  const auto mapped = [&](ElfW(Addr) a) { return a < object.dlpi_addr ? a + object.dlpi_addr : a; };
  const uint32_t* gnu = nullptr;
  const uint32_t* sysv = nullptr;
  const ElfW(Sym)* symbols = nullptr;
  const char* names = nullptr;
  for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
    if (d->d_tag == DT_GNU_HASH) gnu = reinterpret_cast<const uint32_t*>(mapped(d->d_un.d_ptr));
    if (d->d_tag == DT_HASH) sysv = reinterpret_cast<const uint32_t*>(mapped(d->d_un.d_ptr));
    if (d->d_tag == DT_SYMTAB) symbols = reinterpret_cast<const ElfW(Sym)*>(mapped(d->d_un.d_ptr));
    if (d->d_tag == DT_STRTAB) names = reinterpret_cast<const char*>(mapped(d->d_un.d_ptr));
  }
  if (!symbols || !names || (!gnu && !sysv)) return std::nullopt;
  const auto stamp = [&](uint32_t i) -> std::optional<uint32_t> {
    const ElfW(Sym)& sym = symbols[i];
    if (std::strcmp(names + sym.st_name, kContractSymbol) != 0) return std::nullopt;
    if (ELF64_ST_TYPE(sym.st_info) != STT_OBJECT || sym.st_size != sizeof(uint32_t) || sym.st_shndx == SHN_UNDEF)
      return std::nullopt;
    uint32_t value;
    std::memcpy(&value, reinterpret_cast<const void*>(object.dlpi_addr + sym.st_value), sizeof value);
    return value;
  };
  if (gnu) {
    // buckets, first symbol hashed, bloom words, bloom shift; the bloom words; the buckets;
    // the chains, each entry the hash with its lowest bit marking a chain's last.
    const uint32_t h = GnuHash(kContractSymbol);
    const uint32_t* buckets = gnu + 4 + gnu[2] * (sizeof(ElfW(Addr)) / sizeof(uint32_t));
    const uint32_t* chains = buckets + gnu[0];
    if (gnu[0] == 0) return std::nullopt;
    uint32_t i = buckets[h % gnu[0]];
    if (i < gnu[1]) return std::nullopt;
    for (;; ++i) {
      const uint32_t chain = chains[i - gnu[1]];
      if ((chain | 1) == (h | 1))
        if (std::optional<uint32_t> found = stamp(i)) return found;
      if (chain & 1) return std::nullopt;
    }
  }
  // buckets, chain entries; the buckets; the chains.
  if (sysv[0] == 0) return std::nullopt;
  uint32_t i = sysv[2 + SysVHash(kContractSymbol) % sysv[0]];
  for (uint32_t steps = 0; i != STN_UNDEF && steps < sysv[1]; ++steps, i = sysv[2 + sysv[0] + i])
    if (std::optional<uint32_t> found = stamp(i)) return found;
  return std::nullopt;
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

struct Mapped {
  std::string name;  // as the loader holds it
  std::optional<uint32_t> stamp;
};

// Each library of the project mapped, with its stamp.
int Collect(struct dl_phdr_info* info, size_t, void* data) {
  if (info->dlpi_name && OfTheProject(FileName(info->dlpi_name)))
    static_cast<std::vector<Mapped>*>(data)->push_back({info->dlpi_name, BoundStamp(*info)});
  return 0;
}

}  // namespace

std::string LibraryOfAnotherContract() {
  std::vector<Mapped> mapped;
  ::dl_iterate_phdr(Collect, &mapped);
  for (const Mapped& m : mapped) {
    if (m.stamp == kPluginContractVersion) continue;
    return OtherContractWords(RealPath(m.name) + ", " + Role(FileName(m.name)) + ",", m.stamp, kPluginContractVersion);
  }
  return std::string();
}

}  // namespace vel
