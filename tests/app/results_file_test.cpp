// The results files that automatic naming gives, written by the family Ax plug-in against
// the simulated receiver: snapshots and runs of the same minute each keep their own file in
// the program folder, whatever the prefix, and a resumed run writes to the file its backup
// names.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/RemoteControl.h"
#include "app/frmMain.h"
#include "app/modBackup.h"
#include "platform/com/ProgramFolder.h"
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"
#include "platform/win/Profile.h"
#include "sim/Receiver.h"
#include "sim/Server.h"
#include "tests/app/AppFixture.h"
#include "tests/app/RunFaultTexts.h"
#include "tests/app/ScopedEnv.h"
#include "tests/common/FileSizeLimit.h"

namespace vel {
namespace {

// What the Ax receiver answers for its level, and so what its results file holds.
constexpr const char* kLevelQuery = "READ:QAM:RF:LEVEL?";

class AutoNamedResults : public test::AppFixture {
 protected:
  AutoNamedResults() : clock(DateSerial(2001, 2, 1) + TimeSerial(18, 52, 1)) {
    // The receiver's statistics count on the test's clock, as its own clock runs on during
    // the program's waits.
    rx.setClock([] { return GetClock().Monotonic(); });
  }
  ~AutoNamedResults() override {
    if (window) setMainWindow(nullptr);
    server.Stop();
  }

  // The Ax demo in the program folder, opened by a window whose receiver is the simulator;
  // false when the plug-in is not found.
  bool Open() {
    if (!test::PluginsBuilt({"Ax"})) return false;
    const uint16_t port = server.ListenTcp();
    server.Start();
    WriteSettingsAndDemo("Ax", 4, port, "demo_ax.vms",
                         "[Save]\nAuto Name=-1\nPrefix=VM\n[Measurement Loop]\nPeriod=1\nUnit (s,m,h,d)=h\n");
    window = std::make_unique<frmMain>();
    setMainWindow(window.get());
    window->Form_Load(home / "demo_ax.vms");
    return window->HasProcessObjects();
  }

