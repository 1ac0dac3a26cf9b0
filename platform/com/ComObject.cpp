#include "platform/com/ComObject.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "platform/com/ProgramFolder.h"
#include "platform/com/PluginContract.h"
#include "platform/error/VelError.h"

namespace vel {
namespace {

bool FileExists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The contract version that the library file at `path` carries (its VelmarPluginContract),
// read from the file's dynamic symbol table without opening the library, which would run
// its static initialisers and those of what it links. nullopt when the file holds no such
// symbol, or is no ELF file of this machine's word size and byte order.
std::optional<uint32_t> ContractStamp(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 0) return std::nullopt;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const auto readAt = [&](uint64_t offset, void* out, uint64_t n) {
    return offset <= size && n <= size - offset &&
           ::pread(fd, out, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
  };
  const auto readTable = [&](const ElfW(Shdr)& section, std::vector<char>& out) {
    if (section.sh_type == SHT_NOBITS || section.sh_size > size) return false;
    out.resize(section.sh_size);
    return readAt(section.sh_offset, out.data(), out.size());
  };

  ElfW(Ehdr) header {};
  if (!readAt(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return std::nullopt;
  constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  constexpr unsigned char kData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
  if (header.e_ident[EI_CLASS] != kClass || header.e_ident[EI_DATA] != kData ||
      header.e_shentsize != sizeof(ElfW(Shdr)) || header.e_shnum == 0)
    return std::nullopt;
  std::vector<ElfW(Shdr)> sections(header.e_shnum);
  if (!readAt(header.e_shoff, sections.data(), sections.size() * sizeof(ElfW(Shdr)))) return std::nullopt;

  for (const ElfW(Shdr)& table : sections) {
    if (table.sh_type != SHT_DYNSYM || table.sh_entsize != sizeof(ElfW(Sym)) || table.sh_link >= sections.size())
      continue;
    std::vector<char> symbols, names;
    if (!readTable(table, symbols) || !readTable(sections[table.sh_link], names)) return std::nullopt;
    const size_t wanted = std::strlen(kContractSymbol) + 1;
    for (size_t at = 0; at + sizeof(ElfW(Sym)) <= symbols.size(); at += sizeof(ElfW(Sym))) {
      ElfW(Sym) sym;
      std::memcpy(&sym, symbols.data() + at, sizeof sym);
      if (sym.st_name >= names.size() || names.size() - sym.st_name < wanted ||
          std::memcmp(names.data() + sym.st_name, kContractSymbol, wanted) != 0)
        continue;
      // A defined object of four bytes, inside the section it names.
      if (ELF64_ST_TYPE(sym.st_info) != STT_OBJECT || sym.st_size != sizeof(uint32_t) ||
          sym.st_shndx == SHN_UNDEF || sym.st_shndx >= sections.size())
        return std::nullopt;
      const ElfW(Shdr)& home = sections[sym.st_shndx];
      if (home.sh_size < sizeof(uint32_t) || sym.st_value < home.sh_addr ||
          sym.st_value - home.sh_addr > home.sh_size - sizeof(uint32_t))
        return std::nullopt;
      if (home.sh_type == SHT_NOBITS) return 0u;
      uint32_t version = 0;
      if (!readAt(home.sh_offset + (sym.st_value - home.sh_addr), &version, sizeof version)) return std::nullopt;
      return version;
    }
  }
  return std::nullopt;
}

// Why the library at `path` is refused, "" when its contract version is this program's.
std::string ContractRefusal(const std::string& path) {
  const std::optional<uint32_t> stamp = ContractStamp(path);
  if (stamp == kPluginContractVersion) return std::string();
  const std::string ours = "; this program takes contract " + std::to_string(kPluginContractVersion);
  if (!stamp) return path + " carries no plug-in contract version (" + kContractSymbol + ")" + ours;
  return path + " was built for plug-in contract " + std::to_string(*stamp) + ours;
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
    // Refused before it is opened: nothing of a library of another build runs.
    if (std::string refused = ContractRefusal(path); !refused.empty()) {
      lastError = std::move(refused);
      continue;
    }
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
  // Never the program folder (VELMAR_HOME): it holds the user's settings, setups and results,
  // may be shared or writable by others, and what lies there is not the program's own code.
  std::vector<std::string> out;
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
