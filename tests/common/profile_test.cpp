// The private-profile engine on real files: read rules, write layout, encodings, the
// cache, and that a failed or killed save leaves the old file whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "TempFolder.h"
#include "platform/win/Profile.h"

namespace vel {
namespace {

using test::TempFolder;

const char kSetup[] =
    "; written by hand\n"
    "[Frequency List]\n"
    "Count = 3\n"
    "Frequency   01=474.0000000\n"
    "  User Field  01 =  \"  quoted  \"  \n"
    "Symbol Rate 01=6.9; not a comment\n"
    "Empty=\n"
    "NoEquals\n"
    "Single='x'\n"
    "Half=\"abc\n"
    "\n"
    "[General.TCP/IP]\n"
    "Remote Host=127.0.0.1\n"
    "Unit (s,m,h,d)=s\n";

struct ReadCase {
  const char* section;
  const char* key;
  const char* expected;
};

TEST(Profile, ReadsValuesAsTheWindowsFunctionsDo) {
  TempFolder dir;
  dir.Write("setup.vms", kSetup);
  const std::string file = dir / "setup.vms";
  const ReadCase cases[] = {
      {"frequency list", "COUNT", "3"},                     // names without case, blanks trimmed
      {"Frequency List", "Frequency   01", "474.0000000"},  // runs of blanks inside a key kept
      {"Frequency List", "Frequency 01", "<def>"},          // ... and they count
      {" Frequency List ", " User Field  01 ", "  quoted  "},  // one pair of quotes removed
      {"Frequency List", "Symbol Rate 01", "6.9; not a comment"},
      {"Frequency List", "Empty", ""},  // present but empty: not the default
      {"Frequency List", "NoEquals", "<def>"},
      {"Frequency List", "Single", "x"},
      {"Frequency List", "Half", "\"abc"},  // an unmatched quote stays
      {"Frequency List", "Missing", "<def>"},
      {"general.tcp/ip", "remote host", "127.0.0.1"},  // "/" and "." are part of the name
      {"General.TCP/IP", "Unit (s,m,h,d)", "s"},
      {"No Such Section", "Count", "<def>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "<def>", file), c.expected)
        << c.section << " / " << c.key;
  EXPECT_EQ(GetPrivateProfileString("A", "B", "<def>", dir / "missing.vms"), "<def>");
  EXPECT_EQ(GetPrivateProfileString("A", "B", "dflt   ", file), "dflt");  // trailing blanks go
  EXPECT_EQ(GetPrivateProfileString("Frequency List", "Count", "", file, 1), "");
}

TEST(Profile, ReadsIntegersAsLeadingDecimalNumbers) {
  TempFolder dir;
  dir.Write("a.ini", "[S]\na=12\nb= -5\nc=70000\nd=12abc\ne=abc\nf=\ng=+7\n");
  const std::string file = dir / "a.ini";
  const std::pair<const char*, int32_t> cases[] = {
      {"a", 12}, {"b", -5}, {"c", 70000}, {"d", 12}, {"e", 0}, {"f", 0}, {"g", 7}, {"missing", 42}};
  for (const auto& [key, expected] : cases)
    EXPECT_EQ(GetPrivateProfileInt("S", key, 42, file), expected) << key;
  EXPECT_EQ(GetPrivateProfileInt("S", "a", 42, dir / "missing.ini"), 42);
}

TEST(Profile, CutsLongValuesAtTheBufferSize) {
  TempFolder dir;
  dir.Write("a.ini", "[S]\nlong=" + std::string(40000, 'x') + "\nword=\xC3\xA9t\xC3\xA9\n");
  EXPECT_EQ(GetPrivateProfileString("S", "long", "", dir / "a.ini").size(), 32766u);
  // The limit counts characters, and never splits one.
  EXPECT_EQ(GetPrivateProfileString("S", "word", "", dir / "a.ini", 3), "\xC3\xA9t");
}

TEST(Profile, WritesInPlaceAppendsToTheSectionAndAddsSectionsAtTheEnd) {
  TempFolder dir;
  dir.Write("a.ini",
            "; top comment\n"
            "[One]\n"
            "a = 1\n"
            "; inner comment\n"
            "b=2\n"
            "\n"
            "[Two]\n"
            "c=3\n");
  const std::string file = dir / "a.ini";
  ASSERT_TRUE(WritePrivateProfileString("one", "A", "10", file));      // in place, name kept
  ASSERT_TRUE(WritePrivateProfileString("One", "new key", "x", file));  // after b, before blank
  ASSERT_TRUE(WritePrivateProfileString("Three", "d", "4", file));      // new section at the end
  ASSERT_TRUE(WritePrivateProfileString("Two", "c", std::nullopt, file));
  EXPECT_EQ(dir.Read("a.ini"),
            "; top comment\n"
            "[One]\n"
            "a=10\n"
            "; inner comment\n"
            "b=2\n"
            "new key=x\n"
            "\n"
            "[Two]\n"
            "\n"
            "[Three]\n"
            "d=4\n");
  ASSERT_TRUE(WritePrivateProfileString("TWO", std::nullopt, std::nullopt, file));
  EXPECT_EQ(dir.Read("a.ini"),
            "; top comment\n[One]\na=10\n; inner comment\nb=2\nnew key=x\n\n[Three]\nd=4\n");
  // Removing what is not there changes nothing and succeeds.
  EXPECT_TRUE(WritePrivateProfileString("Nope", "x", std::nullopt, file));
  EXPECT_TRUE(WritePrivateProfileString("Nope", std::nullopt, std::nullopt, dir / "none.ini"));
  EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
}

TEST(Profile, CreatesTheFileButNotItsFolder) {
  TempFolder dir;
  ASSERT_TRUE(WritePrivateProfileString("Application", "Name", "Velmar", dir / "new.vms"));
  EXPECT_EQ(dir.Read("new.vms"), "[Application]\r\nName=Velmar\r\n");
  EXPECT_FALSE(WritePrivateProfileString("Application", "Name", "Velmar", dir / "no/such/new.vms"));
}

// A name the file system holds is written, however near its 255 bytes, new or replaced, and
// ending in characters of several bytes; the write's temporary file is gone afterwards.
TEST(Profile, WritesAFileWhoseNameFillsTheFileSystemsLimit) {
  std::string multi;
  for (int i = 0; i < 83; ++i) multi += "\xe6\x9d\xb1";  // 249 bytes
  for (const std::string& name : {std::string(251, 'n') + ".vms", multi + "_a.vms"}) {
    SCOPED_TRACE(name.size());
    TempFolder dir;
    ASSERT_TRUE(WritePrivateProfileString("Application", "Name", "Velmar", dir / name));
    ASSERT_TRUE(WritePrivateProfileString("Application", "Version", "2.01", dir / name));
    EXPECT_EQ(dir.Read(name), "[Application]\r\nName=Velmar\r\nVersion=2.01\r\n");
    EXPECT_EQ(dir.Listing(), name + " ");
  }
}

TEST(Profile, RefusesWritesThatWouldBreakTheFile) {
  TempFolder dir;
  dir.Write("a.ini", "[S]\nk=v\n");
  const std::string file = dir / "a.ini";
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "two\nlines", file));
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "cr\rhere", file));
  EXPECT_FALSE(WritePrivateProfileString("S", "a=b", "v", file));
  EXPECT_FALSE(WritePrivateProfileString("S]x", "k", "v", file));
  EXPECT_FALSE(WritePrivateProfileString(std::nullopt, "k", "v", file));
  // A key whose line would read back as a section header.
  EXPECT_FALSE(WritePrivateProfileString("S", "[k]", "plain", file));
  EXPECT_FALSE(WritePrivateProfileString("S", " [k", "x]", file));
  EXPECT_EQ(dir.Read("a.ini"), "[S]\nk=v\n");
  // A "[" with no "]" on the line is an ordinary key, and a "]" after the start too.
  ASSERT_TRUE(WritePrivateProfileString("S", "[k", "x", file));
  ASSERT_TRUE(WritePrivateProfileString("S", "k]", "x]", file));
  EXPECT_EQ(GetPrivateProfileString("S", "[k", "", file), "x");
  EXPECT_EQ(GetPrivateProfileString("S", "k]", "", file), "x]");
  EXPECT_EQ(GetPrivateProfileString("S", "k", "", file), "v");
}

