#include "platform/com/LibraryFile.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/com/ElfHash.h"
#include "platform/com/PluginContract.h"

namespace vel {
namespace {

// The bytes of the file held in one window, so that the headers and hash chains read one
// after another cost one read of the file each window, and nothing read costs more.
constexpr uint64_t kWindow = 4096;

class FileReader {
 public:
  FileReader(int fd, uint64_t size) : mFd(fd), mSize(size) {}

  // Reads n bytes (n <= kWindow) at offset, all of them inside the file. False for a range
  // outside the file or a short read; an I/O error is kept in `error`.
  bool ReadAt(uint64_t offset, void* out, uint64_t n) {
    if (n > kWindow || offset > mSize || n > mSize - offset) return false;
    if (offset < mAt || offset - mAt > mHeld || n > mHeld - (offset - mAt)) {
      mAt = offset, mHeld = 0;
      const uint64_t want = std::min(kWindow, mSize - offset);
      if (!ReadRaw(offset, mWindow, want)) return false;
      mHeld = want;
    }
    std::memcpy(out, mWindow + (offset - mAt), n);
    return true;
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

  // n bytes at `within` of section s, inside the section and the file.
  bool ReadIn(const ElfW(Shdr)& s, uint64_t within, void* out, uint64_t n) {
    return InFile(s) && within <= s.sh_size && n <= s.sh_size - within && ReadAt(s.sh_offset + within, out, n);
  }

  int error = 0;

 private:
  int mFd;
  uint64_t mSize;
  char mWindow[kWindow];
  uint64_t mAt = 0, mHeld = 0;
};

// The section table as read one header at a time.
class Sections {
 public:
  Sections(FileReader& file, const ElfW(Ehdr)& header) : mFile(file), mHeader(header) {}
  size_t size() const { return mHeader.e_shnum; }
  std::optional<ElfW(Shdr)> operator[](size_t i) const {
    ElfW(Shdr) s;
    if (i >= size() || mHeader.e_shoff > std::numeric_limits<uint64_t>::max() - i * sizeof s ||
        !mFile.ReadAt(mHeader.e_shoff + i * sizeof s, &s, sizeof s))
      return std::nullopt;
    return s;
  }

