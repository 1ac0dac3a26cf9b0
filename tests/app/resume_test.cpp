// Results-file names, the countdown text and the resume entry of an interrupted run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "app/modBackup.h"
#include "app/modResultsName.h"
#include "platform/runtime/Clock.h"
#include "platform/win/Profile.h"
#include "tests/common/TempFolder.h"

extern char** environ;

namespace vel {
namespace {

TEST(ResultsName, GeneratedNameBackupAndResumedResultsFile) {
  EXPECT_EQ(AutoResultFileTitle("VM", DateSerial(2001, 2, 1) + TimeSerial(10, 35, 0)), "VM_010201_1035.CSV");
  EXPECT_EQ(AutoResultFileTitle("Site", DateSerial(2024, 12, 31) + TimeSerial(0, 5, 59)), "Site_241231_0005.CSV");
  struct Case {
    std::string results, backup, resumed;
  };
  for (const Case& c : {Case{"/p/VM_010201_1035.CSV", "/home/BACKUP_VM_010201_1035.vms", "/home/VM_010201_1035.csv"},
                        Case{"/d/my.results.csv", "/home/BACKUP_my.vms", "/home/my.csv"},
                        Case{"noext", "/home/BACKUP_noext.vms", "/home/noext.csv"},
                        Case{"/p/VM_010201_1035_2.CSV", "/home/BACKUP_VM_010201_1035_2.vms",
                             "/home/VM_010201_1035_2.csv"}}) {
    EXPECT_EQ(BackupFilePathFor("/home", c.results), c.backup);
    EXPECT_EQ(ResultFileFromBackup("/home", c.backup), c.resumed);
  }
  EXPECT_EQ(ResultFileFromBackup("/home", "/media/usb/site.copy.vms"), "/home/site.csv")
      << "a backup under another name, opened from another folder";
}

// Whatever the prefix (as the settings file or the options hold it), the name takes it as a
// plain name part: no folder part, one "." before the extension, no control character, and
// cut between two characters where its longest name would pass 255 bytes.
TEST(ResultsName, TheGeneratedNameTakesThePrefixAsAPlainNamePartThatFits) {
  const double now = DateSerial(2001, 2, 1) + TimeSerial(10, 35, 0);
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string mixed = "A" + times("\xc3\x9c\xe6\x9d\xb1", 50);  // 101 characters, 251 bytes
  struct Case {
    std::string prefix, used;
  };
  const Case cases[] = {
      {"sub/VM", "sub_VM"},
      {"../out", "___out"},
      {"V.M", "V_M"},
      {"a\\b", "a_b"},
      {"V\tM\x7f", "V_M_"},
      {"V\xc2\x80M\xc2\x85\xc2\x9f", "V_M__"},  // C1 characters, each one "_"
      {"VM", "VM"},
      {"Site 2-\xc3\xa9\xc2\xa0", "Site 2-\xc3\xa9\xc2\xa0"},
      {std::string(230, 'P'), std::string(230, 'P')},
      {std::string(236, 'P'), std::string(230, 'P')},
      {mixed, mixed.substr(0, 228)},                                    // not inside the "東" at 228
      {times("\xf0\x9f\x93\xa1", 60), times("\xf0\x9f\x93\xa1", 57)},  // four-byte characters
      {"PPP" + times("\xf0\x9f\x93\xa1", 60), "PPP" + times("\xf0\x9f\x93\xa1", 56)},  // cut on a fourth byte
      {std::string(229, 'P') + "\xc3\xa9", std::string(229, 'P')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.prefix));
    EXPECT_EQ(AutoResultFileTitle(c.prefix, now), c.used + "_010201_1035.CSV");
    EXPECT_EQ(AutoResultFileTitle(c.prefix, now, 9), c.used + "_010201_1035_9.CSV");
    for (const int number : {1, 9, 10, 123}) {
      const std::string backup = BackupFilePathFor("", AutoResultFileTitle(c.prefix, now, number));
      EXPECT_LE(backup.size() - 1, 255u) << number;
    }
  }
  EXPECT_EQ(AutoResultFileTitle(std::string(236, 'P'), now, 10), std::string(229, 'P') + "_010201_1035_10.CSV")
      << "a byte more for the number's second digit";
}

TEST(ResultsName, TheAutomaticNameIsTheFirstThatNoEntryOfTheFolderHolds) {
  const double now = DateSerial(2001, 2, 1) + TimeSerial(10, 35, 0);
  struct Case {
    std::vector<std::string> files, folders;
    std::string name;
  };
  const Case cases[] = {
      {{}, {}, "VM_010201_1035.CSV"},
      {{"VM_010201_1034.CSV", "VM_010201_1035.CSV.bak", "BACKUP_VM_010201_1035.vms"}, {}, "VM_010201_1035.CSV"},
      {{"VM_010201_1035.CSV"}, {}, "VM_010201_1035_2.CSV"},
      {{"vm_010201_1035.csv"}, {}, "VM_010201_1035_2.CSV"},
      {{}, {"VM_010201_1035.CSV"}, "VM_010201_1035_2.CSV"},
      {{"VM_010201_1035.CSV", "VM_010201_1035_2.csv", "VM_010201_1035_3.CSV"}, {}, "VM_010201_1035_4.CSV"},
      {{"VM_010201_1035_2.CSV"}, {}, "VM_010201_1035.CSV"},
      {{"VM_010201_1035.CSV", "VM_010201_1035_3.CSV"}, {}, "VM_010201_1035_2.CSV"},
  };
  for (const Case& c : cases) {
    test::TempFolder dir;
    for (const auto& name : c.files) dir.Write(name, "\"header\"\r\n");
    for (const auto& name : c.folders) std::filesystem::create_directory(dir / name);
    EXPECT_EQ(FreeAutoResultFileTitle(dir.Path(), "VM", now), c.name) << ::testing::PrintToString(c.files);
  }
  test::TempFolder dir;
  for (int n = 1; n <= 11; ++n) dir.Write(AutoResultFileTitle("Site", now, n), "");
  EXPECT_EQ(FreeAutoResultFileTitle(dir.Path(), "Site", now), "Site_010201_1035_12.CSV");
  EXPECT_EQ(FreeAutoResultFileTitle(dir / "missing", "VM", now), "VM_010201_1035.CSV");
}

TEST(ResultsName, AResumedRunFindsTheResultsFileWhateverTheCaseOfItsName) {
  struct Case {
    std::vector<std::string> present;
    std::string found;
  };
  const Case cases[] = {
      {{}, "VM_010201_1035.csv"},
      {{"VM_010201_1035.CSV"}, "VM_010201_1035.CSV"},
      {{"vm_010201_1035.Csv", "other.csv"}, "vm_010201_1035.Csv"},
      {{"VM_010201_1035.csv", "VM_010201_1035.CSV"}, "VM_010201_1035.CSV"},
  };
  for (const Case& c : cases) {
    test::TempFolder dir;
    for (const auto& name : c.present) dir.Write(name, "\"header\"\r\n");
    std::filesystem::create_directory(dir / "VM_010201_1035.cSv");  // a folder is no results file
    EXPECT_EQ(ExistingResultFile(dir / "VM_010201_1035.csv"), dir / c.found);
  }
  // The backup of a second file of the minute leads back to that file, not to the first.
  test::TempFolder dir;
  dir.Write("VM_010201_1035.CSV", "");
  dir.Write("VM_010201_1035_2.CSV", "");
  const std::string second = dir / "VM_010201_1035_2.CSV";
  EXPECT_EQ(ExistingResultFile(ResultFileFromBackup(dir.Path(), BackupFilePathFor(dir.Path(), second))), second);
}

TEST(ResultsName, CountdownTextLeavesOutLeadingZeroParts) {
  auto days = [](double d, int h, int m, double s) { return d + (h * 3600 + m * 60 + s) / 86400.0; };
  EXPECT_EQ(CountdownText(days(0, 0, 0, 25)), "25 seconds");
  EXPECT_EQ(CountdownText(days(0, 0, 0, 1)), "1 second");
  EXPECT_EQ(CountdownText(days(0, 0, 0, 0)), "0 seconds");
  EXPECT_EQ(CountdownText(days(0, 0, 1, 0.4)), "1 minute, 0 seconds");
  EXPECT_EQ(CountdownText(days(0, 2, 0, 0)), "2 hours, 0 minutes, 0 seconds");
  EXPECT_EQ(CountdownText(days(1, 0, 5, 1)), "1 day, 0 hours, 5 minutes, 1 second");
  EXPECT_EQ(CountdownText(-0.5), "0 seconds");
}

class ResumeEntry : public ::testing::Test {
 protected:
  ResumeEntry() {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) mOld = old;
    ::setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
  }
  ~ResumeEntry() override {
    if (mOld.empty()) ::unsetenv("XDG_CONFIG_HOME"); else ::setenv("XDG_CONFIG_HOME", mOld.c_str(), 1);
  }
  test::TempFolder dir;

