#include "platform/com/LibraryFile.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/ElfHash.h"
#include "platform/com/PluginContract.h"

// The ELF header of this library, where the linker puts it: its class and machine are those
// of the process.
extern "C" const ElfW(Ehdr) __ehdr_start __attribute__((visibility("hidden")));

namespace vel {
namespace {

// The bytes of the file held in a few small windows, so that the headers and the entries of
// a table read one after another cost one read of the file each window, and a lookup that
// goes from one table to another and back reads each again no more than once in a while.
constexpr uint64_t kWindow = 512;
constexpr size_t kWindows = 4;

class FileReader {
 public:
  FileReader(int fd, uint64_t size) : mFd(fd), mSize(size) {}

  // Reads n bytes (n <= kWindow) at offset, all of them inside the file. False for a range
  // outside the file or a short read; an I/O error is kept in `error`.
  bool ReadAt(uint64_t offset, void* out, uint64_t n) {
    if (n > kWindow || !Inside(offset, n)) return false;
    for (Window& w : mWindows)
      if (offset >= w.at && offset - w.at <= w.held && n <= w.held - (offset - w.at)) {
        std::memcpy(out, w.bytes + (offset - w.at), n);
        return true;
      }
    Window& w = mWindows[mNext++ % kWindows];
    w.at = offset, w.held = 0;
    const uint64_t want = std::min(kWindow, mSize - offset);
    if (ReadRaw(offset, w.bytes, want) != want) return false;
    w.held = want;
    std::memcpy(out, w.bytes, n);
    return true;
  }

  // Reads whatever the file gives at offset, whatever fstat said of its size: the bytes
  // read, fewer at the file's end; an I/O error is kept in `error`.
  uint64_t ReadRaw(uint64_t offset, void* out, uint64_t n) {
    char* at = static_cast<char*>(out);
    uint64_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(mFd, at + got, n - got, static_cast<off_t>(offset + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) error = errno;
      if (r <= 0) break;
      got += static_cast<uint64_t>(r);
    }
    return got;
  }

  // Whether the `n` bytes at `offset` lie inside the file.
  bool Inside(uint64_t offset, uint64_t n) const { return offset <= mSize && n <= mSize - offset; }

  // A section whose bytes lie inside the file (a NOBITS section has none).
  bool InFile(const ElfW(Shdr)& s) const { return s.sh_type == SHT_NOBITS || Inside(s.sh_offset, s.sh_size); }

  // n bytes at `within` of section s, inside the section and the file.
  bool ReadIn(const ElfW(Shdr)& s, uint64_t within, void* out, uint64_t n) {
    return s.sh_type != SHT_NOBITS && InFile(s) && within <= s.sh_size && n <= s.sh_size - within &&
           ReadAt(s.sh_offset + within, out, n);
  }

  // The reader of section s's bytes, as the symbol lookups read a table.
  auto In(const ElfW(Shdr)& s) {
    return [this, s](uint64_t within, void* out, uint64_t n) { return ReadIn(s, within, out, n); };
  }

  int error = 0;

 private:
  struct Window {
    char bytes[kWindow];
    uint64_t at = 0, held = 0;
  };
  int mFd;
  uint64_t mSize;
  Window mWindows[kWindows];
  size_t mNext = 0;
};

// The section table as read one header at a time.
class Sections {
 public:
  Sections(FileReader& file, const ElfW(Ehdr)& header) : mFile(file), mHeader(header) {}
  size_t size() const { return mHeader.e_shnum; }
  std::optional<ElfW(Shdr)> operator[](size_t i) const {
    ElfW(Shdr) s;
    if (i >= size() || !mFile.ReadAt(mHeader.e_shoff + i * sizeof s, &s, sizeof s)) return std::nullopt;
    return s;
  }

