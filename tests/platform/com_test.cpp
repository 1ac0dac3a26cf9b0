#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/LibraryFile.h"
#include "platform/com/ProgramFolder.h"
#include "platform/com/Variant.h"
#include "platform/error/ErrorService.h"
#include "tests/app/ScopedEnv.h"
#include "tests/common/ElfEdit.h"
#include "tests/common/TempFolder.h"
#include "tests/platform/TestThing.h"

using namespace vel;
using vel::test::ElfEdit;
using vel::test::ScopedEnv;
using vel::test::TempFolder;

namespace {

// The description of the 429 that creating `progId` raises; "" when it is created.
std::string RefusalOf(const std::string& progId) {
  try {
    CreateObject(progId);
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), 429) << e.Description();
    return e.Description();
  }
  return std::string();
}

// The folder that the kind ("right", "other", "none") of the fixture libraries is built
// into (tests/platform/CMakeLists.txt).
std::string Fixtures(const std::string& kind) {
  const char* built = std::getenv("VELMAR_FOREIGN_PLUGINS");
  EXPECT_TRUE(built && *built) << "VELMAR_FOREIGN_PLUGINS names the folder of the fixture libraries";
  return std::string(built ? built : "") + "/foreign-" + kind;
}

bool Opened(const std::string& file) {
  void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) ::dlclose(h);
  return h != nullptr;
}

// `library` with the section header of the section that holds its stamp rewritten so that
// the stamp's offset in the file, sh_offset + (st_value - sh_addr), wraps round past 2^64
// to the first bytes that hold this contract's number; "" when there are none.
std::string WithTheStampsOffsetWrapped(std::string library) {
  ElfW(Ehdr) eh;
  std::memcpy(&eh, library.data(), sizeof eh);
  const auto header = [&](size_t i) {
    ElfW(Shdr) sh;
    std::memcpy(&sh, library.data() + eh.e_shoff + i * sizeof sh, sizeof sh);
    return sh;
  };
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    const ElfW(Shdr) table = header(i);
    if (table.sh_type != SHT_DYNSYM) continue;
    const ElfW(Shdr) names = header(table.sh_link);
    for (uint64_t at = table.sh_offset; at < table.sh_offset + table.sh_size; at += sizeof(ElfW(Sym))) {
      ElfW(Sym) sym;
      std::memcpy(&sym, library.data() + at, sizeof sym);
      if (std::strcmp(library.data() + names.sh_offset + sym.st_name, kContractSymbol) != 0) continue;
      const uint32_t ours = kPluginContractVersion;
      const size_t target = library.find(std::string(reinterpret_cast<const char*>(&ours), sizeof ours));
      if (target == std::string::npos || target >= sym.st_value) return std::string();
      ElfW(Shdr) home = header(sym.st_shndx);
      home.sh_addr = 0;
      home.sh_size = sym.st_value + sizeof ours;
      home.sh_offset = target - sym.st_value;  // wraps: sh_offset + st_value == target
      std::memcpy(library.data() + eh.e_shoff + sym.st_shndx * sizeof home, &home, sizeof home);
      return library;
    }
  }
  return std::string();
}

// `library` with the header of its first section of `type` changed by `change`.
std::string WithSectionHeader(std::string library, uint32_t type, const std::function<void(ElfW(Shdr)&)>& change) {
  ElfW(Ehdr) eh;
  std::memcpy(&eh, library.data(), sizeof eh);
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    ElfW(Shdr) sh;
    const size_t at = eh.e_shoff + i * sizeof sh;
    std::memcpy(&sh, library.data() + at, sizeof sh);
    if (sh.sh_type != type) continue;
    change(sh);
    std::memcpy(library.data() + at, &sh, sizeof sh);
    return library;
  }
  return std::string();
}

// `library` with its dynamic symbol table said to reach one entry past the file's end.
std::string WithTheSymbolTableSaidLargerThanTheFile(const std::string& library) {
  return WithSectionHeader(library, SHT_DYNSYM,
                           [&](ElfW(Shdr)& sh) { sh.sh_size = library.size() - sh.sh_offset + sizeof(ElfW(Sym)); });
}

// `library` zero-filled from 3 % of its size to its end, its size kept: what a crash can
// leave of a copy.
std::string ZeroFilledFrom3Percent(std::string library) {
  const size_t from = library.size() * 3 / 100;
  std::fill(library.begin() + static_cast<std::ptrdiff_t>(from), library.end(), '\0');
  return library;
}

