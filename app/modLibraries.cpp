#include "app/modLibraries.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/com/ElfHash.h"
#include "platform/com/PluginContract.h"

namespace vel {
namespace {

// One object mapped in the process, as dl_iterate_phdr gives it.
struct Mapped {
  std::string name;  // as the loader holds it
  ElfW(Addr) base = 0;
  const ElfW(Phdr)* segments = nullptr;  // its program headers, mapped with it
  ElfW(Half) count = 0;
};

// Reads the object's bytes where it is mapped, each read inside one of its loaded segments:
// an address that a damaged table gives is never followed outside them.
class MappedBytes {
 public:
  explicit MappedBytes(const Mapped& object) : mObject(object) {}

  bool Read(uint64_t address, void* out, uint64_t n) const {
    for (ElfW(Half) i = 0; i < mObject.count; ++i) {
      const ElfW(Phdr)& p = mObject.segments[i];
      if (p.p_type != PT_LOAD) continue;
      const uint64_t start = mObject.base + p.p_vaddr;
      if (address >= start && address - start <= p.p_memsz && n <= p.p_memsz - (address - start)) {
        std::memcpy(out, reinterpret_cast<const void*>(address), n);
        return true;
      }
    }
    return false;
  }

  // The reader of a table at `address`, as the symbol lookups read one.
  auto At(uint64_t address) const {
    return [this, address](uint64_t within, void* out, uint64_t n) {
      return address + within >= address && Read(address + within, out, n);
    };
  }

  // The string at `address`, which ends inside the segments; nullopt when it does not.
  std::optional<std::string> String(uint64_t address) const {
    std::string text;
    for (char c; text.size() < 4096; text += c)
      if (!Read(address + text.size(), &c, 1))
        return std::nullopt;
      else if (c == '\0')
        return text;
    return std::nullopt;
  }

 private:
  const Mapped& mObject;
};

// What the program reads of a mapped object's dynamic section.
struct Dynamic {
  bool damaged = false;  // an entry, a table or a name outside its loaded segments
  std::string soname;
  std::vector<std::string> needed;
  std::optional<uint32_t> stamp;  // its VelmarPluginContract
  bool stamped = false;           // it defines one
};

Dynamic ReadDynamic(const Mapped& object) {
  Dynamic out;
  const MappedBytes bytes(object);
  const ElfW(Phdr)* dynamic = nullptr;
  for (ElfW(Half) i = 0; i < object.count; ++i)
    if (object.segments[i].p_type == PT_DYNAMIC) dynamic = &object.segments[i];
  if (!dynamic) return out;
  // The loader rewrites these addresses where the object is mapped, unless its dynamic
  // section is read-only: an address below the object's own base is not yet rewritten.
  const auto mapped = [&](ElfW(Addr) a) -> uint64_t { return a < object.base ? a + object.base : a; };
  uint64_t gnu = 0, sysv = 0, symbols = 0, names = 0;
  std::optional<uint64_t> soname;
  std::vector<uint64_t> needed;
  const uint64_t first = object.base + dynamic->p_vaddr;
  for (uint64_t at = 0; at + sizeof(ElfW(Dyn)) <= dynamic->p_memsz; at += sizeof(ElfW(Dyn))) {
    ElfW(Dyn) d;
    if (!bytes.Read(first + at, &d, sizeof d)) return out.damaged = true, out;
    if (d.d_tag == DT_NULL) break;
    if (d.d_tag == DT_GNU_HASH) gnu = mapped(d.d_un.d_ptr);
    if (d.d_tag == DT_HASH) sysv = mapped(d.d_un.d_ptr);
    if (d.d_tag == DT_SYMTAB) symbols = mapped(d.d_un.d_ptr);
    if (d.d_tag == DT_STRTAB) names = mapped(d.d_un.d_ptr);
    if (d.d_tag == DT_SONAME) soname = d.d_un.d_val;
    if (d.d_tag == DT_NEEDED) needed.push_back(d.d_un.d_val);
  }
  if (!names) return out;
  const auto name = [&](uint64_t offset) {
    std::optional<std::string> text = bytes.String(names + offset);
    if (!text) out.damaged = true;
    return text.value_or("");
  };
  if (soname) out.soname = name(*soname);
  for (uint64_t offset : needed) out.needed.push_back(name(offset));
  if (!symbols || (!gnu && !sysv)) return out;
  // The stamp, found as the loader finds a symbol in the object: its own dynamic symbol
  // table, through its hash table.
  auto inHash = bytes.At(gnu ? gnu : sysv);
  auto inSymbols = bytes.At(symbols);
  auto inNames = bytes.At(names);
  const SymbolLookUp found = gnu ? LookUpGnu(inHash, inSymbols, inNames, kContractSymbol)
                                 : LookUpSysV(inHash, inSymbols, inNames, kContractSymbol);
  if (found.found == SymbolFound::Damaged) out.damaged = true;
  if (found.found != SymbolFound::Yes || !DefinedObject(found.sym, sizeof(uint32_t))) return out;
  out.stamped = true;
  uint32_t value = 0;
  if (!bytes.Read(object.base + found.sym.st_value, &value, sizeof value)) return out.damaged = true, out;
  out.stamp = value;
  return out;
}

// "libVelface.so.5" of "/opt/velmar/libVelface.so.5".
std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Its role, by the name it calls itself (its SONAME), else by its file's name.
std::string Role(const std::string& name) {
  if (name.rfind("libVelproc", 0) == 0) return "a measurement plug-in";
  if (name.rfind("libKordrvCore", 0) == 0) return "the driver core";
  if (name.rfind("libKordrv", 0) == 0) return "a driver";
  if (name.rfind("libTrasso", 0) == 0) return "the transport";
  if (name.rfind("libVel", 0) == 0) return "a platform library";
  return "a library of the project";
}

// Why the mapped object is refused, "" when it is no library of the project or carries this
// program's contract. `boundFor` is the name the loader bound it for, where a binary links it
// by a name: one bound for a name of the project is judged as a library of the project, as
// what links it takes it for one, whatever it calls itself.
std::string Refusal(const Mapped& object, const Dynamic& d, const std::string& boundFor = std::string()) {
  // Only a library of the project is the program's to judge (a library of the system whose
  // tables are damaged is not).
  if (!ProjectLibraryName(d.soname) && !d.stamped && !ProjectLibraryName(boundFor)) return std::string();
  const std::string role = ProjectLibraryName(d.soname) ? d.soname
                           : ProjectLibraryName(boundFor) ? boundFor
                           : d.soname.empty()             ? FileName(object.name)
                                                          : d.soname;
  const std::string named = object.name + ", " + Role(role) + ",";
  if (d.damaged) return DamagedWords(named);
  if (d.stamp == kPluginContractVersion) return std::string();
  return OtherContractWords(named, d.stamp, kPluginContractVersion);
}

// Every object mapped but the program itself (whose contract is compiled in).
std::vector<Mapped> MappedObjects() {
  std::vector<Mapped> out;
  ::dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name && *info->dlpi_name)
          static_cast<std::vector<Mapped>*>(data)->push_back(
              {info->dlpi_name, info->dlpi_addr, info->dlpi_phdr, info->dlpi_phnum});
        return 0;
      },
      &out);
  return out;
}