  std::string Read(const std::string& name) { return std::filesystem::exists(home / name) ? home.Read(name) : ""; }
  // The level line of a results file written with the frequency axis as X.
  static std::string LevelLine(const std::string& text) {
    const size_t at = text.find("\"RF Level (");
    return at == std::string::npos ? "" : text.substr(at, text.find_first_of("\r\n", at) - at);
  }
  // The level line's cells for `channels` channels that read `value`.
  static std::string Cells(const std::string& value, int channels) {
    std::string line;
    for (int i = 0; i < channels; ++i) line += ",\"\",\"" + value + "\",\"\"";
    return line + ",";
  }
  // Runs `start` (Run, or the activation that resumes a run) into its first period wait,
  // calls `atWait` there and stops the run at once.
  void UntilThePeriodWait(const std::function<void()>& start, const std::function<void()>& atWait = {}) {
    bool stopped = false;
    SetPumpEvents([&] {
      if (stopped || window->StatusPanel(1).rfind("Next measurement in ", 0) != 0) return;
      stopped = true;
      if (atWait) atWait();
      window->setStopping(frmMain::StopMode::Immediate);
      runState.Stop();
    });
    start();
    SetPumpEvents({});
    EXPECT_TRUE(stopped) << window->StatusPanel(1);
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
  // The program started again on `file`, as after a restart of the computer, with the
  // results prefix `prefix` in its settings file when one is given.
  void Restart(const std::string& file, const std::string& prefix = "") {
    setMainWindow(nullptr);
    window.reset();
    if (!prefix.empty()) {
      std::string ini = Read("Velmar.ini");
      const size_t at = ini.find("\nPrefix=");
      const size_t end = at == std::string::npos ? at : ini.find_first_of("\r\n", at + 1);
      if (at != std::string::npos) ini.replace(at + 8, end - at - 8, prefix);
      home.Write("Velmar.ini", ini);
    }
    window = std::make_unique<frmMain>();
    setMainWindow(window.get());
    window->Form_Load(file);
  }
  // Runs into the first period wait and stops there; what the run keeps for a restart, the
  // backup named by the resume entry, is in `backup` afterwards (path and contents).
  void RunUntilThePeriodWait(std::string& backupPath, std::string& backup) {
    UntilThePeriodWait([&] { window->Run(); }, [&] {
      backupPath = ReadResumeBackupPath(home.Path());
      if (std::filesystem::exists(backupPath)) backup = Read(std::filesystem::path(backupPath).filename());
    });
  }

  // A run of the demo from 18:52:01 in a program folder holding the demo alone, stopped in
  // its first period wait, the receiver's level reading 11.7; the resume entry and the
  // backup as the run left them (`entry`, `backup`: path and contents).
  void InterruptedRun(std::string& entry, std::string& backup) {
    namespace fs = std::filesystem;
    for (const auto& file : fs::directory_iterator(home.Path()))
      if (rt::UCase(file.path().extension().string()) == ".CSV" || file.path().extension() == ".vms")
        fs::remove(file.path());
    fs::copy_file(test::DemoFile("demo_ax.vms"), home / "demo_ax.vms");
    clock->SetNow(DateSerial(2001, 2, 1) + TimeSerial(18, 52, 1));
    Restart(home / "demo_ax.vms");
    ASSERT_TRUE(window->HasProcessObjects());
    rx.OverrideReply(kLevelQuery, "11.7 (dBmV)");
    RunUntilThePeriodWait(entry, backup);
    ASSERT_FALSE(backup.empty());
  }

  // Opens the run backup `backup` in the window and resumes its run into its first period
  // wait, the receiver's level reading 22.3: the results file `name` in the program folder
  // then holds `before` and, after it, that pass without a second header.
  void ResumeInto(const std::string& backup, const std::string& name, const std::string& before) {
    ASSERT_TRUE(window->OpenSetup(backup));
    ASSERT_TRUE(window->IsBackup());
    rx.OverrideReply(kLevelQuery, "22.3 (dBmV)");
    UntilThePeriodWait([&] { window->Form_Activate(); });
    EXPECT_EQ(window->ResultFileName(), home / name);
    const std::string resumed = Read(name);
    EXPECT_EQ(resumed.substr(0, before.size()), before) << "appended to";
    EXPECT_EQ(Count(resumed, "22.3"), 4u) << resumed;
    EXPECT_EQ(Count(resumed, "\"Input Route\""), 1u) << "no second header";
  }

  // Whether the receiver is back in local: the driver's last line may still be on its way
  // to the simulator's thread when the scan has ended, so this waits for the link's end.
  bool BackToLocal() { return server.AllDisconnected(std::chrono::seconds(10)) && rx.Query("SIM:REMOTE?") == "0"; }

  test::ScopedEnv config{"XDG_CONFIG_HOME", home / "config"};  // where the resume entry goes
  ScopedVirtualClock clock;
  sim::Receiver rx{"Ax"};
  sim::Server server{rx};
  std::unique_ptr<frmMain> window;
  IPaceletState runState;  // the program's, shared
};

TEST_F(AutoNamedResults, TwoSnapshotsInOneMinuteLeaveTwoFilesEachWithItsOwnReadings) {
  SKIP_UNLESS_PLUGINS_FOUND("Ax");
  ASSERT_TRUE(Open());
  frmMain& w = *window;
  rx.OverrideReply(kLevelQuery, "11.7 (dBmV)");
  w.Snapshot();
  ASSERT_EQ(w.StatusPanel(1), "Measurement complete") << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_EQ(w.ResultFileTitle(), "VM_010201_1852.CSV");
  // The second starts 18 seconds after the first, whatever the first's waits took.
  clock->SetNow(DateSerial(2001, 2, 1) + TimeSerial(18, 52, 19));
  rx.OverrideReply(kLevelQuery, "22.3 (dBmV)");
  w.Snapshot();
  ASSERT_EQ(w.StatusPanel(1), "Measurement complete");
  EXPECT_EQ(w.ResultFileTitle(), "VM_010201_1852_2.CSV");
  EXPECT_EQ(w.ResultFileName(), home / "VM_010201_1852_2.CSV");
  EXPECT_TRUE(boxes.empty()) << "no question";

  const std::string first = Read("VM_010201_1852.CSV");
  const std::string second = Read("VM_010201_1852_2.CSV");
  EXPECT_EQ(LevelLine(first), "\"RF Level (dBmV)\"" + Cells("11.7", 4)) << first;
  EXPECT_EQ(LevelLine(second), "\"RF Level (dBmV)\"" + Cells("22.3", 4)) << second;
}

TEST_F(AutoNamedResults, ARunWhoseMinuteIsTakenBacksUpAndResumesUnderTheNameItWasGiven) {
  SKIP_UNLESS_PLUGINS_FOUND("Ax");
  ASSERT_TRUE(Open());
  // A results file of the minute from another day's program, its name in other letters.
  home.Write("vm_010201_1852.csv", "\"earlier\"\r\n");
  rx.OverrideReply(kLevelQuery, "11.7 (dBmV)");
  // What the run keeps for a restart, taken in its first period wait.
  std::string resumeEntry, backup;
  RunUntilThePeriodWait(resumeEntry, backup);
  EXPECT_EQ(window->ResultFileTitle(), "VM_010201_1852_2.CSV");
  EXPECT_EQ(resumeEntry, home / "BACKUP_VM_010201_1852_2.vms");
  ASSERT_FALSE(backup.empty());
  EXPECT_EQ(Read("vm_010201_1852.csv"), "\"earlier\"\r\n");
  const std::string run = Read("VM_010201_1852_2.CSV");
  EXPECT_EQ(Count(run, "11.7"), 4u) << run;

  // As a computer that stopped in that wait leaves them: the program starts again on the
  // backup and resumes into the run's file.
  home.Write("BACKUP_VM_010201_1852_2.vms", backup);
  ASSERT_TRUE(WriteResumeEntry(home.Path(), home / "velmar", resumeEntry));
  Restart(resumeEntry);
  ASSERT_TRUE(window->IsBackup());
  rx.OverrideReply(kLevelQuery, "22.3 (dBmV)");
  UntilThePeriodWait([&] { window->Form_Activate(); });
  EXPECT_EQ(window->ResultFileName(), home / "VM_010201_1852_2.CSV");
  const std::string resumed = Read("VM_010201_1852_2.CSV");
  EXPECT_EQ(resumed.substr(0, run.size()), run) << "appended to";
  EXPECT_EQ(Count(resumed, "22.3"), 4u) << resumed;
  EXPECT_EQ(Count(resumed, "\"Input Route\""), 1u) << "no second header";
  EXPECT_EQ(Read("vm_010201_1852.csv"), "\"earlier\"\r\n");
  EXPECT_FALSE(std::filesystem::exists(home / "BACKUP_VM_010201_1852_2.vms"));
}

// Two runs were interrupted, at 18:52 and at 18:55, and the resume entry names the later.
// The window opens the earlier run's backup: the resumed passes go to the earlier run's
// results file, and the later run keeps its results file, its backup and the entry.
TEST_F(AutoNamedResults, ABackupOpenedWhileTheEntryNamesAnotherRunResumesIntoItsOwnFile) {
  SKIP_UNLESS_PLUGINS_FOUND("Ax");
  ASSERT_TRUE(Open());
  rx.OverrideReply(kLevelQuery, "11.7 (dBmV)");
  std::string firstPath, first;
  RunUntilThePeriodWait(firstPath, first);
  ASSERT_EQ(firstPath, home / "BACKUP_VM_010201_1852.vms");
  clock->SetNow(DateSerial(2001, 2, 1) + TimeSerial(18, 55, 0));
  rx.OverrideReply(kLevelQuery, "33.1 (dBmV)");
  std::string secondPath, second;
  RunUntilThePeriodWait(secondPath, second);
  ASSERT_EQ(secondPath, home / "BACKUP_VM_010201_1855.vms");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  // As the two interruptions left them.
  home.Write("BACKUP_VM_010201_1852.vms", first);
  home.Write("BACKUP_VM_010201_1855.vms", second);
  ASSERT_TRUE(WriteResumeEntry(home.Path(), home / "velmar", secondPath));
  const std::string firstResults = Read("VM_010201_1852.CSV");
  const std::string secondResults = Read("VM_010201_1855.CSV");
  ASSERT_EQ(Count(firstResults, "11.7"), 4u) << firstResults;
  ASSERT_EQ(Count(secondResults, "33.1"), 4u) << secondResults;

  // The window that ran the later run opens the earlier one's backup.
  ResumeInto(firstPath, "VM_010201_1852.CSV", firstResults);
  EXPECT_EQ(Read("VM_010201_1855.CSV"), secondResults) << "the other run's results file is untouched";
  EXPECT_EQ(Read("BACKUP_VM_010201_1855.vms"), second) << "the other run's backup stays";
  EXPECT_EQ(ReadResumeBackupPath(home.Path()), secondPath) << "the entry stays for the other run";
  EXPECT_FALSE(std::filesystem::exists(firstPath)) << "the resumed run removes its own backup";
}

// A prefix from the settings file that holds a folder part, a "..", a "." or a control
// character (here the C1 character U+0085, a line break to some readers) still names
// every results file and backup directly in the program folder, each name with one ".",
// and a second snapshot of the minute keeps the first one's file.
TEST_F(AutoNamedResults, APrefixFromTheSettingsFileNamesItsFilesInTheProgramFolder) {
  SKIP_UNLESS_PLUGINS_FOUND("Ax");
  ASSERT_TRUE(Open());
  namespace fs = std::filesystem;
  for (auto [prefix, safe] : std::vector<std::pair<std::string, std::string>>{
           {"sub/VM", "sub_VM"}, {"../out", "___out"}, {"V.M", "V_M"}, {"V\xc2\x85M", "V_M"}}) {
    SCOPED_TRACE(prefix);
    for (const auto& entry : fs::directory_iterator(home.Path()))
      if (entry.path().extension() == ".CSV") fs::remove(entry.path());
    clock->SetNow(DateSerial(2001, 2, 1) + TimeSerial(18, 52, 1));
    Restart(home / "demo_ax.vms", prefix);
    ASSERT_TRUE(window->HasProcessObjects());
    rx.OverrideReply(kLevelQuery, "11.7 (dBmV)");
    window->Snapshot();
    clock->SetNow(DateSerial(2001, 2, 1) + TimeSerial(18, 52, 19));
    rx.OverrideReply(kLevelQuery, "22.3 (dBmV)");
    window->Snapshot();
    ASSERT_EQ(window->StatusPanel(1), "Measurement complete");
    clock->SetNow(DateSerial(2001, 2, 1) + TimeSerial(18, 52, 37));
    rx.OverrideReply(kLevelQuery, "33.1 (dBmV)");
    std::string backupPath, backup;
    RunUntilThePeriodWait(backupPath, backup);
    EXPECT_EQ(backupPath, home / ("BACKUP_" + safe + "_010201_1852_3.vms"));
    EXPECT_FALSE(backup.empty());

    const std::string names[] = {safe + "_010201_1852.CSV", safe + "_010201_1852_2.CSV", safe + "_010201_1852_3.CSV"};
    const char* levels[] = {"11.7", "22.3", "33.1"};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(Count(names[k], "."), 1u) << names[k];
      EXPECT_EQ(Count(Read(names[k]), levels[k]), 4u) << names[k] << ": " << Read(names[k]);
    }
    std::vector<std::string> elsewhere;
    for (const auto& entry : fs::recursive_directory_iterator(home.Path()))
      if (entry.path().parent_path() != home.Path() && entry.is_regular_file() &&
          entry.path().filename().string().find("_010201_") != std::string::npos)
        elsewhere.push_back(entry.path());
    EXPECT_EQ(elsewhere, std::vector<std::string>{}) << "no file in a folder below the program's";
    EXPECT_FALSE(fs::exists(home / "sub"));
    EXPECT_FALSE(fs::exists(fs::path(home.Path()).parent_path() / "out_010201_1852.CSV"));
  }
}

// An interrupted run at 18:52 left its results file, its backup beside the program and the
// resume entry naming that backup. The window that ran it snapshots once more (18:53) and
// then opens the run's backup: the program folder's own, a copy of it in another folder, or
// a link to it from another folder. The resumed passes go to the run's results file in the
// program folder, never to the snapshot's file and never beside what was opened; at the end
// the program folder's backup and the entry are gone, and what was opened elsewhere stays.
TEST_F(AutoNamedResults, AResumedRunWritesToTheProgramFolderWhereverItsBackupWasOpenedFrom) {
  SKIP_UNLESS_PLUGINS_FOUND("Ax");
  ASSERT_TRUE(Open());
  namespace fs = std::filesystem;
  const std::string own = home / "BACKUP_VM_010201_1852.vms";
  enum How { kOwn, kCopy, kLink, kRenamedCopy };
  for (const How how : {kOwn, kCopy, kLink, kRenamedCopy}) {
    SCOPED_TRACE(how == kOwn    ? "the program folder's backup"
                 : how == kCopy ? "a copy elsewhere"
                 : how == kLink ? "a link elsewhere"
                                : "a copy elsewhere named as a setup of the program folder");
    std::string entry, backup;
    ASSERT_NO_FATAL_FAILURE(InterruptedRun(entry, backup));
    ASSERT_EQ(entry, own);
    // As the interruption left them.
    home.Write("BACKUP_VM_010201_1852.vms", backup);
    ASSERT_TRUE(WriteResumeEntry(home.Path(), home / "velmar", own));
    const std::string run = Read("VM_010201_1852.CSV");
    ASSERT_EQ(Count(run, "11.7"), 4u) << run;

    clock->SetNow(DateSerial(2001, 2, 1) + TimeSerial(18, 53, 0));
    rx.OverrideReply(kLevelQuery, "33.1 (dBmV)");
    window->Snapshot();
    ASSERT_EQ(window->ResultFileTitle(), "VM_010201_1853.CSV");
    const std::string snapshot = Read("VM_010201_1853.CSV");
    ASSERT_EQ(Count(snapshot, "33.1"), 4u) << snapshot;

    test::TempFolder away;
    const std::string opened = how == kOwn ? own : away / "BACKUP_VM_010201_1852.vms";
    if (how == kCopy) away.Write("BACKUP_VM_010201_1852.vms", backup);
    if (how == kLink) fs::create_symlink(own, opened);
    if (how == kRenamedCopy) {
      // The copy names the run "site": its passes go to the program folder's site.csv, and
      // the program folder's own setup site.vms, no backup of any run, stays.
      const std::string setup = "[Hardware]\r\nModel=Ax\r\n";
      home.Write("site.vms", setup);
      away.Write("site.vms", backup);
      ASSERT_TRUE(window->OpenSetup(away / "site.vms"));
      ASSERT_TRUE(window->IsBackup());
      rx.OverrideReply(kLevelQuery, "22.3 (dBmV)");
      UntilThePeriodWait([&] { window->Form_Activate(); });
      EXPECT_EQ(window->ResultFileName(), home / "site.csv");
      EXPECT_EQ(Count(Read("site.csv"), "22.3"), 4u) << Read("site.csv");
      EXPECT_EQ(Read("site.vms"), setup) << "a setup that is no backup is not removed";
      EXPECT_EQ(away.Read("site.vms"), backup) << "the copy is left as it is";
      EXPECT_TRUE(fs::exists(own)) << "the interrupted run's backup is another run's";
      EXPECT_EQ(ReadResumeBackupPath(home.Path()), own) << "and so is the entry";
      continue;
    }
    ResumeInto(opened, "VM_010201_1852.CSV", run);
    EXPECT_EQ(Read("VM_010201_1853.CSV"), snapshot) << "the snapshot's file is not the run's";
    EXPECT_FALSE(fs::exists(own)) << "the program folder's backup is removed";
    EXPECT_EQ(ReadResumeBackupPath(home.Path()), "") << "the entry named it";
    if (how == kOwn) continue;
    EXPECT_EQ(away.Listing(), "BACKUP_VM_010201_1852.vms ") << "nothing lands beside what was opened";
    if (how == kCopy) {
      EXPECT_EQ(away.Read("BACKUP_VM_010201_1852.vms"), backup) << "the copy is left as it is";
    } else {
      EXPECT_TRUE(fs::is_symlink(opened)) << "the link is left as it is";
    }
  }
}

// A prefix too long for the names made from it, written into the settings file: 236 bytes
// (whose run backup's name would pass 255 bytes), or about a hundred characters outside
// ASCII. Each name takes it cut between two characters so that the longest fits; a run
// starts, a client's ScanStop ends it with the receiver local and the commands enabled,
// and a snapshot after it writes the next file of the minute.
TEST_F(AutoNamedResults, APrefixTooLongForItsNamesIsCutSoThatARunAndASnapshotWork) {
  SKIP_UNLESS_PLUGINS_FOUND("Ax");
  ASSERT_TRUE(Open());
  namespace fs = std::filesystem;
  std::string mixed = "A";
  for (int i = 0; i < 50; ++i) mixed += "\xc3\x9c\xe6\x9d\xb1";  // "Ü" (2 bytes) and "東" (3 bytes)
  struct Case {
    const char* what;
    std::string prefix, used;
  };
  const Case cases[] = {
      {"236 bytes", std::string(236, 'P'), std::string(230, 'P')},
      // 101 characters, 251 bytes: the 230th byte is inside a "東", which goes whole.
      {"101 characters outside ASCII", mixed, mixed.substr(0, 228)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(home.Path()))
      if (rt::UCase(entry.path().extension().string()) == ".CSV") fs::remove(entry.path());
    clock->SetNow(DateSerial(2001, 2, 1) + TimeSerial(18, 52, 1));
    Restart(home / "demo_ax.vms", c.prefix);
    ASSERT_TRUE(window->HasProcessObjects());
    rx.OverrideReply(kLevelQuery, "11.7 (dBmV)");
    std::string entry;
    bool stopped = false;
    SetPumpEvents([&] {
      if (stopped || window->StatusPanel(1).rfind("Next measurement in ", 0) != 0) return;
      stopped = true;
      entry = ReadResumeBackupPath(home.Path());
      EXPECT_TRUE(fs::is_regular_file(entry)) << entry;
      EXPECT_EQ(std::make_shared<RemoteControl>()->ScanStop(), RCAR_SUCCESS);
    });
    window->RunItem()->trigger();
    SetPumpEvents({});
    ASSERT_TRUE(stopped) << window->StatusPanel(1) << (boxes.empty() ? "" : " / " + boxes[0].text);
    EXPECT_EQ(fs::path(entry).filename(), "BACKUP_" + c.used + "_010201_1852.vms");
    EXPECT_LE(fs::path(entry).filename().string().size(), 255u);
    EXPECT_EQ(window->ResultFileTitle(), c.used + "_010201_1852.CSV");
    EXPECT_EQ(Count(Read(window->ResultFileTitle()), "11.7"), 4u);
    EXPECT_EQ(window->StatusPanel(1), "Measurement complete");
    EXPECT_EQ(std::make_shared<RemoteControl>()->ScanState(), RCRS_STOPPED);
    EXPECT_TRUE(BackToLocal()) << "the receiver put back to local";
    EXPECT_TRUE(window->RunItem()->isEnabled());
    EXPECT_TRUE(window->SnapshotItem()->isEnabled());
    EXPECT_FALSE(fs::exists(entry)) << "the run's end removes its backup";
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;

    clock->SetNow(DateSerial(2001, 2, 1) + TimeSerial(18, 52, 40));
    rx.OverrideReply(kLevelQuery, "22.3 (dBmV)");
    window->SnapshotItem()->trigger();
    EXPECT_EQ(window->StatusPanel(1), "Measurement complete");
    EXPECT_EQ(window->ResultFileTitle(), c.used + "_010201_1852_2.CSV");
    EXPECT_EQ(Count(Read(window->ResultFileTitle()), "22.3"), 4u);
  }
}

// A results file chosen in the Save As dialog whose backup's name would pass 255 bytes: the
// run ends as one whose backup cannot be written, with the file system's reason, the
// receiver local and the commands enabled, and a snapshot after it works.
TEST_F(AutoNamedResults, AChosenNameWhoseBackupCannotBeNamedEndsTheRunAsABackupThatCannotBeWritten) {
  SKIP_UNLESS_PLUGINS_FOUND("Ax");
  ASSERT_TRUE(Open());
  window->Options().AutoName = false;
  const std::string chosen = home / (std::string(248, 'r') + ".csv");  // its backup: 259 bytes
  fileAnswers.push_back(chosen);
  rx.OverrideReply(kLevelQuery, "11.7 (dBmV)");
  window->RunItem()->trigger();
  EXPECT_EQ(window->ResultFileName(), chosen);
  EXPECT_EQ(window->StatusPanel(1), "Measurement aborted: the run backup could not be written");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("cannot be written (File name too long)."), std::string::npos) << boxes[0].text;
  EXPECT_EQ(std::make_shared<RemoteControl>()->ScanState(), RCRS_STOPPED);
  EXPECT_TRUE(BackToLocal()) << "the receiver put back to local";
  EXPECT_TRUE(window->RunItem()->isEnabled());
  EXPECT_EQ(Count(home.Read(std::string(248, 'r') + ".csv"), "11.7"), 0u) << "no pass measured";
  EXPECT_EQ(ReadResumeBackupPath(home.Path()), "");

