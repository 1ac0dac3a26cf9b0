#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "platform/com/ComObject.h"
#include "platform/com/ProgramFolder.h"
#include "platform/com/Variant.h"
#include "platform/error/ErrorService.h"
#include "tests/app/ScopedEnv.h"
#include "tests/common/TempFolder.h"
#include "tests/platform/TestThing.h"

using namespace vel;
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

// A file that is no whole library of this machine carries no readable stamp: it is refused
// as unstamped, never read past its end. The cut copies are of a library stamped right.
TEST(CreateObject, AFileThatIsNoWholeLibraryIsRefusedAsUnstamped) {
  std::ifstream in(ExecutableFolder() + "/libVelfaceTest.so", std::ios::binary);
  const std::string good{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(good.size(), 4096u);
  const std::pair<const char*, std::string> cases[] = {
      {"not a library", "not a library\n"},
      {"empty", ""},
      {"the ELF header alone", good.substr(0, 64)},
      {"cut in half", good.substr(0, good.size() / 2)},
      {"its last byte cut", good.substr(0, good.size() - 1)},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    TempFolder folder;
    folder.Write("libVelprocZq.so", bytes);
    ScopedEnv path("VELMAR_PLUGIN_PATH", folder.Path());
    EXPECT_EQ(RefusalOf("VelprocZq.clsSetup"),
              "Cannot create object \"VelprocZq.clsSetup\": " + (folder / "libVelprocZq.so") +
                  " carries no plug-in contract version (VelmarPluginContract); this program takes contract " +
                  std::to_string(kPluginContractVersion));
  }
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