TEST(Profile, RefusesAReadOnlyFile) {
  TempFolder dir;
  dir.Write("a.ini", "[S]\nk=v\n");
  ::chmod((dir / "a.ini").c_str(), 0444);
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "new", dir / "a.ini"));
  EXPECT_EQ(dir.Read("a.ini"), "[S]\nk=v\n");
}

TEST(Profile, KeepsCrLfAndReadsWindows1252) {
  TempFolder dir;
  // Written by the Windows program: CR LF and 8-bit text ("µ" and "é" in Windows-1252).
  dir.Write("old.vms", "[Parameter Captions]\r\nParameter 01=Level (dB\xB5V)\r\nNote=caf\xE9 \x80\r\n");
  const std::string file = dir / "old.vms";
  EXPECT_EQ(GetPrivateProfileString("Parameter Captions", "Parameter 01", "", file),
            "Level (dB\xC2\xB5V)");
  EXPECT_EQ(GetPrivateProfileString("Parameter Captions", "Note", "", file),
            "caf\xC3\xA9 \xE2\x82\xAC");
  ASSERT_TRUE(WritePrivateProfileString("Parameter Captions", "Parameter 02", "MER", file));
  EXPECT_EQ(dir.Read("old.vms"),
            "[Parameter Captions]\r\nParameter 01=Level (dB\xB5V)\r\n"
            "Note=caf\xE9 \x80\r\nParameter 02=MER\r\n");
}