 private:
  FileReader& mFile;
  const ElfW(Ehdr)& mHeader;
};

// Whether every byte the headers say the file holds is there: the program headers and the
// segments the loader maps, the section headers and each section's bytes. The loader maps a
// segment past the file's end and dies of the first read there (SIGBUS).
bool Whole(FileReader& file, const ElfW(Ehdr)& header, const Sections& sections) {
  if (header.e_phnum > 0 && header.e_phentsize == sizeof(ElfW(Phdr))) {
    if (!file.Inside(header.e_phoff, uint64_t{header.e_phnum} * sizeof(ElfW(Phdr)))) return false;
    for (size_t i = 0; i < header.e_phnum; ++i) {
      ElfW(Phdr) p;
      if (!file.ReadAt(header.e_phoff + i * sizeof p, &p, sizeof p)) return false;
      if (p.p_type == PT_LOAD && !file.Inside(p.p_offset, p.p_filesz)) return false;
    }
  }
  if (!file.Inside(header.e_shoff, uint64_t{header.e_shnum} * sizeof(ElfW(Shdr)))) return false;
  for (size_t i = 0; i < sections.size(); ++i) {
    const std::optional<ElfW(Shdr)> s = sections[i];
    if (!s || !file.InFile(*s)) return false;
  }
  return true;
}

// Whether `address` lies in the bytes that a loaded segment maps from the file.
bool InLoadedBytes(FileReader& file, const ElfW(Ehdr)& header, uint64_t address) {
  for (size_t i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) p;
    if (!file.ReadAt(header.e_phoff + i * sizeof p, &p, sizeof p)) return false;
    if (p.p_type == PT_LOAD && address >= p.p_vaddr && address - p.p_vaddr < p.p_filesz) return true;
  }
  return false;
}

// Whether what the loader reads of a library to bind it is there: a dynamic segment (where
// the program headers name one) whose entries give its string and symbol tables at addresses
// the loaded segments map from the file (never 0, where the file's own header lies), and a
// dynamic section among the sections. A copy that a crash left zero-filled past its first
// pages keeps its headers but holds zeros there, which the loader follows (SIGSEGV). Each
// entry is read inside the segment's bytes in the file; the walk ends at DT_NULL.
bool Bindable(FileReader& file, const ElfW(Ehdr)& header, const Sections& sections) {
  if (header.e_type != ET_DYN || header.e_phentsize != sizeof(ElfW(Phdr))) return true;
  std::optional<ElfW(Phdr)> dynamic;
  for (size_t i = 0; i < header.e_phnum && !dynamic; ++i) {
    ElfW(Phdr) p;
    if (!file.ReadAt(header.e_phoff + i * sizeof p, &p, sizeof p)) return false;
    if (p.p_type == PT_DYNAMIC) dynamic = p;
  }
  if (!dynamic) return true;
  std::optional<uint64_t> strings, symbols;
  ElfW(Dyn) d;
  for (uint64_t at = 0; !(strings && symbols) && at <= dynamic->p_filesz && sizeof d <= dynamic->p_filesz - at &&
                        file.ReadAt(dynamic->p_offset + at, &d, sizeof d) && d.d_tag != DT_NULL;
       at += sizeof d) {
    if (d.d_tag == DT_STRTAB && !strings) strings = d.d_un.d_ptr;
    if (d.d_tag == DT_SYMTAB && !symbols) symbols = d.d_un.d_ptr;
  }
  for (const std::optional<uint64_t>& table : {strings, symbols})
    if (!table || *table == 0 || !InLoadedBytes(file, header, *table)) return false;
  for (size_t i = 0; i < sections.size(); ++i)
    if (const std::optional<ElfW(Shdr)> s = sections[i]; s && s->sh_type == SHT_DYNAMIC) return true;
  return false;
}

// The stamp looked up, and the names it links read, from the sections.
struct Contents {
  bool damaged = false;
  std::optional<uint32_t> contract;
  std::vector<std::string> needed;
  std::optional<std::string> runpath, rpath;
};

// The value of VelmarPluginContract, looked up by the hash table of the dynamic symbols (the
// GNU one, as the loader prefers it, else the System V one).
void ReadContract(FileReader& file, const Sections& sections, Contents& out) {
  std::optional<ElfW(Shdr)> gnu, sysv;
  for (size_t i = 0; i < sections.size(); ++i) {
    const std::optional<ElfW(Shdr)> s = sections[i];
    if (s && s->sh_type == SHT_GNU_HASH && !gnu) gnu = s;
    if (s && s->sh_type == SHT_HASH && !sysv) sysv = s;
  }
  const std::optional<ElfW(Shdr)> hash = gnu ? gnu : sysv;
  if (!hash) return;
  const std::optional<ElfW(Shdr)> symbols = sections[hash->sh_link];
  const std::optional<ElfW(Shdr)> names = symbols ? sections[symbols->sh_link] : std::nullopt;
  if (!symbols || symbols->sh_type != SHT_DYNSYM || symbols->sh_entsize != sizeof(ElfW(Sym)) || !names) {
    out.damaged = true;
    return;
  }
  auto inHash = file.In(*hash);
  auto inSymbols = file.In(*symbols);
  auto inNames = file.In(*names);
  const SymbolLookUp found = gnu ? LookUpGnu(inHash, inSymbols, inNames, kContractSymbol)
                                 : LookUpSysV(inHash, inSymbols, inNames, kContractSymbol);
  if (found.found == SymbolFound::Damaged) out.damaged = true;
  if (found.found != SymbolFound::Yes || !DefinedObject(found.sym, sizeof(uint32_t))) return;
  // Inside the section that holds it.
  const ElfW(Sym)& sym = found.sym;
  const std::optional<ElfW(Shdr)> home = sections[sym.st_shndx];
  if (!home || home->sh_size < sizeof(uint32_t) || sym.st_value < home->sh_addr ||
      sym.st_value - home->sh_addr > home->sh_size - sizeof(uint32_t)) {
    out.damaged = true;
    return;
  }
  uint32_t version = 0;
  if (home->sh_type != SHT_NOBITS && !file.ReadIn(*home, sym.st_value - home->sh_addr, &version, sizeof version)) {
    out.damaged = true;
    return;
  }
  out.contract = version;
}

// The string at `offset` of the string table `names`, which ends inside it; nullopt when it
// does not.
std::optional<std::string> StringIn(FileReader& file, const ElfW(Shdr)& names, uint64_t offset) {
  std::string out;
  for (char chunk[256];;) {
    const uint64_t at = offset + out.size();
    if (at < offset || at >= names.sh_size) return std::nullopt;
    const uint64_t n = std::min<uint64_t>(sizeof chunk, names.sh_size - at);
    if (!file.ReadIn(names, at, chunk, n)) return std::nullopt;
    if (const void* end = std::memchr(chunk, 0, n)) return out.append(chunk, static_cast<const char*>(end) - chunk);
    out.append(chunk, n);
  }
}

// The names of the libraries it links and where the loader looks for them: the DT_NEEDED,
// DT_RUNPATH and DT_RPATH entries of its dynamic section, each a string of the section's
// string table that ends inside it.
void ReadNeeded(FileReader& file, const Sections& sections, Contents& out) {
  for (size_t i = 0; i < sections.size(); ++i) {
    const std::optional<ElfW(Shdr)> dynamic = sections[i];
    if (!dynamic || dynamic->sh_type != SHT_DYNAMIC) continue;
    const std::optional<ElfW(Shdr)> names = sections[dynamic->sh_link];
    if (!names) {
      out.damaged = true;
      return;
    }
    ElfW(Dyn) d;
    for (uint64_t at = 0; file.ReadIn(*dynamic, at, &d, sizeof d) && d.d_tag != DT_NULL; at += sizeof d) {
      if (d.d_tag != DT_NEEDED && d.d_tag != DT_RUNPATH && d.d_tag != DT_RPATH) continue;
      std::optional<std::string> text = StringIn(file, *names, d.d_un.d_val);
      if (!text) {
        out.damaged = true;
        return;
      }
      if (d.d_tag == DT_NEEDED) out.needed.push_back(std::move(*text));
      if (d.d_tag == DT_RUNPATH && !out.runpath) out.runpath = std::move(text);
      if (d.d_tag == DT_RPATH && !out.rpath) out.rpath = std::move(text);
    }
    return;
  }
}

}  // namespace

