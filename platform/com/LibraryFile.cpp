#include "platform/com/LibraryFile.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/com/PluginContract.h"
#include "platform/com/ProgramFolder.h"

namespace vel {
namespace {

// No table of a real library comes near this; a file that says otherwise is not read whole.
constexpr uint64_t kMaxTable = uint64_t{64} << 20;
// Nor a name in its dynamic section (a library's name, a RUNPATH).
constexpr uint64_t kMaxName = 4096;

class FileReader {
 public:
  FileReader(int fd, uint64_t size) : mFd(fd), mSize(size) {}

  // Reads n bytes at offset, all of them inside the file. False for a range outside the
  // file or a short read; an I/O error is kept in `error`.
  bool ReadAt(uint64_t offset, void* out, uint64_t n) {
    if (offset > mSize || n > mSize - offset) return false;
    return ReadRaw(offset, out, n);
  }

  // Reads whatever the file gives at offset, whatever fstat said of its size.
  bool ReadRaw(uint64_t offset, void* out, uint64_t n) {
    char* at = static_cast<char*>(out);
    while (n > 0) {
      const ssize_t got = ::pread(mFd, at, n, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error = errno;
      if (got <= 0) return false;
      at += got, offset += static_cast<uint64_t>(got), n -= static_cast<uint64_t>(got);
    }
    return true;
  }

  // A section whose bytes lie inside the file (a NOBITS section has none).
  bool InFile(const ElfW(Shdr)& s) const {
    return s.sh_type != SHT_NOBITS && s.sh_offset <= mSize && s.sh_size <= mSize - s.sh_offset;
  }

  bool ReadTable(const ElfW(Shdr)& s, std::vector<char>& out) {
    if (!InFile(s) || s.sh_size > kMaxTable) return false;
    out.resize(s.sh_size);
    return ReadAt(s.sh_offset, out.data(), out.size());
  }

  // The NUL-ended text at `at` in the string table `table`.
  std::optional<std::string> TextAt(const ElfW(Shdr)& table, uint64_t at) {
    if (!InFile(table) || at >= table.sh_size) return std::nullopt;
    std::string text(std::min(kMaxName, table.sh_size - at), '\0');
    if (!ReadAt(table.sh_offset + at, text.data(), text.size())) return std::nullopt;
    const size_t end = text.find('\0');
    if (end == std::string::npos) return std::nullopt;
    text.resize(end);
    return text;
  }

  int error = 0;

 private:
  int mFd;
  uint64_t mSize;
};

// The names of the dynamic section.
void ReadDynamic(FileReader& file, const std::vector<ElfW(Shdr)>& sections, LibraryFile& out) {
  for (const ElfW(Shdr)& dynamic : sections) {
    if (dynamic.sh_type != SHT_DYNAMIC) continue;
    if (dynamic.sh_entsize != sizeof(ElfW(Dyn)) || dynamic.sh_link >= sections.size()) return;
    const ElfW(Shdr)& names = sections[dynamic.sh_link];
    std::vector<char> entries;
    if (names.sh_type != SHT_STRTAB || !file.ReadTable(dynamic, entries)) return;
    for (size_t at = 0; at + sizeof(ElfW(Dyn)) <= entries.size(); at += sizeof(ElfW(Dyn))) {
      ElfW(Dyn) entry;
      std::memcpy(&entry, entries.data() + at, sizeof entry);
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag != DT_NEEDED && entry.d_tag != DT_SONAME && entry.d_tag != DT_RUNPATH &&
          entry.d_tag != DT_RPATH)
        continue;
      std::optional<std::string> text = file.TextAt(names, entry.d_un.d_val);
      if (!text) continue;
      if (entry.d_tag == DT_NEEDED) out.needed.push_back(std::move(*text));
      if (entry.d_tag == DT_SONAME) out.soname = std::move(*text);
      if (entry.d_tag == DT_RUNPATH) out.runpath = std::move(*text);
      if (entry.d_tag == DT_RPATH) out.rpath = std::move(*text);
    }
    return;
  }
}

// The value of VelmarPluginContract, from the dynamic symbol table.
std::optional<uint32_t> ReadContract(FileReader& file, const std::vector<ElfW(Shdr)>& sections) {
  for (const ElfW(Shdr)& table : sections) {
    if (table.sh_type != SHT_DYNSYM || table.sh_entsize != sizeof(ElfW(Sym)) || table.sh_link >= sections.size())
      continue;
    std::vector<char> symbols, names;
    if (!file.ReadTable(table, symbols) || !file.ReadTable(sections[table.sh_link], names)) return std::nullopt;
    const size_t wanted = std::strlen(kContractSymbol) + 1;
    for (size_t at = 0; at + sizeof(ElfW(Sym)) <= symbols.size(); at += sizeof(ElfW(Sym))) {
      ElfW(Sym) sym;
      std::memcpy(&sym, symbols.data() + at, sizeof sym);
      if (sym.st_name >= names.size() || names.size() - sym.st_name < wanted ||
          std::memcmp(names.data() + sym.st_name, kContractSymbol, wanted) != 0)
        continue;
      // A defined object of four bytes, inside a section that lies inside the file.
      if (ELF64_ST_TYPE(sym.st_info) != STT_OBJECT || sym.st_size != sizeof(uint32_t) ||
          sym.st_shndx == SHN_UNDEF || sym.st_shndx >= sections.size())
        return std::nullopt;
      const ElfW(Shdr)& home = sections[sym.st_shndx];
      if (home.sh_size < sizeof(uint32_t) || sym.st_value < home.sh_addr ||
          sym.st_value - home.sh_addr > home.sh_size - sizeof(uint32_t))
        return std::nullopt;
      if (home.sh_type == SHT_NOBITS) return 0u;
      const uint64_t within = sym.st_value - home.sh_addr;
      if (!file.InFile(home) || within > std::numeric_limits<uint64_t>::max() - home.sh_offset) return std::nullopt;
      uint32_t version = 0;
      if (!file.ReadAt(home.sh_offset + within, &version, sizeof version)) return std::nullopt;
      return version;
    }
  }
  return std::nullopt;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The folders of a search list (RPATH, RUNPATH, LD_LIBRARY_PATH) as the loader reads it:
// ":"-separated (";" too in LD_LIBRARY_PATH), an empty entry the working folder, $ORIGIN
// the folder of the library whose list it is. An entry with another token ($LIB,
// $PLATFORM) is not followed.
std::vector<std::string> SearchList(const std::string& list, const std::string& origin, bool semicolons) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = list.find_first_of(semicolons ? ":;" : ":", start);
    std::string entry = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (entry.empty()) entry = ".";
    for (const char* token : {"${ORIGIN}", "$ORIGIN"}) {
      const size_t length = std::strlen(token);
      for (size_t at = entry.find(token); at != std::string::npos;) {
        // "$ORIGIN" is the token only where the name ends there ($ORIGINAL is another).
        const char next = at + length < entry.size() ? entry[at + length] : '\0';
        if (token[1] != '{' && (std::isalnum(static_cast<unsigned char>(next)) || next == '_')) {
          at = entry.find(token, at + length);
          continue;
        }
        entry.replace(at, length, origin);
        at = entry.find(token, at + origin.size());
      }
    }
    if (entry.find('$') == std::string::npos) out.push_back(entry);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// The names under which the libraries loaded in the process are found by the loader: the
// name of each one's file and its SONAME.
std::mutex gSonameLock;
std::map<std::string, std::string> gSonames;  // path -> SONAME, read once

std::set<std::string> LoadedNames() {
  std::vector<std::string> paths;
  ::dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
        return 0;
      },
      &paths);
  std::set<std::string> names;
  std::lock_guard<std::mutex> lock(gSonameLock);
  for (const std::string& path : paths) {
    names.insert(BaseName(path));
    auto it = gSonames.find(path);
    if (it == gSonames.end()) it = gSonames.emplace(path, ReadLibraryFile(path, false).soname).first;
    if (!it->second.empty()) names.insert(it->second);
  }
  return names;
}

// Why the library `file` read at `path` is refused, "" when it carries this program's
// contract. `neededBy` names the library that needs it, "" for the one being bound.
std::string Refusal(const std::string& path, const LibraryFile& file, const std::string& neededBy) {
  const std::string what = neededBy.empty() ? path : path + " (needed by " + neededBy + ")";
  switch (file.kind) {
    case LibraryFile::Kind::Missing: return what + " was not found";
    case LibraryFile::Kind::Unreadable: return what + " cannot be read: " + file.reason;
    case LibraryFile::Kind::Folder: return what + " is a folder, not a library";
    case LibraryFile::Kind::NotRegular: return what + " is not a regular file";
    case LibraryFile::Kind::Read: break;
  }
  if (file.contract == kPluginContractVersion) return std::string();
  const std::string ours = "; this program takes contract " + std::to_string(kPluginContractVersion);
  if (!file.contract) return what + " carries no plug-in contract version (" + kContractSymbol + ")" + ours;
  return what + " was built for plug-in contract " + std::to_string(*file.contract) + ours;
}

}  // namespace

