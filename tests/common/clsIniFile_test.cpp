// clsIniFile over the profile engine: the refusal box, paths, typed keys, deletion,
// listing of sections and entries.
#include "common/clsIniFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "TempFolder.h"
#include "platform/error/VelError.h"
#include "platform/win/MessageBox.h"

namespace vel {
namespace {

using test::TempFolder;

// Runs clsIniFile against real files in a temporary folder and checks both what its methods return
// and the bytes they leave on disk. An object works on a path and a section that stay set between
// calls; without a path, or with a blank section, it shows a box, which the fixture answers and
// counts in mRefusals. IniRead and IniWrite carry their own section and file. Two helpers build
// expected values: the working folder, which a bare file name falls back to, and lists with NUL
// separators.
std::string Cwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? buf : "";
}

// Lets a list be written as a plain literal: a NUL typed into a const char* would end the string
// there.
std::string Nuls(std::string s) {  // "A|b||" -> "A\0b\0\0"
  for (char& c : s)
    if (c == '|') c = '\0';
  return s;
}

// Answers every message box and counts the refusals.
class IniFileTest : public ::testing::Test {
 protected:
  IniFileTest()
      : mBoxes([this](const std::string& text, const std::string& caption, int buttons) {
          // A box with another text, caption or button set fails the test that caused it.
          EXPECT_EQ(text, "[Section] and FileName Not Registered in Private.Ini!");
          EXPECT_EQ(caption, "IniFile Logic Error");
          EXPECT_EQ(buttons, vbOKOnly | vbInformation);
          ++mRefusals;
          return vbOK;
        }) {}
  TempFolder mDir;
  int mRefusals = 0;
  ScopedMessageBoxHandler mBoxes;
};

TEST_F(IniFileTest, ANewObjectRefusesUntilItsPathIsAssigned) {
  mDir.Write("a.ini", "[General]\nk=v\n");
  clsIniFile ini;
  // Section and extension have defaults; only the path is missing, and that alone causes the
  // refusal.
  EXPECT_EQ(ini.SectionName(), "General");
  EXPECT_EQ(ini.ExtractName(ini.FullPath(), 2), "ini");
  EXPECT_EQ(ini.GetString("k", "d"), "");
  EXPECT_EQ(mRefusals, 1);
  ini.setFullPath(mDir / "a.ini");
  EXPECT_EQ(ini.GetString("k", "d"), "v");
  EXPECT_EQ(mRefusals, 1);
}

TEST_F(IniFileTest, NamesItsDefaultFileAfterTheTitle) {
  clsIniFile ini("velmar settings");
  EXPECT_EQ(ini.FileName(), "Velmar Settings");
  EXPECT_EQ(ini.FileExt(), "ini");
}

TEST_F(IniFileTest, ASectionOfBlanksRefusesEveryKeyOperation) {
  mDir.Write("a.ini", "[S]\nk=5\n");
  clsIniFile ini;
  ini.setFullPath(mDir / "a.ini");
  ini.setSectionName("   ");
  std::vector<std::string> names{"kept"};
  std::array<std::vector<std::string>, 2> entries;
  // Refused reads return the empty value of their type, whatever default is passed: "", 0 and
  // False here, against "d", 7 and True.
  EXPECT_EQ(ini.GetString("k", "d"), "");
  EXPECT_EQ(ini.GetInt("k", 7), 0);
  EXPECT_FALSE(ini.GetTF("k", true));
  EXPECT_EQ(ini.PutString("k", "x"), 0);
  EXPECT_EQ(ini.PutInt("k", 1), 0);
  EXPECT_FALSE(ini.PutTF("k", true));
  ini.DeleteStrEntry("k");
  ini.DeleteNumEntry("k");
  ini.DeleteSection();
  ini.FlushCache();
  EXPECT_EQ(ini.GetSections(), "");
  EXPECT_EQ(ini.GetSectionsEx(names), 0);
  EXPECT_FALSE(ini.SectExist("S"));
  EXPECT_EQ(ini.GetSectEntries(), "");
  EXPECT_EQ(ini.GetSectEntriesEx(entries), 0);
  // One box for each of the fifteen calls above, including those that return nothing.
  EXPECT_EQ(mRefusals, 15);
  EXPECT_EQ(names, std::vector<std::string>{"kept"});
  EXPECT_EQ(ini.SectionName(), "   ");  // the refused DeleteSection left it
  EXPECT_EQ(mDir.Read("a.ini"), "[S]\nk=5\n");
  // IniWrite names its own section and file and is never refused.
  ini.IniWrite("T", "x", "1", mDir / "a.ini");
  // The new section goes to the end after a blank line and takes over the LF line ends the file
  // already has.
  EXPECT_EQ(mDir.Read("a.ini"), "[S]\nk=5\n\n[T]\nx=1\n");
}

struct PathCase {
  const char* fullPath;
  std::string filePath, fileName, fileExt;
};

TEST_F(IniFileTest, SplitsItsPath) {
  // The name ends at its first ".", so "setup.old.vms" splits into "setup" and "old.vms"; a name
  // without one is its own extension. A path that starts with a drive or a "\" is taken as a
  // Windows path, and each "\" in it becomes "/".
  const PathCase cases[] = {
      {"", Cwd(), "", ""},
      {"/data/setup.old.vms", "/data", "setup", "old.vms"},
      {"/data/README", "/data", "README", "README"},
      {"/x.ini", "", "x", "ini"},  // the root: nothing before the "/"
      {"x.ini", Cwd(), "x", "ini"},
      {"C:\\data\\setup.vms", "C:/data", "setup", "vms"},  // stored by the Windows program
      {"\\\\server\\share\\a.vms", "//server/share", "a", "vms"},
      {"\\data\\a.vms", "/data", "a", "vms"},
      // Here a "\" is a character of a name.
      {"/data/back\\slash/set\\up.vms", "/data/back\\slash", "set\\up", "vms"},
      {"back\\slash.vms", Cwd(), "back\\slash", "vms"},
      {"/data/", "/data", "", ""},
  };
  clsIniFile ini;
  for (const auto& c : cases) {
    ini.setFullPath(c.fullPath);
    EXPECT_EQ(ini.FilePath(), c.filePath) << c.fullPath;
    EXPECT_EQ(ini.FileName(), c.fileName) << c.fullPath;
    EXPECT_EQ(ini.FileExt(), c.fileExt) << c.fullPath;
    EXPECT_EQ(ini.PrivPath(), ini.FullPath());
  }
  ini.setFullPath("/data/setup.vms");
  // An empty path stands for the object's own. Kinds 0 and 3 both give name and extension
  // together, while 2, used in the first test, gives the extension alone.
  EXPECT_EQ(ini.ExtractName("", 0), "setup.vms");
  EXPECT_EQ(ini.ExtractName("/a/b.c.d", 3), "b.c.d");
  EXPECT_EQ(ini.ExtractPath(""), "/data");
}

TEST_F(IniFileTest, ReadsTrueWords) {
  mDir.Write("a.ini",
             "[S]\non=  on  \ny=y\nminus=-1\nyes=Yes\nt=T\none=1\ntwo=2\nja=ja\nempty=\nno=NO\n"
             "zero=0\n");
  clsIniFile ini;
  ini.setFullPath(mDir / "a.ini");
  ini.setSectionName("S");
  // The default is the opposite of the expected result, so a value that was not read would show.
  for (const char* key : {"on", "y", "minus", "yes", "t", "one"}) EXPECT_TRUE(ini.GetTF(key, false)) << key;
  // 2 is as false as 0, and so is a key with an empty value: only a key that is missing takes the
  // default.
  for (const char* key : {"two", "ja", "empty", "no", "zero"}) EXPECT_FALSE(ini.GetTF(key, true)) << key;
  EXPECT_TRUE(ini.GetTF("missing", true));
  EXPECT_FALSE(ini.GetTF("missing", false));
}

TEST_F(IniFileTest, ReadsAndWritesTypedKeys) {
  clsIniFile ini;
  ini.setFullPath(mDir / "a.vms");
  ini.setSectionName("Static Settings");
  EXPECT_EQ(ini.GetInt("Max Settling Time", 18), 18);  // missing file
  EXPECT_NE(ini.PutInt("Max Settling Time", -1), 0);
  EXPECT_NE(ini.PutString("Unit (s,m,h,d)", "s"), 0);
  // True tells that the write succeeded, not the value written, which is False.
  EXPECT_TRUE(ini.PutTF("Use Local Settings", false));
  EXPECT_NE(ini.PutInt("Big", 32767), 0);
  // A file the class creates gets CR LF line ends, and a truth value is stored as a word.
  EXPECT_EQ(mDir.Read("a.vms"),
            "[Static Settings]\r\nMax Settling Time=-1\r\nUnit (s,m,h,d)=s\r\nUse Local Settings=False\r\n"
            "Big=32767\r\n");
  EXPECT_EQ(ini.GetInt("max settling time", 18), -1);
  // The largest value of a 16-bit integer still passes; 70000 below raises Overflow and is not cut
  // down to fit.
  EXPECT_EQ(ini.GetInt("Big", 0), 32767);
  EXPECT_FALSE(ini.GetTF("Use Local Settings", true));

  mDir.Write("a.vms", "[Static Settings]\nBig=70000\n");
  try {
    ini.GetInt("Big", 0);
    FAIL() << "no overflow";
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), rt::Overflow);
  }
}