  boxes.clear();
  window->Options().AutoName = true;
  window->SnapshotItem()->trigger();
  EXPECT_EQ(window->StatusPanel(1), "Measurement complete");
  EXPECT_EQ(Count(Read(window->ResultFileTitle()), "11.7"), 4u);
}

// An interrupted run whose results file is no longer there to go on with: deleted, emptied,
// or never written, as for a copy of the backup renamed "site.vms", which resumes into the
// program folder's site.csv. The resumed run starts the file with the header the run had;
// the pass follows it.
TEST_F(AutoNamedResults, AResumedRunStartsAMissingOrEmptyResultsFileWithItsHeader) {
  SKIP_UNLESS_PLUGINS_FOUND("Ax");
  ASSERT_TRUE(Open());
  namespace fs = std::filesystem;
  enum How { kDeleted, kEmptied, kRenamedCopy };
  for (const How how : {kDeleted, kEmptied, kRenamedCopy}) {
    SCOPED_TRACE(how == kDeleted ? "deleted" : how == kEmptied ? "emptied" : "a renamed copy");
    std::string entry, backup;
    ASSERT_NO_FATAL_FAILURE(InterruptedRun(entry, backup));
    const std::string run = Read("VM_010201_1852.CSV");
    const size_t rows = run.find("\r\n\"Channel ");
    ASSERT_NE(rows, std::string::npos) << run;
    const std::string header = run.substr(0, rows + 2);

    test::TempFolder away;
    std::string opened = entry, results = "VM_010201_1852.CSV";
    home.Write("BACKUP_VM_010201_1852.vms", backup);
    if (how == kDeleted) {
      fs::remove(home / results);
      results = "VM_010201_1852.csv";  // named again from the backup
    }
    if (how == kEmptied) home.Write(results, "");
    if (how == kRenamedCopy) {
      away.Write("site.vms", backup);
      opened = away / "site.vms";
      results = "site.csv";
    }
    ResumeInto(opened, results, header);
    EXPECT_EQ(Count(Read(results), "\r\n\"Channel "), 4u) << "the pass's rows alone after the header";
  }
}

using test::FileSizeLimit;

// The disk fills up after the run's first pass: the second pass's first row is cut off
// part-way and the plug-in says the disk is full. Once there is room again, the third
// pass's rows follow the first pass's, each on its own line, and no part of the cut row
// is left in the file.
TEST_F(AutoNamedResults, ARowCutOffByAFullDiskLeavesNothingOfItInTheResultsFile) {
  SKIP_UNLESS_PLUGINS_FOUND("Ax");
  ASSERT_TRUE(Open());
  rx.OverrideReply(kLevelQuery, "11.7 (dBmV)");
  std::unique_ptr<FileSizeLimit> full;
  std::string firstPass;
  int waits = 0;
  bool inWait = false;
  SetPumpEvents([&] {
    const bool waiting = window->StatusPanel(1).rfind("Next measurement in ", 0) == 0;
    if (waiting && !inWait) {
      ++waits;
      const std::string name = window->ResultFileTitle();
      if (waits == 1) {
        firstPass = Read(name);
        full = std::make_unique<FileSizeLimit>(firstPass.size() + 40);
        rx.OverrideReply(kLevelQuery, "22.3 (dBmV)");
      } else if (waits == 2) {
        full.reset();
        rx.OverrideReply(kLevelQuery, "33.1 (dBmV)");
      } else {
        window->setStopping(frmMain::StopMode::Immediate);
        runState.Stop();
      }
    }
    inWait = waiting;
  });
  window->Run();
  SetPumpEvents({});
  full.reset();
  ASSERT_EQ(waits, 3) << window->StatusPanel(1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Destination disk drive is full.");
  EXPECT_EQ(boxes[0].buttons, vbExclamation);

  const std::string results = Read(window->ResultFileTitle());
  ASSERT_EQ(results.substr(0, firstPass.size()), firstPass);
  EXPECT_EQ(Count(results, "22.3"), 0u) << "nothing of the cut pass";
  // The first pass's rows, then the third's: four lines of as many fields as the others.
  const std::string firstRow = firstPass.substr(firstPass.find("\r\n\"Channel ") + 2);
  const size_t fields = Count(firstRow.substr(0, firstRow.find("\r\n")), ",");
  std::vector<std::string> rows;
  const std::string rest = results.substr(firstPass.size());
  for (size_t at = 0, end; (end = rest.find("\r\n", at)) != std::string::npos; at = end + 2)
    rows.push_back(rest.substr(at, end - at));
  ASSERT_EQ(rows.size(), 4u) << rest;
  EXPECT_EQ(rest.size(), rows[0].size() + rows[1].size() + rows[2].size() + rows[3].size() + 8) << "each line ends";
  for (const std::string& row : rows) {
    EXPECT_EQ(row.rfind("\"Channel S2", 0), 0u) << row;
    EXPECT_EQ(Count(row, ","), fields) << row;
    EXPECT_EQ(Count(row, "\"33.1\""), 1u) << row;
  }
}

// The run backup is the setup with its [Backup], written as one file. With room for the
// setup but not for [Backup] after it, nothing is written: a box names the backup and the
// full disk, the run ends before its next pass, and neither a backup nor a resume entry is
// left to start a run from at the next login. So too in the cycle after a fault wait, for
// a backup that is written again there (the first cycle's has gone meanwhile; one that is
// in place as the cycle would write it is not written again).
TEST_F(AutoNamedResults, ARunBackupThatCannotBeWrittenWholeEndsTheRunWithNothingToResume) {
  SKIP_UNLESS_PLUGINS_FOUND("Ax");
  ASSERT_TRUE(Open());
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    bool laterCycle;
  } cases[] = {{"the first cycle", false}, {"the cycle after a fault", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    std::unique_ptr<FileSizeLimit> full;
    // Room for the setup as Save writes it, but not for [Backup] besides.
    if (!c.laterCycle) full = std::make_unique<FileSizeLimit>(fs::file_size(home / "demo_ax.vms") + 4);
    bool dropped = false, inWait = false;
    int periodWaits = 0;
    SetPumpEvents([&] {
      const std::string status = window->StatusPanel(1);
      if (c.laterCycle && !dropped && status.rfind("Next measurement in ", 0) == 0) {
        dropped = true;
        rx.DropNext();  // the next pass fails: a fault wait, then a new cycle
      }
      if (c.laterCycle && !full && status.rfind("Communication fault, retry in ", 0) == 0) {
        // The first cycle's backup removed, and the disk full from here on.
        const std::string first = ReadResumeBackupPath(home.Path());
        const auto size = fs::file_size(first);
        fs::remove(first);
        full = std::make_unique<FileSizeLimit>(size - 1);
      }
      // A run that takes its backup for written goes on: it is stopped in a period wait.
      const bool waiting = status.rfind("Next measurement in ", 0) == 0;
      if (waiting && !inWait && ++periodWaits == (c.laterCycle ? 2 : 1)) {
        window->setStopping(frmMain::StopMode::Immediate);
        runState.Stop();
      }
      inWait = waiting;
    });
    window->Run();
    SetPumpEvents({});
    full.reset();
    const std::string results = window->ResultFileTitle();
    const std::string backup = home / ("BACKUP_" + fs::path(results).stem().string() + ".vms");
    EXPECT_EQ(window->StatusPanel(1), "Measurement aborted: the run backup could not be written");
    EXPECT_EQ(boxes.size(), c.laterCycle ? 2u : 1u) << "and the box of the fault at the end";
    if (!boxes.empty()) {
      EXPECT_EQ(boxes[0].text, test::BackupNotWrittenBox(backup, "Disk full"));
    }
    EXPECT_EQ(Count(Read(results), "\r\n\"Channel "), c.laterCycle ? 5u : 0u)
        << "no pass after the backup's failure";
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_FALSE(fs::exists(ResumeEntryPath(home.Path())));
    for (const auto& file : fs::directory_iterator(home.Path()))
      EXPECT_EQ(file.path().filename().string().find(".tmp"), std::string::npos) << file.path();
    EXPECT_TRUE(BackToLocal());
  }
}

// The configuration folder is full, so the resume entry cannot be written: the run, whose
// backup is whole, measures on pass after pass with nobody answering anything. The fault
// log names the entry and the reason, and a notice that waits for nothing says it once; a
// later run's notice takes its place, and a close is held by neither.
TEST_F(AutoNamedResults, ARunWhoseResumeEntryCannotBeWrittenMeasuresOnWithNothingAnswered) {
  SKIP_UNLESS_PLUGINS_FOUND("Ax");
  ASSERT_TRUE(Open());
  namespace fs = std::filesystem;
  // The entry a run of this minute writes, for its size: the folder is full for that write.
  ASSERT_TRUE(WriteResumeEntry(home.Path(), ExecutablePath(), home / "BACKUP_VM_010201_1852.vms"));
  const auto size = fs::file_size(ResumeEntryPath(home.Path()));
  fs::remove(ResumeEntryPath(home.Path()));
  SetProfileWriteHook([size](size_t, size_t total) { return total != size; });
  struct Unhook {
    ~Unhook() { SetProfileWriteHook(nullptr); }
  } unhook;
  const std::string failure =
      "The resume entry " + ResumeEntryPath(home.Path()) + " cannot be written (" + std::strerror(ENOSPC) + ")";
  // The notices open on the screen, as the window's children that are message boxes.
  const auto notices = [&] {
    std::vector<std::string> texts;
    for (QMessageBox* box : window->findChildren<QMessageBox*>())
      if (box->isVisible()) {
        EXPECT_FALSE(box->isModal()) << "a box that waits";
        texts.push_back(box->text().toStdString());
      }
    return texts;
  };
  // Each run is stopped in its `waits`-th period wait, with a signal's close too when
  // `signalled`; what was on the screen there is kept.
  const auto runInto = [&](int waits, std::vector<std::string>& seen, bool signalled = false) {
    bool inWait = false;
    int periodWaits = 0;
    SetPumpEvents([&] {
      const bool waiting = window->StatusPanel(1).rfind("Next measurement in ", 0) == 0;
      if (waiting && !inWait && ++periodWaits == waits) {
        seen = notices();
        window->setStopping(frmMain::StopMode::Immediate);
        runState.Stop();
        if (signalled) window->CloseBySignal();
      }
      inWait = waiting;
    });
    window->Run();
    SetPumpEvents({});
    EXPECT_EQ(periodWaits, waits);
  };
  rx.OverrideReply(kLevelQuery, "11.7 (dBmV)");
  std::vector<std::string> seen;
  runInto(3, seen);
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  EXPECT_EQ(Count(Read("VM_010201_1852.CSV"), "11.7"), 12u) << "three passes of four channels";
  ASSERT_EQ(seen.size(), 1u) << "said once";
  EXPECT_EQ(seen[0], test::EntryNotWrittenNotice(failure, home / "BACKUP_VM_010201_1852.vms"));
  const std::string log = Read("Velmar.log");
  EXPECT_EQ(Count(log, failure), 1u) << log;
  EXPECT_FALSE(fs::exists(home / "BACKUP_VM_010201_1852.vms")) << "removed at the end of the run";
  EXPECT_FALSE(fs::exists(ResumeEntryPath(home.Path())));

  EXPECT_TRUE(notices().empty()) << "closed with its run, whose backup it names is gone";

  // A signal's close in the later run's wait, its notice on the screen.
  clock->SetNow(DateSerial(2001, 2, 1) + TimeSerial(18, 53, 0));
  runInto(1, seen, true);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Count(Read("VM_010201_1853.CSV"), "11.7"), 4u);
  ASSERT_EQ(seen.size(), 1u) << "the later run's notice";
  EXPECT_EQ(seen[0], test::EntryNotWrittenNotice(failure, home / "BACKUP_VM_010201_1853.vms"));
  EXPECT_EQ(Count(Read("Velmar.log"), failure), 2u);
  for (int k = 0; k < 20 && !window->Unloaded(); ++k) QCoreApplication::processEvents();
  EXPECT_TRUE(window->Unloaded()) << "the close waits for no notice";
  EXPECT_TRUE(notices().empty());
}

// A program folder whose name holds a "\", a character of a name here: its settings file is
// read (no first start), the setup opens from it, and the run's results file, backup and
// resume entry are in that folder, nothing anywhere else.
TEST_F(AutoNamedResults, AProgramFolderWhoseNameHoldsABackslashIsThatFolder) {
  SKIP_UNLESS_PLUGINS_FOUND("Ax");
  namespace fs = std::filesystem;
  const std::string folder = home / "back\\slash";
  fs::create_directory(folder);
  test::ScopedEnv programFolder("VELMAR_HOME", folder);
  const uint16_t port = server.ListenTcp();
  server.Start();
  test::TempFolder(folder).Write("Velmar.ini", "[Hardware]\nModel=Ax\nMode=4\n[Save]\nAuto Name=-1\nPrefix=SITE\n"
                                               "[Measurement Loop]\nPeriod=1\nUnit (s,m,h,d)=h\n[Comms]\n"
                                               "Remote Control=Trasso.clsEthernet\nIP Address=127.0.0.1\nPort=" +
                                                   std::to_string(port) + "\n");
  fs::copy_file(test::DemoFile("demo_ax.vms"), folder + "/demo_ax.vms");
  window = std::make_unique<frmMain>();
  setMainWindow(window.get());
  window->Form_Load(folder + "/demo_ax.vms");
  EXPECT_EQ(dialogs, 0) << "a first start";
  ASSERT_TRUE(window->HasProcessObjects());
  EXPECT_EQ(window->Setup()->FullPath(), folder + "/demo_ax.vms");
  rx.OverrideReply(kLevelQuery, "11.7 (dBmV)");
  std::string entry;
  bool backedUp = false;
  UntilThePeriodWait([&] { window->Run(); }, [&] {
    entry = ReadResumeBackupPath(folder);
    backedUp = fs::is_regular_file(entry);
  });
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  EXPECT_EQ(window->ResultFileName(), folder + "/SITE_010201_1852.CSV");
  EXPECT_EQ(entry, folder + "/BACKUP_SITE_010201_1852.vms");
  EXPECT_TRUE(backedUp) << "the backup is where the entry says";
  EXPECT_EQ(Count(test::TempFolder(folder).Read("SITE_010201_1852.CSV"), "11.7"), 4u);
  EXPECT_FALSE(fs::exists(home / "back")) << "nothing where the name's \"\\\" would be a separator";
}

}  // namespace
}  // namespace vel