LibraryFile ReadLibraryFile(const std::string& path, bool withContract) {
  LibraryFile out;
  // Not blocking: a pipe named like a library must not hold the caller.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    out.kind = errno == ENOENT || errno == ENOTDIR ? LibraryFile::Kind::Missing : LibraryFile::Kind::Unreadable;
    out.reason = std::strerror(errno);
    return out;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    out.kind = LibraryFile::Kind::Unreadable;
    out.reason = std::strerror(errno);
    return out;
  }
  if (S_ISDIR(st.st_mode)) {
    out.kind = LibraryFile::Kind::Folder;
    return out;
  }
  if (!S_ISREG(st.st_mode) || st.st_size < 0) {
    out.kind = LibraryFile::Kind::NotRegular;
    return out;
  }
  out.kind = LibraryFile::Kind::Read;
  FileReader file(fd, static_cast<uint64_t>(st.st_size));

  // The header is read whatever the size says, so that a file that cannot be read says so;
  // everything after it lies inside the file's size.
  ElfW(Ehdr) header {};
  if (!file.ReadRaw(0, &header, sizeof header)) {
    if (file.error) {
      out.kind = LibraryFile::Kind::Unreadable;
      out.reason = std::strerror(file.error);
    }
    return out;
  }
  constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  constexpr unsigned char kData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kClass ||
      header.e_ident[EI_DATA] != kData || header.e_shentsize != sizeof(ElfW(Shdr)) || header.e_shnum == 0)
    return out;
  std::vector<ElfW(Shdr)> sections(header.e_shnum);
  if (!file.ReadAt(header.e_shoff, sections.data(), sections.size() * sizeof(ElfW(Shdr)))) {
    if (file.error) {
      out.kind = LibraryFile::Kind::Unreadable;
      out.reason = std::strerror(file.error);
    }
    return out;
  }
  out.elf = true;
  ReadDynamic(file, sections, out);
  if (withContract) out.contract = ReadContract(file, sections);
  if (file.error) {
    out.kind = LibraryFile::Kind::Unreadable;
    out.reason = std::strerror(file.error);
  }
  return out;
}