 private:
  std::string mOld;
};

// The file name of the entry of `folder` in the autostart folder.
std::string EntryName(const std::string& folder) { return std::filesystem::path(ResumeEntryPath(folder)).filename(); }

// The names in the autostart folder, sorted.
std::vector<std::string> AutostartNames(const test::TempFolder& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir / "cfg/autostart", ec))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ResumeEntry, WrittenReadAndRemovedInTheAutostartFolder) {
  // The digits: the start of `printf %s '/nonexistent/velmar lab' | sha256sum`.
  const std::string folder = "/nonexistent/velmar lab", backup = folder + "/BACKUP_VM_010201_1035.vms";
  EXPECT_EQ(ResumeEntryPath(folder), dir / "cfg/autostart/velmar-resume-b783292b9094d899f1e704d86208da69.desktop");
  EXPECT_EQ(ReadResumeBackupPath(folder), "");
  ASSERT_TRUE(WriteResumeEntry(folder, "/opt/velmar/velmar", backup));
  EXPECT_EQ(dir.Read("cfg/autostart/" + EntryName(folder)),
            "[Desktop Entry]\nType=Application\nName=Resume Velmar\n"
            "Exec=env \"VELMAR_HOME=/nonexistent/velmar lab\" "
            "/bin/sh -c \"exec \\\\\"\\\\$0\\\\\" \\\\\"\\\\$@\\\\\"\" "
            "\"/opt/velmar/velmar\" \"/nonexistent/velmar lab/BACKUP_VM_010201_1035.vms\"\n");
  EXPECT_EQ(ReadResumeBackupPath(folder), backup);
  DeleteResumeEntryOfRun(folder, folder + "/BACKUP_VM_010201_1040.vms");
  EXPECT_EQ(ReadResumeBackupPath(folder), backup) << "an entry of another run stays";
  DeleteResumeEntryOfRun(folder, backup);
  EXPECT_FALSE(std::filesystem::exists(ResumeEntryPath(folder)));
  DeleteResumeEntryOfRun(folder, backup);  // a missing entry is no error
  dir.Write("cfg/autostart/" + EntryName(folder), "");
  DeleteResumeEntryOfRun(folder, backup + ".other");
  EXPECT_FALSE(std::filesystem::exists(ResumeEntryPath(folder))) << "an empty entry names no backup";
}