TEST_F(IniFileTest, AFailedWriteReturnsZero) {
  clsIniFile ini;
  ini.setFullPath(mDir / "no folder/a.vms");
  ini.setSectionName("S");
  EXPECT_EQ(ini.PutString("k", "v"), 0);
  EXPECT_EQ(ini.PutInt("k", 1), 0);
  EXPECT_FALSE(ini.PutTF("k", true));
  // A failed write shows in its result alone; the box is for a missing path or section.
  EXPECT_EQ(mRefusals, 0);
}

TEST_F(IniFileTest, DeletesEntriesAndSections) {
  mDir.Write("a.ini", "[S]\na=1\nb=2\n\n[T]\nc=3\n");
  clsIniFile ini;
  ini.setFullPath(mDir / "a.ini");
  ini.setSectionName("S");
  // The two deletions differ: the string one empties the value and keeps the key, the numeric one
  // removes the whole line.
  ini.DeleteStrEntry("a");
  ini.DeleteNumEntry("b");
  EXPECT_EQ(mDir.Read("a.ini"), "[S]\na=\n\n[T]\nc=3\n");  // "a=" stays
  // The key is still there, so its empty value wins over the default; "b" is gone and takes the
  // default.
  EXPECT_EQ(ini.GetString("a", "default"), "");
  EXPECT_EQ(ini.GetString("b", "default"), "default");
  ini.DeleteSection();
  EXPECT_EQ(mDir.Read("a.ini"), "[T]\nc=3\n");
  // The object also forgets the deleted section, so the next write is refused until a section is
  // set again.
  EXPECT_EQ(ini.SectionName(), "");
  EXPECT_EQ(ini.PutString("a", "1"), 0);
  EXPECT_EQ(mRefusals, 1);
  ini.setSectionName("S");
  EXPECT_NE(ini.PutString("a", "1"), 0);
  ini.FlushCache();
  EXPECT_EQ(mDir.Read("a.ini"), "[T]\nc=3\n\n[S]\na=1\n");
}