std::string LibraryRefusal(const std::string& path) {
  const LibraryFile top = ReadLibraryFile(path);
  if (std::string why = Refusal(path, top, ""); !why.empty()) return why;

  const std::string home = FolderOf(path);
  const std::set<std::string> loaded = LoadedNames();
  // LD_LIBRARY_PATH, unless the program runs set-user-ID, where the loader ignores it.
  std::vector<std::string> libraryPath;
  if (const char* env = std::getenv("LD_LIBRARY_PATH"); env && *env && !::getauxval(AT_SECURE))
    libraryPath = SearchList(env, ExecutableFolder(), true);

  struct Node {
    std::string path;
    LibraryFile file;
    std::vector<std::string> rpaths;  // its RPATH's folders, then those of the libraries that brought it in
  };
  // A library with a RUNPATH has its RPATH ignored, for itself and for what it brings in.
  const auto rpathsOf = [](const std::string& at, const LibraryFile& file, std::vector<std::string> above) {
    if (file.rpath && !file.runpath) {
      std::vector<std::string> own = SearchList(*file.rpath, FolderOf(at), false);
      above.insert(above.begin(), own.begin(), own.end());
    }
    return above;
  };
  // In the loader's order, breadth first; each name is taken once, as the loader takes it.
  std::deque<Node> pending{{path, top, rpathsOf(path, top, {})}};
  std::set<std::string> taken;
  while (!pending.empty()) {
    const Node node = std::move(pending.front());
    pending.pop_front();
    for (const std::string& name : node.file.needed) {
      if (!taken.insert(name).second) continue;
      if (!Exists(home + "/" + BaseName(name)) || loaded.count(name)) continue;
      std::string found;
      if (name.find('/') != std::string::npos) {
        found = name;
      } else {
        std::vector<std::string> folders;
        if (!node.file.runpath) folders = node.rpaths;
        folders.insert(folders.end(), libraryPath.begin(), libraryPath.end());
        if (node.file.runpath) {
          const std::vector<std::string> own = SearchList(*node.file.runpath, FolderOf(node.path), false);
          folders.insert(folders.end(), own.begin(), own.end());
        }
        for (const std::string& folder : folders)
          if (Exists(folder + "/" + name)) {
            found = folder + "/" + name;
            break;
          }
        if (found.empty())
          return name + " (needed by " + node.path + ") is not found in LD_LIBRARY_PATH or the RUNPATH of " +
                 node.path;
      }
      LibraryFile file = ReadLibraryFile(found);
      if (std::string why = Refusal(found, file, node.path); !why.empty()) return why;
      std::vector<std::string> rpaths = rpathsOf(found, file, node.rpaths);
      pending.push_back({std::move(found), std::move(file), std::move(rpaths)});
    }
  }
  return std::string();
}

}  // namespace vel