// Each program folder has an entry of its own, however its path is spelt, with a name of
// the autostart folder's kind whatever the path holds; a run's end removes only its own.
TEST_F(ResumeEntry, EachProgramFolderHasAnEntryOfItsOwn) {
  namespace fs = std::filesystem;
  fs::create_directories(dir / "lab");
  fs::create_directories(dir / "sub");
  fs::create_directory_symlink(dir / "lab", dir / "link");
  const std::string lab = ResumeEntryPath(dir / "lab");
  for (const std::string& spelling : {dir / "lab/", dir / "lab/.//", dir / "sub/../lab", dir / "link",
                                      dir / "link/../lab", dir / "gone/../lab"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(ResumeEntryPath(spelling), lab);
  }
  const fs::path working = fs::current_path();
  fs::current_path(dir.Path());
  EXPECT_EQ(ResumeEntryPath("lab"), lab) << "a relative program folder";
  fs::current_path(working);
  EXPECT_EQ(ResumeEntryPath("/srv/gone/../lab"), ResumeEntryPath("/srv/lab")) << "a folder that is not there";

  // Other folders, among them paths of every kind: blanks, UTF-8, Latin-1, control
  // characters, a path of 4000 bytes.
  std::string deep;
  while (deep.size() < 4000) deep += "/" + std::string(200, 'd');
  const std::vector<std::string> others = {
      dir / "Lab", dir / "lab2", dir / "lab/sub", dir.Path(), "/", "/srv/my lab \"2\" $HOME %f",
      "/srv/Mesures \xC3\xA9t\xC3\xA9", "/srv/caf\xE9", "/srv/a\nExec=x\r\t\x7f", deep,
  };
  std::set<std::string> names = {EntryName(dir / "lab")};
  for (const std::string& folder : others) {
    SCOPED_TRACE(folder.substr(0, 80));
    const std::string name = EntryName(folder);
    EXPECT_EQ(fs::path(ResumeEntryPath(folder)).parent_path(), dir / "cfg/autostart");
    EXPECT_TRUE(std::regex_match(name, std::regex("velmar-resume-[0-9a-f]{32}\\.desktop"))) << name;
    EXPECT_TRUE(names.insert(name).second) << "a name of another folder";
  }

  // Two programs' runs at once: two entries, each naming its own backup, written each
  // through a temporary file of its own; the end of one run leaves the other's entry.
  const std::string other = dir / "other lab";
  const std::string labBackup = dir / "lab/BACKUP_VM_010201_1035.vms";
  const std::string otherBackup = other + "/BACKUP_VM_010201_1035.vms";
  ASSERT_TRUE(WriteResumeEntry(dir / "lab", "/opt/velmar/velmar", labBackup));
  std::vector<std::string> whileWritten;
  SetProfileWriteHook([&](size_t, size_t) {
    whileWritten = AutostartNames(dir);
    return true;
  });
  const bool written = WriteResumeEntry(other, "/opt/velmar/velmar", otherBackup);
  SetProfileWriteHook(nullptr);
  ASSERT_TRUE(written);
  ASSERT_EQ(whileWritten.size(), 2u);
  EXPECT_EQ(whileWritten[0].rfind("." + EntryName(other) + ".tmp", 0), 0u) << whileWritten[0];
  EXPECT_EQ(whileWritten[1], EntryName(dir / "lab"));
  EXPECT_EQ(AutostartNames(dir).size(), 2u);
  EXPECT_EQ(ReadResumeBackupPath(dir / "lab"), labBackup);
  EXPECT_EQ(ReadResumeBackupPath(other), otherBackup);
  DeleteResumeEntryOfRun(dir / "lab", otherBackup);
  EXPECT_EQ(AutostartNames(dir).size(), 2u) << "the other folder's backup is no run of this folder";
  DeleteResumeEntryOfRun(dir / "lab", labBackup);
  EXPECT_EQ(AutostartNames(dir), std::vector<std::string>{EntryName(other)});
  EXPECT_EQ(ReadResumeBackupPath(other), otherBackup);
}

// The one entry of earlier versions, "velmar-resume.desktop", is never read for a folder's
// run, but goes at the end of the run whose backup it names, as the folder's entry does: a
// run of an earlier version resumed by this one ends with it.
TEST_F(ResumeEntry, TheEntryOfEarlierVersionsGoesWithTheRunItNames) {
  const std::string folder = "/srv/lab", backup = "/srv/lab/BACKUP_VM_010201_1035.vms";
  const std::string shared = "cfg/autostart/velmar-resume.desktop";
  const std::string earlier =
      "[Desktop Entry]\nType=Application\nName=Resume Velmar\n"
      "Exec=env \"VELMAR_HOME=/srv/lab\" \"/opt/velmar/velmar\" \"/srv/lab/BACKUP_VM_010201_1035.vms\"\n";
  std::filesystem::create_directories(dir / "cfg/autostart");
  dir.Write(shared, earlier);
  EXPECT_EQ(ReadResumeBackupPath(folder), "");
  DeleteResumeEntryOfRun(folder, "/srv/lab/BACKUP_VM_010201_1040.vms");
  EXPECT_EQ(dir.Read(shared), earlier) << "the entry of another run stays";
  DeleteResumeEntryOfRun(folder, backup);
  EXPECT_FALSE(std::filesystem::exists(dir / shared));
  dir.Write(shared, "");
  DeleteResumeEntryOfRun(folder, backup);
  EXPECT_FALSE(std::filesystem::exists(dir / shared)) << "an empty entry names no backup";
}

// The argument vector a desktop launcher makes of an entry's Exec value: the value's own
// escapes first (\s, \n, \t, \r, \\), then the words, a double-quoted one with its
// backslash escapes of '"', '`', '$' and '\', and "%%" as "%" (the entry has no other field
// code: one fails the test).
std::vector<std::string> LauncherArguments(const std::string& value) {
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char n = value[++i];
      text += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
    } else {
      text += value[i];
    }
  }
  std::vector<std::string> args;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    std::string arg;
    const bool quoted = text[i] == '"';
    if (quoted) ++i;
    while (i < text.size() && (quoted ? text[i] != '"' : text[i] != ' ')) {
      if (quoted && text[i] == '\\' && i + 1 < text.size() &&
          std::string("\"`$\\").find(text[i + 1]) != std::string::npos)
        ++i;
      else if (!quoted && std::string("\"'\\$`").find(text[i]) != std::string::npos)
        ADD_FAILURE() << "a reserved character outside quotes in " << value;
      if (text[i] == '%') {
        if (i + 1 >= text.size() || text[i + 1] != '%') ADD_FAILURE() << "a field code in " << value;
        ++i;
      }
      arg += text[i++];
    }
    if (quoted && i >= text.size()) ADD_FAILURE() << "an unclosed quote in " << value;
    ++i;
    args.push_back(arg);
  }
  return args;
}