// `library` with its last loaded segment said to reach a page past the file's end, its
// sections left as they are.
std::string WithASegmentSaidToReachPastTheFile(std::string library) {
  ElfW(Ehdr) eh;
  std::memcpy(&eh, library.data(), sizeof eh);
  std::optional<size_t> last;
  for (size_t i = 0; i < eh.e_phnum; ++i) {
    ElfW(Phdr) ph;
    std::memcpy(&ph, library.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
    if (ph.p_type == PT_LOAD) last = eh.e_phoff + i * sizeof ph;
  }
  if (!last) return std::string();
  ElfW(Phdr) ph;
  std::memcpy(&ph, library.data() + *last, sizeof ph);
  ph.p_filesz = library.size() - ph.p_offset + 4096;
  ph.p_memsz = std::max(ph.p_memsz, ph.p_filesz);
  std::memcpy(library.data() + *last, &ph, sizeof ph);
  return library;
}

// Where the program header of `library`'s dynamic segment lies in the file.
size_t DynamicSegmentHeader(const std::string& library) {
  ElfW(Ehdr) eh;
  std::memcpy(&eh, library.data(), sizeof eh);
  for (size_t i = 0; i < eh.e_phnum; ++i) {
    ElfW(Phdr) ph;
    std::memcpy(&ph, library.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
    if (ph.p_type == PT_DYNAMIC) return eh.e_phoff + i * sizeof ph;
  }
  ADD_FAILURE() << "no dynamic segment";
  return 0;
}

// `library` with the entry of its dynamic segment tagged `tag` changed by `change`.
std::string WithDynamicEntry(std::string library, ElfW(Sxword) tag, const std::function<void(ElfW(Dyn)&)>& change) {
  ElfW(Phdr) ph;
  std::memcpy(&ph, library.data() + DynamicSegmentHeader(library), sizeof ph);
  for (uint64_t at = ph.p_offset; at + sizeof(ElfW(Dyn)) <= ph.p_offset + ph.p_filesz; at += sizeof(ElfW(Dyn))) {
    ElfW(Dyn) d;
    std::memcpy(&d, library.data() + at, sizeof d);
    if (d.d_tag != tag) continue;
    change(d);
    std::memcpy(library.data() + at, &d, sizeof d);
    return library;
  }
  return std::string();
}

// `library` with its dynamic segment said to end where the later of its string and symbol
// tables' entries begins: that entry lies just past the segment's bytes.
std::string WithTheDynamicSegmentEndingBeforeItsTables(std::string library) {
  const size_t header = DynamicSegmentHeader(library);
  ElfW(Phdr) ph;
  std::memcpy(&ph, library.data() + header, sizeof ph);
  uint64_t last = 0;
  for (uint64_t i = 0; (i + 1) * sizeof(ElfW(Dyn)) <= ph.p_filesz; ++i) {
    ElfW(Dyn) d;
    std::memcpy(&d, library.data() + ph.p_offset + i * sizeof d, sizeof d);
    if (d.d_tag == DT_STRTAB || d.d_tag == DT_SYMTAB) last = i;
  }
  if (last == 0) return std::string();
  ph.p_filesz = last * sizeof(ElfW(Dyn));
  std::memcpy(library.data() + header, &ph, sizeof ph);
  return library;
}

// `library` with its dynamic section typed as plain data.
std::string WithoutADynamicSection(const std::string& library) {
  return WithSectionHeader(library, SHT_DYNAMIC, [](ElfW(Shdr)& sh) { sh.sh_type = SHT_PROGBITS; });
}

// What `body` returns, run in a child process of its own, which keeps whatever it loads;
// nullopt when the child has not ended within a bound (it is killed): a loader's open of a
// pipe would hold it for good.
std::optional<std::string> SaidInAProcessOfItsOwn(const std::function<std::string()>& body) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(out[0]);
    const std::string said = body();
    const bool written = ::write(out[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
    std::_Exit(written ? 0 : 1);
  }
  ::close(out[1]);
  std::string said;
  bool ended = false;
  // Generous, for a crowded machine: the child's work takes milliseconds.
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       std::chrono::steady_clock::now() < deadline;) {
    struct pollfd p {out[0], POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) {
      ended = true;
      break;
    }
    said.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  if (!ended) ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return said;
}

}  // namespace

TEST(CreateObject, FindsClassInLibraryBesideTheProgram) {
  auto thing = CreateObjectAs<ITestThing>("VelfaceTest.clsThing");
  ASSERT_TRUE(thing);
  EXPECT_EQ(thing->Hello(), "hello from clsThing");
}

TEST(CreateObject, UnknownLibraryOrClassRaises429) {
  for (const char* id : {"NoSuch.clsThing", "VelfaceTest.clsNoSuch", "NoDot", "../x.clsThing", ""}) {
    try {
      CreateObject(id);
      FAIL() << id;
    } catch (const VelError& e) {
      EXPECT_EQ(e.Number(), 429) << id;
      EXPECT_NE(e.Description().find(id), std::string::npos) << e.Description();
    }
  }
}

// Plug-ins of another build (tests/platform/ForeignPlugin.cpp): one stamped with the next
// contract version, one with none. Each is refused as a missing one is, with a line naming
// the file and both versions, and before it is opened: none of its code runs, not even its
// static initialisers.
TEST(CreateObject, APluginOfAnotherContractIsRefusedUnopened) {
  const char* built = std::getenv("VELMAR_FOREIGN_PLUGINS");
  ASSERT_TRUE(built && *built) << "VELMAR_FOREIGN_PLUGINS names the folder of the foreign plug-ins";
  const std::string ours = std::to_string(kPluginContractVersion);
  const std::string next = std::to_string(kPluginContractVersion + 1);
  struct Case {
    const char* kind;
    std::string why;  // after the file's path
  } cases[] = {
      {"other", " was built for plug-in contract " + next + "; this program takes contract " + ours},
      {"none", " carries no plug-in contract version (VelmarPluginContract); this program takes contract " + ours},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TempFolder folder;
    const std::string file = folder / "libVelprocZq.so";
    std::filesystem::copy_file(std::string(built) + "/foreign-" + c.kind + "/libVelprocZq.so", file);
    ::unsetenv("VELMAR_FOREIGN_PLUGIN_RAN");
    {
      ScopedEnv path("VELMAR_PLUGIN_PATH", std::string("/nonexistent:") + folder.Path());
      for (const char* id : {"VelprocZq.clsSupport", "VelprocZq.clsSetup"})
        EXPECT_EQ(RefusalOf(id), "Cannot create object \"" + std::string(id) + "\": " + file + c.why);
    }
    EXPECT_EQ(std::getenv("VELMAR_FOREIGN_PLUGIN_RAN"), nullptr) << "code of the refused plug-in ran";
    EXPECT_EQ(::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the refused plug-in was opened";
    // The mark is real: opened, the library leaves it at once.
    void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << ::dlerror();
    EXPECT_STREQ(std::getenv("VELMAR_FOREIGN_PLUGIN_RAN"), "static initialiser");
    ::dlclose(h);
  }
}

// A file that is no library of this machine carries no readable stamp; one shorter than its
// own headers say, or whose tables lie outside it, is named damaged: never read past its end,
// and never opened. The cut and altered copies are of a library stamped right.
TEST(CreateObject, AFileThatIsNoWholeLibraryIsRefusedUnopened) {
  std::ifstream in(ExecutableFolder() + "/libVelfaceTest.so", std::ios::binary);
  const std::string good{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(good.size(), 4096u);
  const std::string none = " carries no plug-in contract version (VelmarPluginContract); this program takes contract " +
                           std::to_string(kPluginContractVersion);
  const std::string damaged = " is damaged or cut short: copy the program's folder again";
  const struct {
    const char* what;
    std::string bytes;
    const std::string& why;
  } cases[] = {
      {"not a library", "not a library\n", none},
      {"empty", "", none},
      {"cut inside its ELF header", good.substr(0, 20), damaged},
      {"the ELF header alone", good.substr(0, 64), damaged},
      {"cut to 3 %", good.substr(0, good.size() * 3 / 100), damaged},
      {"cut in half", good.substr(0, good.size() / 2), damaged},
      {"its last byte cut", good.substr(0, good.size() - 1), damaged},
      {"its stamp's section lying past the file's end, its offset wrapping round", WithTheStampsOffsetWrapped(good),
       damaged},
      {"its symbol table said larger than the file", WithTheSymbolTableSaidLargerThanTheFile(good), damaged},
      {"its segment said to reach past the file's end", WithASegmentSaidToReachPastTheFile(good), damaged},
      {"its bytes zero-filled from 3 %, its size kept", ZeroFilledFrom3Percent(good), damaged},
      // What the loader binds a library by, as its dynamic segment gives it.
      {"its dynamic segment without a string table",
       WithDynamicEntry(good, DT_STRTAB, [](ElfW(Dyn)& d) { d.d_tag = DT_DEBUG; }), damaged},
      {"its dynamic segment without a symbol table",
       WithDynamicEntry(good, DT_SYMTAB, [](ElfW(Dyn)& d) { d.d_tag = DT_DEBUG; }), damaged},
      {"its string table at address 0", WithDynamicEntry(good, DT_STRTAB, [](ElfW(Dyn)& d) { d.d_un.d_ptr = 0; }),
       damaged},
      {"its symbol table at an address no segment maps",
       WithDynamicEntry(good, DT_SYMTAB, [](ElfW(Dyn)& d) { d.d_un.d_ptr = 0x7fff0000; }), damaged},
      {"its dynamic segment ending just before its tables' last entry",
       WithTheDynamicSegmentEndingBeforeItsTables(good), damaged},
      {"its sections without a dynamic section", WithoutADynamicSection(good), damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what).find("its ") == 0) {
      ASSERT_FALSE(c.bytes.empty());
    }
    TempFolder folder;
    folder.Write("libVelprocZq.so", c.bytes);
    ScopedEnv path("VELMAR_PLUGIN_PATH", folder.Path());
    EXPECT_EQ(RefusalOf("VelprocZq.clsSetup"),
              "Cannot create object \"VelprocZq.clsSetup\": " + (folder / "libVelprocZq.so") + c.why);
    EXPECT_FALSE(Opened(folder / "libVelprocZq.so"));
  }
}

// The bytes read from the file by this process so far (the kernel's count of read calls).
static uint64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// A hash table walked as the loader walks it, no further than its bytes in the file: a chain
// that loops, though its table says it has 2^32-1 entries, or a bucket that leads past the
// table, is damage, found in a few kilobytes read; the stamp of a sound table is read.
TEST(LibraryFile, AHashChainIsWalkedNoFurtherThanItsTablesBytes) {
  const std::string sysv = Fixtures("right") + "/libVelprocZs.so", gnu = ExecutableFolder() + "/libVelfaceTest.so";
  ASSERT_TRUE(ElfEdit::Of(sysv).SectionOfType(SHT_HASH)) << "the fixture has a System V hash table";
  ASSERT_FALSE(ElfEdit::Of(sysv).SectionOfType(SHT_GNU_HASH)) << "and no GNU one";
  const auto looping = [](ElfEdit& f) {
    // The stamp's bucket leads to another symbol, whose chain entry names itself.
    const uint32_t other = f.SymbolIndex(kContractSymbol) == 1 ? 2 : 1;
    f.Put<uint32_t>(f.SysVBucket(kContractSymbol), other);
    f.Put<uint32_t>(f.SysVChain(other), other);
    f.Put<uint32_t>(f.SysVCount(), 0xffffffffu);
  };
  const struct {
    const char* what;
    std::string library;
    std::function<void(ElfEdit&)> change;
    LibraryFile::Kind kind;
    std::optional<uint32_t> contract;
  } cases[] = {
      {"a sound System V table", sysv, [](ElfEdit&) {}, LibraryFile::Kind::Read, kPluginContractVersion},
      {"a System V chain that loops, its entries said 2^32-1", sysv, looping, LibraryFile::Kind::Damaged, {}},
      {"a GNU bucket that leads past its table", gnu,
       [](ElfEdit& f) { f.Put<uint32_t>(f.GnuBucket(kContractSymbol), 0x7ffffff0u); }, LibraryFile::Kind::Damaged, {}},
      {"a GNU bucket emptied", gnu, [](ElfEdit& f) { f.Put<uint32_t>(f.GnuBucket(kContractSymbol), 0); },
       LibraryFile::Kind::Read, {}},
      {"a System V chain of two entries naming each other", sysv,
       [](ElfEdit& f) {
         const uint32_t stamp = f.SymbolIndex(kContractSymbol), a = stamp == 1 ? 2 : 1, b = stamp == 3 ? 4 : 3;
         f.Put<uint32_t>(f.SysVBucket(kContractSymbol), a);
         f.Put<uint32_t>(f.SysVChain(a), b);
         f.Put<uint32_t>(f.SysVChain(b), a);
       },
       LibraryFile::Kind::Damaged, {}},
      {"a GNU table ending just before the stamp's chain entry", gnu,
       [](ElfEdit& f) {
         const uint64_t entry = f.GnuChain(f.SymbolIndex(kContractSymbol));
         f.PutSectionSize(SHT_GNU_HASH, entry - f.SectionOfType(SHT_GNU_HASH)->sh_offset);
       },
       LibraryFile::Kind::Damaged, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ElfEdit file = ElfEdit::Of(c.library);
    c.change(file);
    TempFolder folder;
    folder.Write("libVelprocZq.so", file.bytes);
    const uint64_t before = BytesRead();
    const LibraryFile read = ReadLibraryFile(folder / "libVelprocZq.so");
    EXPECT_LT(BytesRead() - before, 16u * 1024) << "bytes read";
    EXPECT_EQ(read.kind, c.kind) << read.reason;
    EXPECT_EQ(read.contract, c.contract);
  }
}

// A System V chain that comes back to an entry it has passed, however long its loop, is
// damage found in a few times its length: the walk never goes on for as long as its table's
// reads answer. The table in memory: one bucket, a chain through symbols 1..n and back to 1.
TEST(ElfHash, ASystemVChainThatLoopsIsFoundWithinAFewTimesItsLength) {
  for (uint32_t loop : {1u, 2u, 3u, 5u, 64u}) {
    SCOPED_TRACE("a loop of " + std::to_string(loop));
    std::vector<uint32_t> table = {1, loop + 1, 1, 0};  // buckets, entries, bucket 0, chain of symbol 0
    for (uint32_t i = 1; i <= loop; ++i) table.push_back(i == loop ? 1 : i + 1);
    uint64_t reads = 0;
    const auto in = [&](const void* bytes, uint64_t size) {
      return [&reads, bytes, size](uint64_t within, void* out, uint64_t n) {
        if (++reads > 10000 || within > size || n > size - within) return false;
        std::memcpy(out, static_cast<const char*>(bytes) + within, n);
        return true;
      };
    };
    std::vector<ElfW(Sym)> symbols(loop + 1);
    for (auto& sym : symbols) sym.st_name = 1;
    const char names[] = "\0other";
    auto hash = in(table.data(), table.size() * sizeof(uint32_t));
    auto inSymbols = in(symbols.data(), symbols.size() * sizeof(ElfW(Sym)));
    auto inNames = in(names, sizeof names);
    EXPECT_EQ(LookUpSysV(hash, inSymbols, inNames, kContractSymbol).found, SymbolFound::Damaged);
    EXPECT_LT(reads, 40u * loop + 40) << "reads of the tables";
  }
}

// The stamp is looked up by its name's hash, whatever the tables say of their size: a file of
// 64 MiB whose symbol and string tables are said to reach its end, over each other, reads
// its stamp as a library does, at the cost of a few kilobytes, not of the tables.
TEST(LibraryFile, TheStampOfAFileWithTablesSaidToReachItsEndIsReadInKilobytes) {
  TempFolder folder;
  const std::string file = folder / "libVelprocZq.so";
  std::filesystem::copy_file(ExecutableFolder() + "/libVelfaceTest.so", file);
  constexpr off_t kSize = off_t{64} << 20;
  const int fd = ::open(file.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, kSize), 0);  // a hole: nothing of it is held in memory here
  ElfW(Ehdr) eh;
  ASSERT_EQ(::pread(fd, &eh, sizeof eh, 0), static_cast<ssize_t>(sizeof eh));
  int widened = 0;
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    ElfW(Shdr) sh;
    const off_t at = static_cast<off_t>(eh.e_shoff + i * sizeof sh);
    ASSERT_EQ(::pread(fd, &sh, sizeof sh, at), static_cast<ssize_t>(sizeof sh));
    if (sh.sh_type != SHT_DYNSYM && sh.sh_type != SHT_STRTAB) continue;
    sh.sh_size = (static_cast<uint64_t>(kSize) - sh.sh_offset) / sizeof(ElfW(Sym)) * sizeof(ElfW(Sym));
    ASSERT_EQ(::pwrite(fd, &sh, sizeof sh, at), static_cast<ssize_t>(sizeof sh));
    ++widened;
  }
  ::close(fd);
  ASSERT_GE(widened, 2);
  struct rusage before {}, after {};
  ::getrusage(RUSAGE_SELF, &before);
  const LibraryFile read = ReadLibraryFile(file);
  ::getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(read.kind, LibraryFile::Kind::Read) << read.reason;
  EXPECT_EQ(read.contract, kPluginContractVersion);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 8 * 1024) << "kilobytes more at the peak";
}