TEST_F(IniFileTest, FindsFilesWithAnyExtension) {
  mDir.Write("setup.vms", "");
  mDir.Write(".hidden.vms", "");
  std::filesystem::create_directory(mDir / "my.dir");
  mDir.Write("my.dir/setup.vms", "");
  std::filesystem::create_directory(mDir / "folder.vms");
  clsIniFile ini;
  // The ".*" is added only when the whole path has no ".", so the first row needs a temporary
  // folder whose own path has none.
  const std::pair<std::string, bool> cases[] = {
      {mDir / "setup", true},             // ".*" appended
      {mDir / "setup.vms", true},
      {mDir / "setup.ini", false},
      {mDir / "SETUP.vms", false},        // names are exact on this platform
      {mDir / "my.dir/setup", false},     // a "." in the folder: no ".*" added
      {mDir / "my.dir/setup.vms", true},
      {mDir / ".hidden.vms", false},      // hidden files do not count
      {mDir / "folder.vms", false},       // nor folders
      {mDir / "folder", false},
      {mDir / "none/setup", false},
      {"", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(ini.Exists(path), expected) << path;
  std::string windowsPath = mDir / "setup";
  // Starting with "\", the path is read as a Windows one and its separators are turned back to
  // "/".
  std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
  EXPECT_TRUE(ini.Exists(windowsPath));
  // A folder whose name holds a "\" is that folder.
  std::filesystem::create_directory(mDir / "back\\slash");
  mDir.Write("back\\slash/set\\up.vms", "");
  EXPECT_TRUE(ini.Exists(mDir / "back\\slash/set\\up.vms"));
  EXPECT_TRUE(ini.Exists(mDir / "back\\slash/set\\up"));
}

TEST_F(IniFileTest, SwitchesToWinIniAndBack) {
  ::setenv("VELMAR_HOME", mDir.Path().c_str(), 1);
  clsIniFile ini;
  ini.setFullPath(mDir / "setup.vms");
  ini.setSectionName("S");
  ini.setUseWinINI(true);
  // The second call must change nothing: taking the current path as the private one again would
  // replace setup.vms by WIN.INI.
  ini.setUseWinINI(true);
  EXPECT_EQ(ini.FullPath(), mDir / "WIN.INI");
  EXPECT_EQ(ini.FilePath(), mDir.Path());
  EXPECT_EQ(ini.FileName(), "WIN");
  EXPECT_EQ(ini.FileExt(), "vms");  // unchanged
  EXPECT_EQ(ini.PrivPath(), mDir / "setup.vms");
  EXPECT_NE(ini.PutString("k", "v"), 0);
  // While WIN.INI is in use, the file argument is passed over and the entry lands in WIN.INI.
  ini.IniWrite("T", "x", "1", mDir / "ignored.ini");
  EXPECT_EQ(mDir.Read("WIN.INI"), "[S]\r\nk=v\r\n\r\n[T]\r\nx=1\r\n");
  ini.setUseWinINI(false);
  EXPECT_EQ(ini.FullPath(), mDir / "setup.vms");
  EXPECT_EQ(ini.FileName(), "setup");
  EXPECT_FALSE(ini.UseWinINI());
  ::unsetenv("VELMAR_HOME");
}

TEST_F(IniFileTest, ReadsThroughIniRead) {
  mDir.Write("a.ini", "[S]\nn=12\nt=text\n");
  clsIniFile ini;
  std::string result;
  // No path is assigned to the object, and none is needed. The flag asks for a number, which still
  // comes back as text.
  ini.IniRead("S", "n", 0, "", result, true, mDir / "a.ini");
  EXPECT_EQ(result, "12");
  ini.IniRead("S", "t", 0, "", result, false, mDir / "a.ini");
  EXPECT_EQ(result, "text");
  ini.IniRead("S", "missing", 9, "", result, true, mDir / "a.ini");
  EXPECT_EQ(result, "9");
}

// ---- listing ----

struct SectionsCase {
  const char* file;
  const char* list;  // "|" for NUL
};

TEST_F(IniFileTest, ListsSectionsFromTheFileItself) {
  // After the closing "]" only blanks or a remark may follow, so "[a]b]" and "[x] y" are no
  // headings; spaces before "[" are accepted, a tab is not. A repeated name is listed twice. The
  // list ends with an extra NUL, and an empty file gives two.
  const SectionsCase cases[] = {
      {"[A]\n\n[b] ; remark\n;[C]\n", "A|b||"},
      {"[a]b]\n[x] y\n[a[b]\n", "a[b||"},
      {"\t[tab]\n   [spaces]   \n", "spaces||"},
      {"", "||"},
      {"[A]\r\nk=v\r\n[B]\rk=v\r[C]", "A|B|C||"},  // CR LF, CR alone, no last line end
      {"[A]\n[A]\n", "A|A||"},
  };
  clsIniFile ini;
  ini.setFullPath(mDir / "a.ini");
  for (const auto& c : cases) {
    // The path stays assigned while the file changes, so each call must read it afresh.
    mDir.Write("a.ini", c.file);
    EXPECT_EQ(ini.GetSections(), Nuls(c.list)) << c.file;
  }
  mDir.Write("a.ini", "[A]\n\n[b] ; remark\n;[C]\n");
  EXPECT_TRUE(ini.SectExist("a"));
  EXPECT_TRUE(ini.SectExist("B"));
  EXPECT_FALSE(ini.SectExist("C"));
  EXPECT_FALSE(ini.SectExist("A|b"));
  mDir.Write("a.ini", "");
  std::vector<std::string> names{"kept"};
  EXPECT_EQ(ini.GetSectionsEx(names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"kept"});
  EXPECT_FALSE(ini.SectExist("Backup"));
  // The empty name counts as found even in a file without sections.
  EXPECT_TRUE(ini.SectExist(""));
  // "[]" names an empty section, at which the array stops.
  mDir.Write("a.ini", "[x]\n[y]\n[]\n[z]\n");
  // Five elements for two results: the array is cut to the names found, and [z] after the empty
  // one is not reached.
  names = {"a", "b", "c", "d", "e"};
  EXPECT_EQ(ini.GetSectionsEx(names), 2);
  EXPECT_EQ(names, (std::vector<std::string>{"x", "y"}));
}

TEST_F(IniFileTest, ListingAMissingFileRaisesFileNotFound) {
  clsIniFile ini;
  ini.setFullPath(mDir / "missing.vms");
  try {
    // Unlike reading a key, which falls back to its default, looking for a section needs the file.
    ini.SectExist("Backup");
    FAIL() << "no error";
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), 53);
  }
}