LibraryFile ReadLibraryFile(int folder, const std::string& name) {
  LibraryFile out;
  const auto failed = [&](int error) {
    out.kind = error == ENOENT || error == ENOTDIR ? LibraryFile::Kind::Missing : LibraryFile::Kind::Unreadable;
    out.reason = std::strerror(error);
    out.error = error;
    return out;
  };
  // Looked at before it is opened: opening a device acts on it (a serial line's DTR rises).
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, 0) != 0) return failed(errno);
  if (S_ISDIR(st.st_mode)) {
    out.kind = LibraryFile::Kind::Folder;
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    out.kind = LibraryFile::Kind::NotRegular;
    return out;
  }
  // Not blocking: a pipe put in its place meanwhile must not hold the caller.
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failed(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (::fstat(fd, &st) != 0) return failed(errno);
  if (!S_ISREG(st.st_mode) || st.st_size < 0) {
    out.kind = LibraryFile::Kind::NotRegular;
    return out;
  }
  out.kind = LibraryFile::Kind::Read;
  FileReader file(fd, static_cast<uint64_t>(st.st_size));
  const auto unreadable = [&] {
    out.kind = LibraryFile::Kind::Unreadable;
    out.reason = std::strerror(file.error);
    out.error = file.error;
    return out;
  };

  // The header is read whatever the size says, so that a file that cannot be read says so;
  // everything after it lies inside the file's size.
  ElfW(Ehdr) header {};
  const uint64_t got = file.ReadRaw(0, &header, sizeof header);
  if (file.error) return unreadable();
  if (got < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return out;
  out.elf = true;
  // An ELF file cut inside its own header.
  if (got < sizeof header || !file.Inside(0, sizeof header)) {
    out.kind = LibraryFile::Kind::Damaged;
    return out;
  }
  constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  constexpr unsigned char kData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
  // Of another class, or for another machine than this library's own: the loader passes it
  // over (e_machine lies at the same place in either class's header).
  if (header.e_ident[EI_CLASS] != kClass || header.e_machine != __ehdr_start.e_machine) {
    out.otherMachine = true;
    return out;
  }
  if (header.e_ident[EI_DATA] != kData || header.e_shentsize != sizeof(ElfW(Shdr)) || header.e_shnum == 0) return out;
  const Sections sections(file, header);
  Contents contents;
  contents.damaged = !Whole(file, header, sections) || !Bindable(file, header, sections);
  if (!contents.damaged) ReadContract(file, sections, contents);
  if (!contents.damaged) ReadNeeded(file, sections, contents);
  if (file.error) return unreadable();
  if (contents.damaged) {
    out.kind = LibraryFile::Kind::Damaged;
    return out;
  }
  out.contract = contents.contract;
  out.needed = std::move(contents.needed);
  out.runpath = std::move(contents.runpath);
  out.rpath = std::move(contents.rpath);
  return out;
}

std::string LibraryRefusal(const std::string& shown, const LibraryFile& file) {
  switch (file.kind) {
    case LibraryFile::Kind::Missing: return shown + " was not found";
    case LibraryFile::Kind::Unreadable: return shown + " cannot be read: " + file.reason;
    case LibraryFile::Kind::Folder: return shown + " is a folder, not a library";
    case LibraryFile::Kind::NotRegular: return shown + " is not a regular file";
    case LibraryFile::Kind::Damaged: return DamagedWords(shown);
    case LibraryFile::Kind::Read: break;
  }
  if (file.contract == kPluginContractVersion) return std::string();
  return OtherContractWords(shown, file.contract, kPluginContractVersion);
}

}  // namespace vel