TEST(Profile, WritesTheLineEndsAndTheCodePageTheWindowsProgramReads) {
  struct Case {
    const char* name;
    std::optional<std::string> start;  // nullopt: no file yet
    const char* value;
    std::string bytes;  // the file written
  } cases[] = {
      {"new, ASCII", std::nullopt, "MER", "[S]\r\nk=MER\r\n"},
      {"new, fits Windows-1252", std::nullopt, "dB\xC2\xB5V \xE2\x82\xAC", "[S]\r\nk=dB\xB5V \x80\r\n"},
      {"new, does not fit", std::nullopt, "\xCE\xA9 \xC3\xA9", "[S]\r\nk=\xCE\xA9 \xC3\xA9\r\n"},
      // "Ã©" in Windows-1252 is C3 A9, which reads back as UTF-8 "é": kept UTF-8.
      {"new, 1252 bytes that read as UTF-8", std::nullopt, "\xC3\x83\xC2\xA9", "[S]\r\nk=\xC3\x83\xC2\xA9\r\n"},
      {"LF file keeps LF", std::string("[S]\nk=1\n"), "\xC3\xA9", "[S]\nk=\xE9\n"},
      {"UTF-8 file with a fitting text", std::string("[S]\r\nk=\xC3\xA9\r\n"), "x", "[S]\r\nk=x\r\n"},
      {"UTF-8 file gets 1252", std::string("[S]\r\nj=\xC3\xA9\r\n"), "x", "[S]\r\nj=\xE9\r\nk=x\r\n"},
      {"no line break yet", std::string("[S]"), "x", "[S]\r\nk=x\r\n"},
      {"byte-order mark stays UTF-8", std::string("\xEF\xBB\xBF[S]\nk=1\n"), "\xC3\xA9",
       "\xEF\xBB\xBF[S]\nk=\xC3\xA9\n"},
  };
  TempFolder dir;
  for (const auto& c : cases) {
    const std::string file = dir / "a.ini";
    std::filesystem::remove(file);
    if (c.start) dir.Write("a.ini", *c.start);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", c.value, file)) << c.name;
    EXPECT_EQ(dir.Read("a.ini"), c.bytes) << c.name;
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", file), c.value) << c.name;
  }
}