 private:
  FileReader& mFile;
  const ElfW(Ehdr)& mHeader;
};

// The symbol tables of one name's lookup: the dynamic symbols and their names.
struct SymbolTables {
  ElfW(Shdr) symbols, names;
};

// Whether symbol `index` is named kContractSymbol; its entry in `sym`.
bool IsTheStamp(FileReader& file, const SymbolTables& t, uint64_t index, ElfW(Sym)& sym) {
  static const size_t wanted = std::strlen(kContractSymbol) + 1;
  if (!file.ReadIn(t.symbols, index * sizeof sym, &sym, sizeof sym)) return false;
  char name[64];
  static_assert(sizeof name >= sizeof "VelmarPluginContract");
  return file.ReadIn(t.names, sym.st_name, name, wanted) && std::memcmp(name, kContractSymbol, wanted) == 0;
}

// The index of the stamp's symbol through a GNU hash table: its bucket, then its chain, which
// ends at an entry marked last or at the end of the tables.
std::optional<uint64_t> LookUpGnu(FileReader& file, const ElfW(Shdr)& hash, const SymbolTables& t) {
  uint32_t head[4];  // buckets, first symbol hashed, bloom words, bloom shift
  if (!file.ReadIn(hash, 0, head, sizeof head) || head[0] == 0) return std::nullopt;
  const uint32_t h = GnuHash(kContractSymbol);
  const uint64_t buckets = sizeof head + uint64_t{head[2]} * sizeof(ElfW(Addr));
  const uint64_t chains = buckets + uint64_t{head[0]} * sizeof(uint32_t);
  uint32_t index = 0;
  if (!file.ReadIn(hash, buckets + uint64_t{h % head[0]} * sizeof index, &index, sizeof index) || index < head[1])
    return std::nullopt;
  for (uint64_t i = index;; ++i) {
    uint32_t chain = 0;
    if (!file.ReadIn(hash, chains + (i - head[1]) * sizeof chain, &chain, sizeof chain)) return std::nullopt;
    ElfW(Sym) sym;
    if ((chain | 1) == (h | 1) && IsTheStamp(file, t, i, sym)) return i;
    if (chain & 1) return std::nullopt;
  }
}

// The same through a System V hash table, whose chain is followed no further than it has
// entries (a chain that loops ends there).
std::optional<uint64_t> LookUpSysV(FileReader& file, const ElfW(Shdr)& hash, const SymbolTables& t) {
  uint32_t head[2];  // buckets, chain entries
  if (!file.ReadIn(hash, 0, head, sizeof head) || head[0] == 0) return std::nullopt;
  const uint32_t h = SysVHash(kContractSymbol);
  const uint64_t chains = sizeof head + uint64_t{head[0]} * sizeof(uint32_t);
  uint32_t i = 0;
  if (!file.ReadIn(hash, sizeof head + uint64_t{h % head[0]} * sizeof i, &i, sizeof i)) return std::nullopt;
  for (uint32_t steps = 0; i != STN_UNDEF && steps < head[1]; ++steps) {
    ElfW(Sym) sym;
    if (IsTheStamp(file, t, i, sym)) return i;
    if (!file.ReadIn(hash, chains + uint64_t{i} * sizeof i, &i, sizeof i)) return std::nullopt;
  }
  return std::nullopt;
}

// The value of VelmarPluginContract, looked up by the hash table of the dynamic symbols (the
// GNU one, as the loader prefers it, else the System V one).
std::optional<uint32_t> ReadContract(FileReader& file, const Sections& sections) {
  std::optional<ElfW(Shdr)> gnu, sysv;
  for (size_t i = 0; i < sections.size(); ++i) {
    const std::optional<ElfW(Shdr)> s = sections[i];
    if (!s) return std::nullopt;
    if (s->sh_type == SHT_GNU_HASH && !gnu) gnu = s;
    if (s->sh_type == SHT_HASH && !sysv) sysv = s;
  }
  const std::optional<ElfW(Shdr)> hash = gnu ? gnu : sysv;
  if (!hash) return std::nullopt;
  const std::optional<ElfW(Shdr)> symbols = sections[hash->sh_link];
  if (!symbols || symbols->sh_type != SHT_DYNSYM || symbols->sh_entsize != sizeof(ElfW(Sym))) return std::nullopt;
  const std::optional<ElfW(Shdr)> names = sections[symbols->sh_link];
  if (!names || !file.InFile(*symbols) || !file.InFile(*names)) return std::nullopt;
  const SymbolTables t{*symbols, *names};
  const std::optional<uint64_t> index = gnu ? LookUpGnu(file, *hash, t) : LookUpSysV(file, *hash, t);
  ElfW(Sym) sym;
  if (!index || !IsTheStamp(file, t, *index, sym)) return std::nullopt;
  // A defined object of four bytes, inside a section that lies inside the file.
  if (ELF64_ST_TYPE(sym.st_info) != STT_OBJECT || sym.st_size != sizeof(uint32_t) || sym.st_shndx == SHN_UNDEF)
    return std::nullopt;
  const std::optional<ElfW(Shdr)> home = sections[sym.st_shndx];
  if (!home || home->sh_size < sizeof(uint32_t) || sym.st_value < home->sh_addr ||
      sym.st_value - home->sh_addr > home->sh_size - sizeof(uint32_t))
    return std::nullopt;
  if (home->sh_type == SHT_NOBITS) return 0u;
  uint32_t version = 0;
  if (!file.ReadIn(*home, sym.st_value - home->sh_addr, &version, sizeof version)) return std::nullopt;
  return version;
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
  return OtherContractWords(path, file.contract, kPluginContractVersion);
}

}  // namespace

LibraryFile ReadLibraryFile(int folder, const std::string& name) {
  LibraryFile out;
  // Not blocking: a pipe named like a library must not hold the caller.
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
  out.contract = ReadContract(file, Sections(file, header));
  if (file.error) {
    out.kind = LibraryFile::Kind::Unreadable;
    out.reason = std::strerror(file.error);
  }
  return out;
}

std::string LibraryRefusal(int folder, const std::string& name, const std::string& shown) {
  return Refusal(shown, ReadLibraryFile(folder, name));
}

}  // namespace vel