// What the entry starts, started as a launcher starts it: its Exec value split into
// arguments and run with the program's search path; what the started program printed.
std::string LaunchEntry(const test::TempFolder& dir, const std::string& folder) {
  std::string value;
  std::istringstream entry(dir.Read("cfg/autostart/" + EntryName(folder)));
  for (std::string line; std::getline(entry, line);)
    if (line.rfind("Exec=", 0) == 0) value = line.substr(5);
  std::vector<std::string> args = LauncherArguments(value);
  if (args.empty()) return "no Exec value";
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = dir / "printed";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return "not started";
  int status = 0;
  ::waitpid(pid, &status, 0);
  return dir.Read("printed") + "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// The login starts this program with this folder and this backup, whatever the paths hold:
// a stand-in at the program's path prints the program folder it was given, its own path
// and its arguments.
TEST_F(ResumeEntry, TheLoginStartsTheProgramWithItsFolderAndBackupWhateverThePathsHold) {
  const char* parts[] = {
      "x=y",                         // env would take the program for an assignment
      "VELMAR_HOME=elsewhere",
      "my lab \"2\" 'three'",
      "$HOME `id` $(id) ${PATH}",
      "%f %% %",
      "back\\slash \\\\ \\s \\n \\\"",
      "Mesures \xC3\xA9t\xC3\xA9 \xE6\xB8\xAC\xE5\xAE\x9A",  // non-ASCII UTF-8
      ";|&<>*?#~()[]{}! -c",
  };
  for (const char* part : parts) {
    SCOPED_TRACE(part);
    const std::string folder = dir / part;
    const std::string program = folder + "/velmar " + part;
    const std::string backup = folder + "/BACKUP_" + part + ".vms";
    std::filesystem::create_directories(folder);
    dir.Write(std::string(part) + "/velmar " + part,
              "#!/bin/sh\nprintf '%s\\n' \"$VELMAR_HOME\" \"$0\" \"$#\" \"$@\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    std::string reason = "not said";
    ASSERT_TRUE(WriteResumeEntry(folder, program, backup, &reason));
    EXPECT_EQ(reason, "");
    // The folder as the entry names it, resolved (the temporary folder may be reached through a link).
    const std::string resolved = std::filesystem::canonical(folder);
    const std::string resolvedBackup = resolved + "/BACKUP_" + part + ".vms";
    EXPECT_EQ(LaunchEntry(dir, folder), resolved + "\n" + program + "\n1\n" + resolvedBackup + "\nexit 0");
    EXPECT_EQ(ReadResumeBackupPath(folder), resolvedBackup) << "read back as one argument";
  }
}

// The entry names the program folder and the backup resolved, as its own name does: a run
// whose folder was reached through a link (or spelt relative to where it started) resumes
// at the login even when the link has gone by then.
TEST_F(ResumeEntry, TheEntryNamesTheFolderAndBackupResolvedSoThatAGoneLinkStillResumes) {
  namespace fs = std::filesystem;
  fs::create_directories(dir / "lab");
  fs::create_directories(dir / "sub");
  dir.Write("lab/BACKUP_VM_010201_1035.vms", "[Application]\n");
  const std::string lab = fs::canonical(dir / "lab");
  const std::string program = dir / "velmar";
  // The stand-in resumes only when the folder and the backup are there.
  dir.Write("velmar", "#!/bin/sh\n[ -d \"$VELMAR_HOME\" ] && [ -f \"$1\" ] && printf '%s\\n' \"$VELMAR_HOME\" \"$1\"\n");
  fs::permissions(program, fs::perms::owner_all);
  const fs::path working = fs::current_path();
  for (const std::string& spelling : {dir / "link", dir / "sub/../link/", std::string("./sub/../link")}) {
    SCOPED_TRACE(spelling);
    fs::create_directory_symlink(dir / "lab", dir / "link");
    fs::current_path(dir.Path());
    const bool written = WriteResumeEntry(spelling, program, spelling + "/BACKUP_VM_010201_1035.vms");
    fs::current_path(working);
    ASSERT_TRUE(written);
    fs::remove(dir / "link");
    EXPECT_EQ(LaunchEntry(dir, lab), lab + "\n" + lab + "/BACKUP_VM_010201_1035.vms\nexit 0");
    EXPECT_EQ(ReadResumeBackupPath(lab), lab + "/BACKUP_VM_010201_1035.vms");
  }
}

// A path that no entry can hold is refused, with the reason, and the entry there stays.
TEST_F(ResumeEntry, APathNoEntryCanHoldIsRefused) {
  const std::string folder = "/srv/lab", program = "/opt/velmar/velmar", backup = "/srv/lab/BACKUP_a.vms";
  ASSERT_TRUE(WriteResumeEntry(folder, program, backup));
  const std::string before = dir.Read("cfg/autostart/" + EntryName(folder));
  struct Case {
    std::string folder, program, backup, reason;
  };
  const Case cases[] = {
      {folder, program, "/tmp/a\nExec=/bin/sh", "the backup path holds a control character"},
      {"/srv/a\rb", program, backup, "the program folder holds a control character"},
      {"/srv/a\x7f", program, backup, "the program folder holds a control character"},
      {folder, "/opt/vel\tmar", backup, "the program path holds a control character"},
      {folder, "/opt/caf\xE9/velmar", backup, "the program path is not valid UTF-8"},  // Latin-1
      {folder, program, "/srv/\xC3/BACKUP_a.vms", "the backup path is not valid UTF-8"},
      {"/srv/\xED\xA0\x80", program, backup, "the program folder is not valid UTF-8"},  // a surrogate
      {folder, "", backup, "the program path is not known"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(ResumeExecLine(c.folder, c.program, c.backup), "");
    std::string reason;
    EXPECT_FALSE(WriteResumeEntry(c.folder, c.program, c.backup, &reason));
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(dir.Read("cfg/autostart/" + EntryName(folder)), before) << "the entry is left as it was";
    EXPECT_EQ(AutostartNames(dir), std::vector<std::string>{EntryName(folder)}) << "and no other written";
  }
}

// A write that fails leaves the entry as it was (or none), never an empty or a partial
// one, and no temporary file in the autostart folder, and says why.
TEST_F(ResumeEntry, AWriteThatFailsLeavesTheEntryAsItWas) {
  namespace fs = std::filesystem;
  const std::string entry = "cfg/autostart/" + EntryName("/srv/lab");
  const std::string backup = dir / "a rather long folder name for the backup/BACKUP_VM_010201_1040.vms";
  struct Case {
    const char* what;
    std::function<void()> make, undo;
    std::string reason;
    bool hasEntry;  // whether an earlier entry can be there
  };
  const auto limit = [](rlim_t bytes) {
    rlimit r{};
    ::getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &r);
  };
  rlimit fileSize{};
  ::getrlimit(RLIMIT_FSIZE, &fileSize);
  const Case cases[] = {
      {"a full disk", [] { SetProfileWriteHook([](size_t, size_t) { return false; }); },
       [] { SetProfileWriteHook(nullptr); }, std::strerror(ENOSPC), true},
      // The kernel ends the write after 40 bytes, as a quota would.
      {"a write cut short", [&] { limit(40); }, [&] { limit(fileSize.rlim_cur); }, std::strerror(EFBIG), true},
      {"the configuration folder is a file",
       [&] {
         fs::remove_all(dir / "cfg");
         dir.Write("cfg", "not a folder\n");
       },
       [&] { fs::remove(dir / "cfg"); }, std::strerror(ENOTDIR), false},
  };
  const auto oldXfsz = std::signal(SIGXFSZ, SIG_IGN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteResumeEntry("/srv/lab", "/opt/velmar/velmar", "/srv/lab/BACKUP_VM_010201_1035.vms"));
    const std::string before = dir.Read(entry);
    std::string reason;
    c.make();
    const bool written = WriteResumeEntry("/srv/lab", "/opt/velmar/velmar", backup, &reason);
    c.undo();
    EXPECT_FALSE(written);
    EXPECT_EQ(reason, c.reason);
    if (c.hasEntry) {
      EXPECT_EQ(dir.Read(entry), before) << "the earlier entry, whole";
      EXPECT_EQ(AutostartNames(dir), std::vector<std::string>{EntryName("/srv/lab")}) << "no temporary file is left";
      EXPECT_EQ(ReadResumeBackupPath("/srv/lab"), "/srv/lab/BACKUP_VM_010201_1035.vms");
    }
  }
  std::signal(SIGXFSZ, oldXfsz);
  EXPECT_TRUE(WriteResumeEntry("/srv/lab", "/opt/velmar/velmar", backup)) << "the next write is whole again";
  EXPECT_EQ(ReadResumeBackupPath("/srv/lab"), backup);
}

// What the entry's command line says, read as the session reads it: the backup is the last
// argument of the shell's form and of the earlier versions' two forms (the program folder,
// the program and the backup after env; the program and the backup); any other command
// line names no backup.
TEST_F(ResumeEntry, TheBackupIsReadFromEitherFormOfTheCommandLine) {
  struct Case {
    const char* exec;
    std::string backup;
  };
  const Case cases[] = {
      {R"(env "VELMAR_HOME=/srv/x=y" /bin/sh -c "exec \\"\\$0\\" \\"\\$@\\"" )"
       R"("/opt/x=y/velmar" "/srv/x=y/BACKUP_a.vms")",
       "/srv/x=y/BACKUP_a.vms"},
      {R"(env "VELMAR_HOME=/srv/lab" /bin/sh -c "exec \\"\\$0\\"" "/opt/velmar/velmar" "/srv/lab/BACKUP_a.vms")", ""},
      {R"(env "VELMAR_HOME=/srv/lab" /bin/bash -c "exec \\"\\$0\\" \\"\\$@\\"" )"
       R"("/opt/velmar/velmar" "/srv/lab/BACKUP_a.vms")",
       ""},
      {R"(env "VELMAR_HOME=/srv/lab" "/opt/velmar/velmar" "/srv/lab/BACKUP_a.vms")", "/srv/lab/BACKUP_a.vms"},
      {R"("/opt/velmar/velmar" "/opt/velmar/BACKUP_a.vms")", "/opt/velmar/BACKUP_a.vms"},
      {"  env  \"VELMAR_HOME=/srv/my lab\"\t\"/opt/velmar/velmar\"   \"/srv/my lab/BACKUP_a.vms\"  ",
       "/srv/my lab/BACKUP_a.vms"},
      {R"(/opt/velmar/velmar /opt/velmar/BACKUP_a.vms)", "/opt/velmar/BACKUP_a.vms"},
      {R"(env "VELMAR_HOME=/srv/lab" "/opt/velmar/velmar")", ""},
      {R"(env "OTHER=/srv/lab" "/opt/velmar/velmar" "/srv/lab/BACKUP_a.vms")", ""},
      {R"(nice "VELMAR_HOME=/srv/lab" "/opt/velmar/velmar" "/srv/lab/BACKUP_a.vms")", ""},
      {R"("/opt/velmar/velmar" "/opt/velmar/BACKUP_a.vms)", ""},
      {R"("/opt/velmar/velmar")", ""},
  };
  std::filesystem::create_directories(dir / "cfg/autostart");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exec);
    dir.Write("cfg/autostart/" + EntryName("/srv/lab"),
              std::string("[Desktop Entry]\r\nType=Application\r\nExec=") + c.exec + "\r\n");
    EXPECT_EQ(ReadResumeBackupPath("/srv/lab"), c.backup);
  }
}