TEST(Profile, ListsAWholeSection) {
  TempFolder dir;
  dir.Write("a.ini", "[S]\na=1\n; comment\nb=\n\nbare\nq=\"x\"\n[T]\nc=3\n");
  EXPECT_EQ(GetPrivateProfileSection("s", dir / "a.ini"), std::string("a=1\0b=\0bare\0q=\"x\"\0", 18));
  EXPECT_EQ(GetPrivateProfileSection("missing", dir / "a.ini"), "");
  EXPECT_EQ(GetPrivateProfileSection("S", dir / "none.ini"), "");
}

TEST(Profile, SeesChangesMadeBehindItsBack) {
  TempFolder dir;
  const std::string file = dir / "a.ini";
  dir.Write("a.ini", "[S]\nk=one\n");
  EXPECT_EQ(GetPrivateProfileString("S", "k", "", file), "one");
  dir.Write("a.ini", "[S]\nk=three\n");  // another size
  EXPECT_EQ(GetPrivateProfileString("S", "k", "", file), "three");
  dir.Write("a.ini", "[S]\nk=seven\n");  // same size: the modification time tells
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
  EXPECT_EQ(GetPrivateProfileString("S", "k", "", file), "seven");
  std::filesystem::remove(file);
  EXPECT_EQ(GetPrivateProfileString("S", "k", "gone", file), "gone");
}

// A setup file of `channels` channels in the layout the plug-ins write.
std::string SetupOf(int channels) {
  std::string text = "[Frequency List]\nCount=" + std::to_string(channels) + "\n";
  for (int i = 1; i <= channels; ++i) {
    const std::string n = std::to_string(i);
    text += "Frequency   " + n + "=474.0000000\nSymbol Rate " + n + "=6.9000000\n";
  }
  return text;
}

TEST(Profile, BoundsItsCacheBySizeAsWellAsByCount) {
  TempFolder dir;
  const std::string settings = dir / "Velmar.ini";
  dir.Write("Velmar.ini", "[Hardware]\nModel=Cx\n");
  EXPECT_EQ(GetPrivateProfileString("Hardware", "Model", "", settings), "Cx");
  const size_t settingsBytes = ProfileCacheBytes(settings);
  EXPECT_GT(settingsBytes, 0u);

  // What a channel costs the cache, from a sample.
  dir.Write("sample.vms", SetupOf(20000));
  EXPECT_EQ(GetPrivateProfileString("Frequency List", "Count", "", dir / "sample.vms"), "20000");
  const double perChannel = static_cast<double>(ProfileCacheBytes(dir / "sample.vms")) / 20000;
  ASSERT_GT(perChannel, 0);
  auto channelsFor = [&](double share) { return static_cast<int>(share * kProfileCacheBytes / perChannel); };

  // A file larger than the whole budget is read, but neither kept nor let displace others.
  const std::string huge = dir / "huge.vms";
  dir.Write("huge.vms", SetupOf(channelsFor(1.2)));
  EXPECT_EQ(GetPrivateProfileString("Frequency List", "Symbol Rate 7", "", huge), "6.9000000");
  EXPECT_EQ(ProfileCacheBytes(huge), 0u);
  EXPECT_EQ(ProfileCacheBytes(settings), settingsBytes);

  // Large files that fit are kept while together they fit; the least recently used make
  // room. The settings file, read between them, stays.
  const std::string large[] = {dir / "a.vms", dir / "b.vms", dir / "c.vms"};
  for (const std::string& file : large) {
    SCOPED_TRACE(file);
    dir.Write(file.substr(file.rfind('/') + 1), SetupOf(channelsFor(0.45)));
    EXPECT_EQ(GetPrivateProfileString("Frequency List", "Frequency   3", "", file), "474.0000000");
    EXPECT_GT(ProfileCacheBytes(file), kProfileCacheBytes / 4);
    EXPECT_LE(ProfileCacheBytes(), kProfileCacheBytes);
    EXPECT_EQ(GetPrivateProfileString("Hardware", "Model", "", settings), "Cx");
    EXPECT_EQ(ProfileCacheBytes(settings), settingsBytes);
  }
  EXPECT_EQ(ProfileCacheBytes(large[0]), 0u);

  // The reckoning follows a parse that a write replaces and a file that is gone.
  const size_t others = ProfileCacheBytes() - ProfileCacheBytes(large[2]);
  EXPECT_TRUE(WritePrivateProfileString("Frequency List", "Count", "12345", large[2]));
  EXPECT_GT(ProfileCacheBytes(large[2]), 0u);
  EXPECT_EQ(ProfileCacheBytes() - ProfileCacheBytes(large[2]), others);
  const size_t before = ProfileCacheBytes();
  const size_t gone = ProfileCacheBytes(large[1]);
  ASSERT_GT(gone, 0u);
  std::filesystem::remove(large[1]);
  EXPECT_EQ(GetPrivateProfileString("Frequency List", "Count", "none", large[1]), "none");
  EXPECT_EQ(ProfileCacheBytes(), before - gone);
}