TEST_F(IniFileTest, ReadsBackTheSectionsItWrote) {
  clsIniFile ini;
  ini.setFullPath(mDir / "setup.vms");
  // Names with blanks, "." and "/" must survive the way to the file and back, in the order of
  // writing.
  const char* sections[] = {"Application", "Hardware", "Frequency List", "General.TCP/IP", "Backup"};
  for (const char* s : sections) {
    ini.setSectionName(s);
    ASSERT_NE(ini.PutString("Key 01", "value;1"), 0);
  }
  std::vector<std::string> names;
  EXPECT_EQ(ini.GetSectionsEx(names), 5);
  EXPECT_EQ(names, std::vector<std::string>(std::begin(sections), std::end(sections)));
  EXPECT_TRUE(ini.SectExist("backup"));
}

TEST_F(IniFileTest, ListsTheEntriesOfTheSection) {
  mDir.Write("a.ini", "[S]\na=1\nb=\nbare\n[Empty]\n");
  clsIniFile ini;
  ini.setFullPath(mDir / "a.ini");
  ini.setSectionName("S");
  EXPECT_EQ(ini.GetSectEntries(), Nuls("a=1|b=|bare||"));
  // One array is longer than the result and one is empty: both must end with three elements.
  std::array<std::vector<std::string>, 2> entries{std::vector<std::string>{"x", "y", "z", "w"},
                                                  std::vector<std::string>{}};
  EXPECT_EQ(ini.GetSectEntriesEx(entries), 3);
  EXPECT_EQ(entries[0], (std::vector<std::string>{"a", "b", ""}));  // "bare" writes no key
  EXPECT_EQ(entries[1], (std::vector<std::string>{"1", "", "bare"}));
  for (const char* section : {"Empty", "Missing"}) {
    ini.setSectionName(section);
    // A section without entries and one that is missing look the same: a single NUL, where
    // GetSections gives two.
    EXPECT_EQ(ini.GetSectEntries(), std::string(1, '\0'));
    EXPECT_EQ(ini.GetSectEntriesEx(entries), 0);
  }
  ini.setFullPath(mDir / "missing.ini");
  // A missing file raises nothing here, unlike the listing of sections.
  EXPECT_EQ(ini.GetSectEntries(), std::string(1, '\0'));
}