// The end of a run removes the entry that names its backup, which it does when both paths
// reach one file: while both exist, the file on disk decides (a hard link is the same file
// under another name, a copy is not); once one is gone, the paths decide, made absolute with
// "." and ".." resolved.
TEST_F(ResumeEntry, NamesTheBackupWhenBothPathsReachOneFile) {
  namespace fs = std::filesystem;
  const std::string backup = dir / "BACKUP_VM_010201_1035.vms";
  struct Case {
    const char* what;
    std::string entry, asked;
    bool names;
  };
  const Case cases[] = {
      {"the same path", backup, backup, true},
      {"a hard link to it", dir / "hard.vms", backup, true},
      {"asked by a hard link", backup, dir / "hard.vms", true},
      {"a symbolic link to it", dir / "soft.vms", backup, true},
      {"a copy of it", dir / "copy.vms", backup, false},
      {"another spelling of a backup that is gone", dir / "sub/.././BACKUP_VM_010201_1040.vms",
       dir / "BACKUP_VM_010201_1040.vms", true},
      {"asked by another spelling, the backup gone", dir / "BACKUP_VM_010201_1040.vms",
       dir / "sub/../BACKUP_VM_010201_1040.vms", true},
      {"another backup that is gone", dir / "BACKUP_VM_010201_1045.vms", dir / "BACKUP_VM_010201_1040.vms", false},
      {"a gone backup against one that is there", dir / "BACKUP_VM_010201_1040.vms", backup, false},
  };
  dir.Write("BACKUP_VM_010201_1035.vms", "[Application]\n");
  dir.Write("copy.vms", "[Application]\n");
  fs::create_directory(dir / "sub");
  fs::create_hard_link(backup, dir / "hard.vms");
  fs::create_symlink(backup, dir / "soft.vms");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteResumeEntry("/opt/velmar", "/opt/velmar/velmar", c.entry));
    DeleteResumeEntryOfRun("/opt/velmar", c.asked);
    EXPECT_EQ(std::filesystem::exists(ResumeEntryPath("/opt/velmar")), !c.names);
  }
}

}  // namespace
}  // namespace vel