// ---- a save that does not complete leaves the old file whole ----

class ProfileFault : public ::testing::Test {
 protected:
  void SetUp() override {
    mOld = "[Frequency List]\nCount=2\n";
    for (int i = 0; i < 2000; ++i) mOld += "Frequency   " + std::to_string(i) + "=474.0000000\n";
    mDir.Write("setup.vms", mOld);
  }
  void TearDown() override { SetProfileWriteHook(nullptr); }
  TempFolder mDir;
  std::string mOld;
};

TEST_F(ProfileFault, AWriteThatFailsHalfWayLeavesTheOldFile) {
  size_t calls = 0;
  SetProfileWriteHook([&](size_t written, size_t total) {
    ++calls;
    return written < total / 2;  // the disk fills up half-way
  });
  errno = 0;
  EXPECT_FALSE(WritePrivateProfileString("Frequency List", "Count", "3", mDir / "setup.vms"));
  EXPECT_EQ(errno, ENOSPC) << "the reason a full disk gives";
  EXPECT_GE(calls, 1u);
  EXPECT_EQ(mDir.Read("setup.vms"), mOld);
  EXPECT_EQ(mDir.Listing(), "setup.vms ");  // the temporary file is gone
  SetProfileWriteHook(nullptr);
  // The parse in memory was not left ahead of the file.
  EXPECT_EQ(GetPrivateProfileString("Frequency List", "Count", "", mDir / "setup.vms"), "2");
  EXPECT_TRUE(WritePrivateProfileString("Frequency List", "Count", "3", mDir / "setup.vms"));
  EXPECT_EQ(GetPrivateProfileString("Frequency List", "Count", "", mDir / "setup.vms"), "3");
}

TEST_F(ProfileFault, AProcessKilledHalfWayLeavesTheOldFile) {
  const std::string file = mDir / "setup.vms";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SetProfileWriteHook([](size_t written, size_t total) {
      if (written >= total / 2) ::raise(SIGKILL);
      return true;
    });
    WritePrivateProfileString("Frequency List", "Count", "3", file);
    ::_exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_EQ(mDir.Read("setup.vms"), mOld);
  EXPECT_EQ(GetPrivateProfileString("Frequency List", "Count", "", file), "2");
  EXPECT_EQ(GetPrivateProfileString("Frequency List", "Frequency   1999", "", file), "474.0000000");
}

}  // namespace
}  // namespace vel