TEST_F(IniFileTest, LoadsAFileFromTheWindowsProgram) {
  // CR LF line ends, Windows-1252 text, blanks around "=", a quoted value.
  mDir.Write("old.vms",
             "[Application]\r\nName = Velmar\r\nVersion=2.01\r\n\r\n[Frequency List]\r\n"
             "Count=1\r\nFrequency   01=474.0000000\r\nUser Field  01=K\xF6ln \"Mitte\"\r\n"
             "Symbol Rate 01 = \"6.9000000\"\r\n");
  clsIniFile ini;
  ini.setFullPath(mDir / "old.vms");
  ini.setSectionName("Application");
  // The blanks around "=" belong to neither key nor value.
  EXPECT_EQ(ini.GetString("Name", ""), "Velmar");
  ini.setSectionName("Frequency List");
  EXPECT_EQ(ini.GetInt("Count", 0), 1);
  EXPECT_EQ(ini.GetString("Frequency   01", ""), "474.0000000");
  // The Windows-1252 byte F6 comes back as the UTF-8 pair C3 B6. Quotes within the value stay,
  // since they do not enclose it.
  EXPECT_EQ(ini.GetString("User Field  01", ""), "K\xC3\xB6ln \"Mitte\"");
  // Quotes around the whole value are taken off.
  EXPECT_EQ(ini.GetString("Symbol Rate 01", ""), "6.9000000");
  std::vector<std::string> names;
  EXPECT_EQ(ini.GetSectionsEx(names), 2);
  EXPECT_EQ(names[1], "Frequency List");
}

}  // namespace
}  // namespace vel
