#include "platform/com/LibraryFile.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/com/PluginContract.h"

namespace vel {
namespace {

// No table of a real library comes near this; a file that says otherwise is not read whole.
// With the file's own size it bounds what one read costs: the section table (at most 65535
// entries) and two tables, each inside the file.
constexpr uint64_t kMaxTable = uint64_t{64} << 20;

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

  int error = 0;

 private:
  int mFd;
  uint64_t mSize;
};

// The value of VelmarPluginContract, from the dynamic symbol table: the first section of that
// type, as a library has one; one that cannot be read whole is no stamp.
std::optional<uint32_t> ReadContract(FileReader& file, const std::vector<ElfW(Shdr)>& sections) {
  for (const ElfW(Shdr)& table : sections) {
    if (table.sh_type != SHT_DYNSYM) continue;
    if (table.sh_entsize != sizeof(ElfW(Sym)) || table.sh_link >= sections.size()) return std::nullopt;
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
    return std::nullopt;
  }
  return std::nullopt;
}

// Why the plug-in `file` read at `path` is refused, "" when it carries this program's contract.
std::string Refusal(const std::string& path, const LibraryFile& file) {
  switch (file.kind) {
    case LibraryFile::Kind::Missing: return path + " was not found";
    case LibraryFile::Kind::Unreadable: return path + " cannot be read: " + file.reason;
    case LibraryFile::Kind::Folder: return path + " is a folder, not a library";
    case LibraryFile::Kind::NotRegular: return path + " is not a regular file";
    case LibraryFile::Kind::Read: break;
  }
  if (file.contract == kPluginContractVersion) return std::string();
  const std::string ours = "; this program takes contract " + std::to_string(kPluginContractVersion);
  if (!file.contract) return path + " carries no plug-in contract version (" + kContractSymbol + ")" + ours;
  return path + " was built for plug-in contract " + std::to_string(*file.contract) + ours;
}

}  // namespace

LibraryFile ReadLibraryFile(const std::string& path) {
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
  out.contract = ReadContract(file, sections);
  if (file.error) {
    out.kind = LibraryFile::Kind::Unreadable;
    out.reason = std::strerror(file.error);
  }
  return out;
}

std::string LibraryRefusal(const std::string& path) { return Refusal(path, ReadLibraryFile(path)); }

}  // namespace vel