// The program folder holds the user's files: a plug-in put there, stamped right, is not
// looked for, whatever VELMAR_HOME says; named in VELMAR_PLUGIN_PATH, the same file loads.
TEST(CreateObject, APluginInTheProgramFolderOnlyIsNotLoaded) {
  TempFolder home;
  std::filesystem::copy_file(ExecutableFolder() + "/libVelfaceTest.so", home / "libVelfaceHome.so");
  ScopedEnv programFolder("VELMAR_HOME", home.Path());
  ASSERT_EQ(ProgramFolder(), home.Path());
  const auto folders = LibrarySearchFolders();
  EXPECT_EQ(std::find(folders.begin(), folders.end(), home.Path()), folders.end());
  EXPECT_EQ(RefusalOf("VelfaceHome.clsThing"),
            "Cannot create object \"VelfaceHome.clsThing\": libVelfaceHome.so was not found beside the program or in "
            "VELMAR_PLUGIN_PATH");
  EXPECT_EQ(::dlopen((home / "libVelfaceHome.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);

  ScopedEnv path("VELMAR_PLUGIN_PATH", home.Path());
  auto thing = CreateObjectAs<ITestThing>("VelfaceHome.clsThing");
  ASSERT_TRUE(thing);
  EXPECT_EQ(thing->Hello(), "hello from clsThing");
}

// The file a library that others link is built as, by the kind of its fixture: this contract
// (right), the next (other), none (unversioned, as the builds before the versioned names).
static std::string Versioned(const std::string& kind, const std::string& name) {
  if (kind == "right") return name + ".so." + std::to_string(kPluginContractVersion);
  if (kind == "other") return name + ".so." + std::to_string(kPluginContractVersion + 1);
  return name + ".so";
}

// A plug-in is made of more libraries than its own file: a measurement plug-in links its
// driver, which links the driver core, and the loader binds each by its versioned name: the
// fixture's plug-in libVelprocZd.so (this contract) links libKordrvZd.so.<contract>, which
// links libKordrvZdCore.so.<contract>. A driver or core of another contract, or of none, beside
// the plug-in in its folder on the plug-in path, is not found under that name: the plug-in is
// refused with the loader's words naming it, and nothing of the three runs or stays open.
// Where the loader looks before the plug-in's own folder (the glibc-hwcaps folders in it),
// those of another contract are never taken. (LD_LIBRARY_PATH the loader reads when the
// process starts: the program's tests set it.)
TEST(CreateObject, ALibraryOfAnotherContractIsNeverBoundToAPlugin) {
  const std::string ours = std::to_string(kPluginContractVersion);
  struct Case {
    const char* what;
    const char* driver;  // the kinds of the driver and the core beside the plug-in
    const char* core;
    std::string missing;  // the versioned name the loader does not find
  } cases[] = {
      {"a driver of the next contract", "other", "right", "libKordrvZd.so." + ours},
      {"a driver of none", "none", "right", "libKordrvZd.so." + ours},
      {"a driver core of the next contract", "right", "other", "libKordrvZdCore.so." + ours},
      {"a driver core of none", "right", "none", "libKordrvZdCore.so." + ours},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string plugin = folder / "libVelprocZd.so", driver = folder / Versioned(c.driver, "libKordrvZd"),
                      core = folder / Versioned(c.core, "libKordrvZdCore");
    std::filesystem::copy_file(Fixtures("right") + "/libVelprocZd.so", plugin);
    std::filesystem::copy_file(Fixtures(c.driver) + "/" + Versioned(c.driver, "libKordrvZd"), driver);
    std::filesystem::copy_file(Fixtures(c.core) + "/" + Versioned(c.core, "libKordrvZdCore"), core);
    ::unsetenv("VELMAR_FOREIGN_PLUGIN_RAN");
    ::unsetenv("VELMAR_RIGHT_PLUGIN_RAN");
    ScopedEnv path("VELMAR_PLUGIN_PATH", folder.Path());
    EXPECT_EQ(RefusalOf("VelprocZd.clsSetup"), "Cannot create object \"VelprocZd.clsSetup\": " + plugin +
                                                   ", of plug-in contract " + ours + ", cannot be opened: " +
                                                   c.missing + ": cannot open shared object file: No such file or directory");
    EXPECT_EQ(std::getenv("VELMAR_FOREIGN_PLUGIN_RAN"), nullptr) << "code of a library of another contract ran";
    EXPECT_EQ(std::getenv("VELMAR_RIGHT_PLUGIN_RAN"), nullptr) << "code of the plug-in or its driver ran";
    for (const std::string& file : {plugin, driver, core}) EXPECT_FALSE(Opened(file)) << file;
  }

  // The three of this contract beside each other, the drivers and cores of the next contract
  // and of none in the hwcaps folders there: the three are opened together, and asked for the
  // class, which the fixture has not.
  TempFolder folder;
  for (const std::string& file : {std::string("libVelprocZd.so"), Versioned("right", "libKordrvZd"),
                                  Versioned("right", "libKordrvZdCore")})
    std::filesystem::copy_file(Fixtures("right") + "/" + file, folder / file);
  for (const std::string& place : {folder / "glibc-hwcaps/x86-64-v2", folder / "glibc-hwcaps/x86-64-v3"}) {
    std::filesystem::create_directories(place);
    for (const char* kind : {"other", "none"})
      for (const char* name : {"libKordrvZd", "libKordrvZdCore"})
        std::filesystem::copy_file(Fixtures(kind) + "/" + Versioned(kind, name), place + "/" + Versioned(kind, name));
  }
  ::unsetenv("VELMAR_FOREIGN_PLUGIN_RAN");
  ScopedEnv path("VELMAR_PLUGIN_PATH", folder.Path());
  EXPECT_EQ(RefusalOf("VelprocZd.clsSetup"),
            "Cannot create object \"VelprocZd.clsSetup\": " + (folder / "libVelprocZd.so") + " has no class clsSetup");
  EXPECT_STREQ(std::getenv("VELMAR_RIGHT_PLUGIN_RAN"), "factory");
  EXPECT_EQ(std::getenv("VELMAR_FOREIGN_PLUGIN_RAN"), nullptr) << "code of a library of another contract ran";
  EXPECT_TRUE(Opened(folder / Versioned("right", "libKordrvZdCore")));
  // The driver that the plug-in linked is the one creation by identifier takes, though no
  // file of its plain name lies in any folder searched.
  EXPECT_EQ(RefusalOf("KordrvZd.clsSetup"), "Cannot create object \"KordrvZd.clsSetup\": " +
                                                (folder / Versioned("right", "libKordrvZd")) + " has no class clsSetup");
}

// A library a plug-in links, found beside it (its RUNPATH is $ORIGIN), that the loader would
// hang or die on: a copy that a full disk cut short (mapped past its end: SIGBUS), one that a
// crash left zero-filled, its size kept (SIGSEGV), a driver of the project's name that
// carries no stamp (no library of this program), a link under its name that loops (which the
// loader would pass over, to say only that it found none), a pipe under its name (the
// loader's open waits for a writer for good). It is named, the driver's own core behind the driver too, and nothing of the three is
// opened, the pipe not even by the check.
TEST(CreateObject, ALibraryAPluginLinksThatTheLoaderWouldHangOrDieOnIsNamedAndNothingIsOpened) {
  const std::string driver = Versioned("right", "libKordrvZd"), core = Versioned("right", "libKordrvZdCore");
  const std::string damaged = " is damaged or cut short: copy the program's folder again";
  const auto cut = [](const std::string& file) {
    std::filesystem::resize_file(file, std::filesystem::file_size(file) * 3 / 100);
  };
  const auto zeroFilled = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes = ZeroFilledFrom3Percent({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    in.close();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  };
  const auto unstamped = [](const std::string& file) {
    std::filesystem::remove(file);
    std::filesystem::copy_file(Fixtures("none") + "/" + Versioned("none", "libKordrvZd"), file);
  };
  const auto pipe = [](const std::string& file) {
    std::filesystem::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  };
  const auto loop = [](const std::string& file) {
    std::filesystem::remove(file);
    std::filesystem::create_symlink(std::filesystem::path(file).filename().string() + ".loop", file);
    std::filesystem::create_symlink(std::filesystem::path(file).filename(), file + ".loop");
  };
  const struct {
    const char* what;
    std::string file;
    std::function<void(const std::string&)> change;
    std::string why;
  } cases[] = {
      {"the driver cut short", driver, cut, damaged},
      {"the core cut short", core, cut, damaged},
      {"the driver zero-filled", driver, zeroFilled, damaged},
      {"the core zero-filled", core, zeroFilled, damaged},
      {"the driver without a stamp", driver, unstamped,
       " carries no plug-in contract version (VelmarPluginContract); this program takes contract " +
           std::to_string(kPluginContractVersion)},
      {"a link that loops under the driver's name", driver, loop, " cannot be read: Too many levels of symbolic links"},
      {"a pipe under the driver's name", driver, pipe, " is not a regular file"},
      {"a pipe under the core's name", core, pipe, " is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    for (const std::string& file : {std::string("libVelprocZd.so"), driver, core})
      std::filesystem::copy_file(Fixtures("right") + "/" + file, folder / file);
    c.change(folder / c.file);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (folder / c.file).c_str(), IN_OPEN | IN_DONT_FOLLOW), 0);
    ::unsetenv("VELMAR_RIGHT_PLUGIN_RAN");
    ScopedEnv path("VELMAR_PLUGIN_PATH", folder.Path());
    EXPECT_EQ(RefusalOf("VelprocZd.clsSetup"),
              "Cannot create object \"VelprocZd.clsSetup\": " + (folder / c.file) + c.why);
    EXPECT_EQ(std::getenv("VELMAR_RIGHT_PLUGIN_RAN"), nullptr) << "code of the plug-in or its driver ran";
    const bool aPipe = std::string(c.what).find("pipe") != std::string::npos;
    // (Asking the loader whether a file is loaded opens it: not the pipe.)
    for (const std::string& file : {std::string("libVelprocZd.so"), driver, core})
      if (!aPipe || file != c.file) {
        EXPECT_FALSE(Opened(folder / file)) << file;
      }
    if (aPipe) {
      char event[sizeof(struct inotify_event) + NAME_MAX + 1];
      EXPECT_LT(::read(watch, event, sizeof event), 0) << "the pipe was opened";
    }
    ::close(watch);
  }
}

// What a plug-in links is looked for where the loader looks, in its order: in its folder
// through its RUNPATH ($ORIGIN), the hardware-capability subfolders there first. The first
// file the loader would take ends the search, a library for another machine it passes over;
// a pipe it would open is refused. Each in a process of its own, waited for no longer than a
// bound: the pipe, once the loader opens it, would hold it for good.
TEST(CreateObject, WhatAPluginLinksIsLookedForWhereTheLoaderLooksInItsOrder) {
  if (!__builtin_cpu_supports("x86-64-v2")) GTEST_SKIP() << "the loader searches no glibc-hwcaps folder here";
  const std::string driver = Versioned("right", "libKordrvZd"), core = Versioned("right", "libKordrvZdCore");
  const std::string sub = "glibc-hwcaps/x86-64-v2";
  const auto copied = [&](const std::string& name, const std::string& to) {
    std::filesystem::copy_file(Fixtures("right") + "/" + name, to);
  };
  const auto pipe = [](const std::string& to) { ASSERT_EQ(::mkfifo(to.c_str(), 0600), 0); };
  const auto forAnotherMachine = [&](const std::string& to) {
    ElfEdit edit = ElfEdit::Of(Fixtures("right") + "/" + driver);
    edit.Put<ElfW(Half)>(offsetof(ElfW(Ehdr), e_machine), edit.Header().e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64);
    std::ofstream(to, std::ios::binary) << edit.bytes;
  };
  const struct {
    const char* what;
    std::function<void(const std::string&)> inSub, beside;  // what lies under the driver's name
    std::string said;  // after the folder's path
  } cases[] = {
      {"the driver in the subfolder, a pipe beside", [&](const std::string& to) { copied(driver, to); }, pipe,
       "/libVelprocZd.so has no class clsSetup"},
      {"a driver for another machine in the subfolder, a pipe beside", forAnotherMachine, pipe,
       "/" + driver + " is not a regular file"},
      {"a pipe in the subfolder, the driver beside", pipe, [&](const std::string& to) { copied(driver, to); },
       "/" + sub + "/" + driver + " is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    std::filesystem::create_directories(folder / sub);
    copied("libVelprocZd.so", folder / "libVelprocZd.so");
    copied(core, folder / core);
    copied(core, folder / sub + "/" + core);
    c.inSub(folder / sub + "/" + driver);
    c.beside(folder / driver);
    const std::optional<std::string> said = SaidInAProcessOfItsOwn([&] {
      ScopedEnv path("VELMAR_PLUGIN_PATH", folder.Path());
      return RefusalOf("VelprocZd.clsSetup");
    });
    ASSERT_TRUE(said) << "the process hung or died: the loader opened the pipe, or died";
    EXPECT_EQ(*said, "Cannot create object \"VelprocZd.clsSetup\": " + folder.Path() + c.said);
  }
}

// A library refused once it was loaded is refused alike each later time anything binds it:
// created by identifier itself, or linked by a plug-in opened again; the line says it was
// refused for the first and stays loaded. Run in a process of its own, which keeps the
// refused library for its life.
TEST(CreateObject, ALibraryRefusedOnceItWasLoadedStaysRefusedAndSaysSo) {
  TempFolder folder;
  for (const std::string& file : {std::string("libVelprocZd.so"), Versioned("right", "libKordrvZd"),
                                  Versioned("right", "libKordrvZdCore")})
    std::filesystem::copy_file(Fixtures("right") + "/" + file, folder / file);
  const std::optional<std::string> said = SaidInAProcessOfItsOwn([&] {
    // The program's check, as a stand-in: the driver is refused wherever it is bound.
    SetMappedLibrariesCheck([](void*, std::string* library) -> std::string {
      void* h = ::dlopen(Versioned("right", "libKordrvZd").c_str(), RTLD_LAZY | RTLD_NOLOAD);
      struct link_map* map = nullptr;
      if (!h || ::dlinfo(h, RTLD_DI_LINKMAP, &map) != 0 || !map) return std::string();
      *library = map->l_name;
      return std::string(map->l_name) + " is refused here";
    });
    ScopedEnv path("VELMAR_PLUGIN_PATH", folder.Path());
    std::string out;
    for (const char* id : {"VelprocZd.clsSetup", "KordrvZd.clsSetup", "VelprocZd.clsSetup"}) out += RefusalOf(id) + '\n';
    return out;
  });
  ASSERT_TRUE(said) << "the process hung or died";
  const std::string refused = (folder / Versioned("right", "libKordrvZd")) + " is refused here";
  const std::string staysLoaded =
      refused + ": it was loaded for \"VelprocZd.clsSetup\" and refused, and stays loaded; start the program again once "
                "it is removed";
  EXPECT_EQ(*said, "Cannot create object \"VelprocZd.clsSetup\": " + refused + "\n" +
                       "Cannot create object \"KordrvZd.clsSetup\": " + staysLoaded + "\n" +
                       "Cannot create object \"VelprocZd.clsSetup\": " + staysLoaded + "\n");
}

// The loader binds a name that a library links to the library loaded under that name, the one
// that calls itself so (its SONAME), whatever its file is named, and never to one whose file
// alone bears the name. A pipe under the driver's name beside the plug-in: with a copy of the
// driver loaded from a file of another name, the loader binds that copy and never opens the
// pipe, and the plug-in opens (the fixture has no class clsSetup); with a library of no such
// SONAME loaded from a file of the driver's name, the loader would open the pipe, and it is
// refused. Each in a process of its own, which keeps what it loaded, waited for no longer
// than a bound: the pipe, once the loader opens it, would hold it for good.
TEST(CreateObject, ALoadedLibraryIsKnownByTheNameItCallsItselfNotByItsFilesName) {
  const std::string driver = Versioned("right", "libKordrvZd"), core = Versioned("right", "libKordrvZdCore");
  const struct {
    const char* what;
    std::string from, loadedAs;  // the file loaded first, and its name in a folder of its own
    std::string said;            // after the plug-in folder's path
  } cases[] = {
      {"the driver loaded from a file of another name", Fixtures("right") + "/" + driver, "kordrvzd-copy.so",
       "/libVelprocZd.so has no class clsSetup"},
      {"another library loaded from a file of the driver's name", ExecutableFolder() + "/libVelfaceTest.so", driver,
       "/" + driver + " is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder loaded, plugins;
    std::filesystem::copy_file(c.from, loaded / c.loadedAs);
    std::filesystem::copy_file(Fixtures("right") + "/" + core, loaded / core);
    std::filesystem::copy_file(Fixtures("right") + "/libVelprocZd.so", plugins / "libVelprocZd.so");
    ASSERT_EQ(::mkfifo((plugins / driver).c_str(), 0600), 0);
    const std::optional<std::string> said = SaidInAProcessOfItsOwn([&] {
      if (!::dlopen((loaded / c.loadedAs).c_str(), RTLD_NOW | RTLD_GLOBAL)) return std::string(::dlerror());
      ScopedEnv path("VELMAR_PLUGIN_PATH", plugins.Path());
      return RefusalOf("VelprocZd.clsSetup");
    });
    ASSERT_TRUE(said) << "the process hung or died: the loader opened the pipe, or died";
    EXPECT_EQ(*said, "Cannot create object \"VelprocZd.clsSetup\": " + plugins.Path() + c.said);
  }
}

// What lies under a plug-in's name and is no library to open is said as what it is; a
// folder named relative to the working folder is not searched, and said so once.
TEST(CreateObject, WhatCannotBeOpenedUnderAPluginsNameIsSaidAsWhatItIs) {
  const std::string stamped = ExecutableFolder() + "/libVelfaceTest.so";
  struct Case {
    const char* what;
    std::function<void(const TempFolder&)> put;  // puts libVelprocZq.so in the folder
    bool relative;  // the plug-in path names the folder as "." (the working folder)
    std::string why;  // after the file's path; the whole description when `relative`
  } cases[] = {
      {"a folder", [](const TempFolder& f) { std::filesystem::create_directory(f / "libVelprocZq.so"); }, false,
       " is a folder, not a library"},
      {"a pipe", [](const TempFolder& f) { ASSERT_EQ(::mkfifo((f / "libVelprocZq.so").c_str(), 0600), 0); }, false,
       " is not a regular file"},
      {"a file whose reads fail",
       [](const TempFolder& f) { std::filesystem::create_symlink("/proc/self/mem", f / "libVelprocZq.so"); }, false,
       " cannot be read: Input/output error"},
      {"a file the user may not read",
       [&](const TempFolder& f) {
         std::filesystem::copy_file(stamped, f / "libVelprocZq.so");
         std::filesystem::permissions(f / "libVelprocZq.so", std::filesystem::perms::none);
       },
       false, " cannot be read: Permission denied"},
      {"a library of this contract in a relative folder",
       [&](const TempFolder& f) { std::filesystem::copy_file(stamped, f / "libVelprocZq.so"); }, true,
       "Cannot create object \"VelprocZq.clsThing\": libVelprocZq.so was not found beside the program or in "
       "VELMAR_PLUGIN_PATH"},
  };
  const std::filesystem::path workingFolder = std::filesystem::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "a file the user may not read" && ::geteuid() == 0) continue;  // root reads it
    TempFolder folder;
    c.put(folder);
    std::filesystem::current_path(folder.Path());
    ScopedEnv path("VELMAR_PLUGIN_PATH", c.relative ? "." : folder.Path());
    // What is no file is looked at, never opened: opening a device acts on it (a serial
    // line's DTR rises). The kernel tells each opening of the pipe.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    if (std::string(c.what) == "a pipe") {
      ASSERT_GE(::inotify_add_watch(watch, (folder / "libVelprocZq.so").c_str(), IN_OPEN), 0);
    }
    ::testing::internal::CaptureStderr();
    const std::string first = RefusalOf("VelprocZq.clsThing"), second = RefusalOf("VelprocZq.clsThing");
    const std::string err = ::testing::internal::GetCapturedStderr();
    char event[sizeof(struct inotify_event) + NAME_MAX + 1];
    EXPECT_LT(::read(watch, event, sizeof event), 0) << "opened";
    ::close(watch);
    std::filesystem::current_path(workingFolder);
    EXPECT_EQ(first, c.relative ? c.why
                                : "Cannot create object \"VelprocZq.clsThing\": " + (folder / "libVelprocZq.so") + c.why);
    EXPECT_EQ(second, first);
    const std::string said = "VELMAR_PLUGIN_PATH entry \".\" is not an absolute folder; it is not searched\n";
    if (c.relative) {
      EXPECT_NE(err.find(said), std::string::npos) << err;
      EXPECT_EQ(err.find(said), err.rfind(said)) << "said more than once: " << err;
      EXPECT_FALSE(Opened(folder / "libVelprocZq.so"));
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

// A library of this contract that has not the class asked for is named by its folder, and
// the search goes on: the class comes from a library of that name later in the path.
TEST(CreateObject, ALibraryWithoutTheClassIsNamedAndTheSearchGoesOn) {
  TempFolder without, with;
  std::filesystem::copy_file(Fixtures("right") + "/libVelprocZq.so", without / "libVelprocZq.so");
  std::filesystem::copy_file(ExecutableFolder() + "/libVelfaceTest.so", with / "libVelprocZq.so");
  {
    ScopedEnv path("VELMAR_PLUGIN_PATH", without.Path());
    EXPECT_EQ(RefusalOf("VelprocZq.clsThing"),
              "Cannot create object \"VelprocZq.clsThing\": " + (without / "libVelprocZq.so") + " has no class clsThing");
  }
  ScopedEnv path("VELMAR_PLUGIN_PATH", without.Path() + ":" + with.Path());
  auto thing = CreateObjectAs<ITestThing>("VelprocZq.clsThing");
  ASSERT_TRUE(thing);
  EXPECT_EQ(thing->Hello(), "hello from clsThing");
}

TEST(ErrorService, RaiseCarriesEveryValueAndSwitchIsShared) {
  ErrorService a, b;
  try {
    a.Raise(static_cast<int32_t>(0x800407D4u), "clsKorCx.MeasureRfLevel", "Get MeasureRfLevel failed", "h.hlp", 7);
    FAIL();
  } catch (const VelError& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.Number()), 0x800407D4u);
    EXPECT_EQ(e.Number(), vbObjectError + 2004);
    EXPECT_EQ(e.Source(), "clsKorCx.MeasureRfLevel");
    EXPECT_EQ(e.Description(), "Get MeasureRfLevel failed");
    EXPECT_EQ(e.HelpFile(), "h.hlp");
    EXPECT_EQ(e.HelpContext(), 7);
  }
  bool saved = a.Switch();
  a.setSwitch(false);
  EXPECT_FALSE(b.Switch());
  b.setSwitch(saved);
  EXPECT_EQ(a.Switch(), saved);
}

TEST(Variant, ConversionsFollowTheRuntime) {
  EXPECT_EQ(Variant(true).ToString(), "True");
  EXPECT_EQ(Variant(int16_t(6)).ToString(), "6");
  EXPECT_EQ(Variant(2.5).ToInteger(), 2);
  EXPECT_EQ(Variant(3.5).ToInteger(), 4);
  EXPECT_EQ(Variant("-1").ToDouble(), -1);
  EXPECT_TRUE(Variant("-1") == Variant(int16_t(-1)));
  EXPECT_FALSE(Variant("abc") == Variant(0));
  try {
    Variant(40000).ToInteger();
    FAIL();
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), 6);
  }
  try {
    Variant("abc").ToDouble();
    FAIL();
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), 13);
  }
}