// The mapped object that the loader's `map` stands for.
const Mapped* ObjectOf(const std::vector<Mapped>& objects, const struct link_map* map) {
  if (!map || !map->l_name) return nullptr;
  for (const Mapped& m : objects)
    if (m.base == map->l_addr && m.name == map->l_name) return &m;
  return nullptr;
}

// The object the loader bound for the name `needed`: the one loaded under that name (its
// SONAME), as the loader itself matches it.
const Mapped* BoundAs(const std::vector<Mapped>& objects, const std::string& needed) {
  void* h = ::dlopen(needed.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!h) return nullptr;
  struct link_map* map = nullptr;
  const Mapped* found = ::dlinfo(h, RTLD_DI_LINKMAP, &map) == 0 ? ObjectOf(objects, map) : nullptr;
  ::dlclose(h);
  return found;
}

// The first refusal among `pending` (each object with the name it was bound for) and the
// libraries each links as the loader bound them; `library` is set to the refused one.
std::string FirstBoundRefusal(const std::vector<Mapped>& objects, std::vector<std::pair<const Mapped*, std::string>> pending,
                              std::string* library) {
  std::set<const Mapped*> seen;
  for (const auto& [object, _] : pending) seen.insert(object);
  while (!pending.empty()) {
    const auto [object, boundFor] = pending.back();
    pending.pop_back();
    const Dynamic d = ReadDynamic(*object);
    if (std::string refused = Refusal(*object, d, boundFor); !refused.empty()) {
      if (library) *library = object->name;
      return refused;
    }
    for (const std::string& needed : d.needed)
      if (const Mapped* bound = BoundAs(objects, needed); bound && seen.insert(bound).second)
        pending.emplace_back(bound, needed);
  }
  return std::string();
}

// The names the program itself links (DT_NEEDED): the first object the loader lists.
std::vector<std::string> ProgramLinks() {
  std::optional<Mapped> program;
  ::dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* data) {
        static_cast<std::optional<Mapped>*>(data)->emplace(Mapped{"", info->dlpi_addr, info->dlpi_phdr, info->dlpi_phnum});
        return 1;
      },
      &program);
  return program ? ReadDynamic(*program).needed : std::vector<std::string>();
}

}  // namespace

std::string LibraryOfAnotherContract() {
  const std::vector<Mapped> objects = MappedObjects();
  for (const Mapped& m : objects)
    if (std::string refused = Refusal(m, ReadDynamic(m)); !refused.empty()) return refused;
  // And each the program links by a name of the project, whatever it calls itself.
  std::vector<std::pair<const Mapped*, std::string>> linked;
  for (const std::string& name : ProgramLinks())
    if (const Mapped* bound = ProjectLibraryName(name) ? BoundAs(objects, name) : nullptr) linked.emplace_back(bound, name);
  return FirstBoundRefusal(objects, linked, nullptr);
}

std::string LibraryBoundOfAnotherContract(void* handle, std::string* library) {
  const std::vector<Mapped> objects = MappedObjects();
  struct link_map* map = nullptr;
  if (!handle || ::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) return std::string();
  std::vector<std::pair<const Mapped*, std::string>> pending;
  if (const Mapped* first = ObjectOf(objects, map)) pending.emplace_back(first, std::string());
  return FirstBoundRefusal(objects, pending, library);
}

}  // namespace vel
