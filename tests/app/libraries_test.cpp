// The program's own check of the libraries mapped in its process (app/modLibraries.h), on
// libraries a test opens: the fixtures of tests/platform (ForeignPlugin.cpp), named as a
// build of their kind names them, copied under other names or damaged.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/modLibraries.h"
#include "platform/com/PluginContract.h"
#include "tests/common/ElfEdit.h"
#include "tests/common/TempFolder.h"

using namespace vel;
using vel::test::ElfEdit;
using vel::test::TempFolder;

namespace {

std::string Fixture(const std::string& kind, const std::string& name) {
  const char* built = std::getenv("VELMAR_FOREIGN_PLUGINS");
  EXPECT_TRUE(built && *built) << "VELMAR_FOREIGN_PLUGINS names the folder of the fixture libraries";
  return std::string(built ? built : "") + "/foreign-" + kind + "/" + name;
}

const std::string kOurs = std::to_string(kPluginContractVersion);
const std::string kNext = std::to_string(kPluginContractVersion + 1);

// The fixture driver of this contract and its core, copied into `folder`.
void PutDriver(const TempFolder& folder) {
  for (const std::string name : {"libKordrvZd.so.", "libKordrvZdCore.so."})
    std::filesystem::copy_file(Fixture("right", name + kOurs), folder / (name + kOurs));
}

}  // namespace

// A driver of another contract preloaded or copied under a name that is no name of the
// project is known by its SONAME and its stamp, and named as the loader holds it. Refused, it
// blocks only what binds it: a plug-in of this contract opened after it, whose driver is
// another, is not refused in its name.
TEST(LoadedLibraries, KnownByWhatTheyAreAndJudgedWhereTheyAreBound) {
  TempFolder old;
  std::filesystem::copy_file(Fixture("other", "libKordrvZd.so." + kNext), old / "zd-old.so");
  std::filesystem::copy_file(Fixture("right", "libKordrvZdCore.so." + kOurs), old / ("libKordrvZdCore.so." + kOurs));
  void* refused = ::dlopen((old / "zd-old.so").c_str(), RTLD_NOW);
  ASSERT_NE(refused, nullptr) << ::dlerror();
  const std::string words =
      old / "zd-old.so" + ", a driver, was built for plug-in contract " + kNext + "; this program takes contract " + kOurs;
  std::string library;
  EXPECT_EQ(LibraryBoundOfAnotherContract(refused, &library), words);
  EXPECT_EQ(library, old / "zd-old.so");
  EXPECT_EQ(LibraryOfAnotherContract(), words) << "every library mapped";

  TempFolder right;
  PutDriver(right);
  std::filesystem::copy_file(Fixture("right", "libVelprocZd.so"), right / "libVelprocZd.so");
  void* plugin = ::dlopen((right / "libVelprocZd.so").c_str(), RTLD_NOW);
  ASSERT_NE(plugin, nullptr) << ::dlerror();
  library.clear();
  EXPECT_EQ(LibraryBoundOfAnotherContract(plugin, &library), "");
  EXPECT_EQ(library, "");
}

// The stamp is read through the mapped object's own hash table, every read inside its loaded
// segments: a bucket damaged in the file, which the loader maps and runs, is named, never
// followed; one emptied leaves no stamp to find.
TEST(LoadedLibraries, ADamagedHashTableIsNamedNeverFollowed) {
  const struct {
    const char* what;
    uint32_t bucket;
    std::string why;
  } cases[] = {
      {"leading far past the table", 0x7ffffff0u, " is damaged or cut short: copy the program's folder again"},
      {"emptied", 0, " carries no plug-in contract version (VelmarPluginContract); this program takes contract " + kOurs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    PutDriver(folder);
    const std::string driver = folder / ("libKordrvZd.so." + kOurs);
    ElfEdit file = ElfEdit::Of(driver);
    file.Put<uint32_t>(file.GnuBucket(kContractSymbol), c.bucket);
    std::filesystem::remove(driver);
    folder.Write("zd-" + std::to_string(c.bucket) + ".so", file.bytes);
    void* h = ::dlopen((folder / ("zd-" + std::to_string(c.bucket) + ".so")).c_str(), RTLD_NOW);
    ASSERT_NE(h, nullptr) << ::dlerror();
    EXPECT_EQ(LibraryBoundOfAnotherContract(h, nullptr),
              folder / ("zd-" + std::to_string(c.bucket) + ".so") + ", a driver," + c.why);
  }
}
