// Snapshots and runs of the main window over the stand-in plug-in, on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

#include "app/ModalDialogs.h"
#include "app/clsCommonDialog.h"
#include "app/frmMain.h"
#include "app/frmNotes.h"
#include "app/modBackup.h"
#include "app/modResultsName.h"
#include "platform/com/ProgramFolder.h"
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"
#include "platform/win/Profile.h"
#include "tests/app/AppFixture.h"
#include "tests/app/RunFaultTexts.h"
#include "tests/app/ScopedEnv.h"

namespace vel {
namespace {

class ScanControl : public test::AppFixture {
 protected:
  ScanControl() : clock(DateSerial(2001, 2, 1) + TimeSerial(10, 35, 0)) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) mOldConfig = old;
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    UseStandIn("Cx");
  }
  ~ScanControl() override {
    if (mOldConfig.empty())
      ::unsetenv("XDG_CONFIG_HOME");
    else
      ::setenv("XDG_CONFIG_HOME", mOldConfig.c_str(), 1);
  }

  // A window with a setup of `channels` channels and a reachable receiver in its standard.
  std::unique_ptr<frmMain> Window(int channels = 3, const std::string& ini = "") {
    home.Write("Velmar.ini", "[Hardware]\nModel=Cx\nMode=14\n" + ini);
    auto w = std::make_unique<frmMain>();
    w->Form_Load(SetupFile("site.vms", "Cx", 14, "Velmar", "2.01", channels));
    control = test::ControlOf(w->Setup());
    control->setReachable(true);
    control->setCheck(CR_Match, true);
    control->Calls().clear();
    boxes.clear();
    return w;
  }
  // Each channel measures and asks for "Final Pass": a run ends after one pass.
  void StopAfterTheFirstPass(frmMain& w) {
    control->setMeasureScript([&w](int32_t) {
      w.setStopping(frmMain::StopMode::FinalPass);
      return true;
    });
  }
  // The calls of the given kinds, in order.
  std::vector<std::string> CallsOf(std::initializer_list<const char*> prefixes) {
    std::vector<std::string> out;
    for (const auto& c : control->Calls())
      for (const char* p : prefixes)
        if (c.rfind(p, 0) == 0) out.push_back(c);
    return out;
  }
  // A run backup of the stand-in's layout, as a run interrupted on site.vms leaves it.
  std::string Backup(const std::string& name, int channels = 1) {
    SetupFile(name, "Cx", 14, "Velmar", "2.01", channels);
    home.Write(name, home.Read(name) + "[Backup]\nFull Path=" + (home / "site.vms") + "\n");
    return home / name;
  }
  // Opens `file` in the window; the stand-in that loaded it is the one the test drives.
  void Open(frmMain& w, const std::string& file) {
    ASSERT_TRUE(w.OpenSetup(file)) << file;
    control = test::ControlOf(w.Setup());
    control->setReachable(true);
    control->setCheck(CR_Match, true);
    control->Calls().clear();
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  ScopedVirtualClock clock;
  std::shared_ptr<test::ITestSetupControl> control;
  IPaceletState runState;

 private:
  std::string mOldConfig;
};

using Calls = std::vector<std::string>;

// Counts the times a window is shown (a minimised window restored while hidden is told
// so as well, but stays hidden).
struct ShowCounter : QObject {
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && static_cast<QWidget*>(watched)->isVisible()) ++count;
    return false;
  }
  int count = 0;
};

// The driver off-line, but the receiver not put back to local (its "SYST:LOC" could not be
// written): the snapshot ends as any other, and stderr and the fault log say what the
// driver said.
TEST_F(ScanControl, AReceiverLeftInRemoteAtTheEndIsSaidOnStderrAndInTheFaultLog) {
  auto w = Window(3);
  control->setRaiseIn("Online=0");
  ::testing::internal::CaptureStderr();
  w->Snapshot();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(control->Calls().back(), "Online=0");
  EXPECT_EQ(Count(FaultLog(), "Online=0 fails"), 1u);
  EXPECT_NE(err.find("velmar: Online=0 fails\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("step skipped"), std::string::npos) << err;
}

TEST_F(ScanControl, SnapshotChecksConfiguresMeasuresEveryChannelAndWritesTheResultsFile) {
  auto w = Window(3);
  std::vector<std::string> seen;
  control->setMeasureScript([&](int32_t) {
    seen.push_back(w->StatusPanel(1));
    EXPECT_EQ(runState.State(), psRunning);
    return true;
  });
  w->Snapshot();
  EXPECT_EQ(control->Calls(),
            (Calls{"Online=1", "FirmwareVersion", "InstalledHardware", "SerialNumber", "Mode", "ActivateMode",
                   "SawFilterBw", "ExtRef", "InputPort", "SetConfiguration", "Save 1 0", "Measure 1", "Measure 2",
                   "Measure 3", "Save 3 3", "Save 5 0", "Online=0"}));
  EXPECT_EQ(seen, (std::vector<std::string>(3, "Checking hardware")));
  EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(w->ResultFileTitle(), "VM_010201_1035.CSV");
  EXPECT_EQ(w->ResultFileName(), home / "VM_010201_1035.CSV");
  EXPECT_EQ(w->RxFirmware(), "4.48");
  EXPECT_EQ(runState.State(), psStopped);
  EXPECT_FALSE(std::filesystem::exists(ResumeEntryPath(home.Path()))) << "a snapshot keeps no backup";
}

TEST_F(ScanControl, NotesShownBeforeAndAfterTheSnapshot) {
  auto w = Window(2);
  w->Setup()->setShowNotesBefore(true);
  w->Setup()->setNotes("Site A");
  std::vector<std::string> shown;
  ScopedModalHandler notes([&](QDialog& dialog) {
    auto* dlg = qobject_cast<frmNotes*>(&dialog);
    ASSERT_NE(dlg, nullptr);
    shown.push_back(dlg->NotesText());
    if (shown.size() == 1) {
      EXPECT_FALSE(dlg->chkShowAgain->isHidden());
      EXPECT_FALSE(dlg->chkShowAgain->isChecked());
      dlg->txtNotes->setPlainText("Site A, mast 2");
      dlg->chkShowAgain->setChecked(true);
    } else {
      EXPECT_TRUE(dlg->chkShowAgain->isHidden());
      EXPECT_TRUE(dlg->cmdCancel->isHidden());
    }
    dlg->cmdOK_Click();
  });
  w->Snapshot();
  EXPECT_EQ(shown, (std::vector<std::string>{"Site A", "Site A, mast 2"}));
  auto measure = std::dynamic_pointer_cast<IMeasure>(w->Setup());
  EXPECT_TRUE(measure->ShowNotesAfter());
  EXPECT_EQ(measure->Notes(), "Site A, mast 2");
  EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
}

TEST_F(ScanControl, CancelledNotesEndTheSnapshotBeforeTheLinkOpens) {
  auto w = Window(2);
  w->Setup()->setShowNotesBefore(true);
  ScopedModalHandler notes([&](QDialog& dialog) {
    if (auto* dlg = qobject_cast<frmNotes*>(&dialog)) dlg->cmdCancel_Click();
  });
  w->Snapshot();
  EXPECT_TRUE(CallsOf({"Online", "Measure", "Save"}).empty());
}

TEST_F(ScanControl, SnapshotWithNothingToSaveMeasuresWithoutResultsFile) {
  auto w = Window(2);
  control->setSavesResults(false);
  w->Snapshot();
  EXPECT_TRUE(CallsOf({"Save"}).empty());
  EXPECT_EQ(CallsOf({"Measure"}), (Calls{"Measure 1", "Measure 2"}));
  EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
  EXPECT_EQ(w->ResultFileName(), "");
}

TEST_F(ScanControl, SnapshotWhoseThirdChannelFailsEndsAsCommunicationFault) {
  auto w = Window(5);
  control->setMeasureScript([](int32_t i) { return i != 3; });
  w->Snapshot();
  EXPECT_EQ(CallsOf({"Measure", "Save", "Online"}),
            (Calls{"Online=1", "Save 1 0", "Measure 1", "Measure 2", "Measure 3", "Save 3 3", "Save 5 0", "Online=0"}));
  EXPECT_EQ(w->StatusPanel(1), "Measurement aborted due to communication fault");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "The measurement has been aborted due to a communication fault\r\n\r\n"
            "Please check connections and try again");
  EXPECT_EQ(boxes[0].caption, "Communication Fault");
  EXPECT_FALSE(w->ScanOK());
}

TEST_F(ScanControl, AReceiverNotFoundEndsTheSnapshotOrRunAndTheStatusSaysSo) {
  struct Case {
    const char* command;
    void (frmMain::*start)(frmMain::Asker);
    const char* advice;
  } cases[] = {{"snapshot", &frmMain::Snapshot, "connections"}, {"run", &frmMain::Run, "cables"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto w = Window(2);
    control->setReachable(false);
    ((*w).*c.start)(frmMain::Asker::Window);
    // No link held: the driver is not asked to go off-line.
    EXPECT_EQ(control->Calls(), (Calls{"Online=1"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string("Kor not found on selected communication channel.\n\nPlease check Option "
                                         "settings and ") + c.advice + " and try again.");
    EXPECT_EQ(w->StatusPanel(1), "Kor not found on selected communication channel");
    EXPECT_EQ(runState.State(), psStopped);
  }
}

TEST_F(ScanControl, HardwareCheckOutcomesEndTheSnapshotBeforeAnyResult) {
  struct Case {
    std::string firmware, hardware;
    CheckResults mode;
    std::string status, box;
  };
  const Case cases[] = {
      {"4.45", "KOR-S7", CR_Match, "Incorrect firmware version",
       "Please upgrade Kor firmware to version 4.48 or later\r\n\r\n"
       "The required files are included on the Velmar CD-ROM"},
      {"4.99", "KOR-S7,EXTMEM", CR_Match, "Incorrect firmware version",
       "Please upgrade Kor firmware to version 5.10 or later\r\n\r\nSuitable files are included on the Velmar CD-ROM"},
      {"V4.48", "KOR-S7", CR_Match, "Incorrect firmware version",
       "Please upgrade Kor firmware to version 4.48 or later\r\n\r\n"
       "The required files are included on the Velmar CD-ROM"},
      {"4.44", "KOR-S7", CR_NotSupported, "Hardware options missing",
       "Current Mode setting is not supported by hardware."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firmware + " " + c.hardware);
    auto w = Window(2);
    control->setIdentity(c.firmware, c.hardware);
    control->setCheck(c.mode, true);
    w->Snapshot();
    EXPECT_EQ(w->StatusPanel(1), c.status);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.box);
    EXPECT_TRUE(CallsOf({"Measure", "Save 1", "SetConfiguration", "SawFilterBw"}).empty());
    EXPECT_EQ(CallsOf({"Online"}), (Calls{"Online=1", "Online=0"}));
  }
}

// A configuration the receiver refused ends the snapshot on a verdict told by where the
// plug-in met the refusal, never by its wording (each description here is one no driver
// gives): the switch of the standard is the verdict on the mode; the SAW filter's setting and
// the external reference without its option have words of their own before what came; any
// other place, what came alone. Nothing is measured.
TEST_F(ScanControl, ARefusedConfigurationsVerdictFollowsWhereItWasMet) {
  struct Case {
    FailurePlaces place;
    std::string status, box;
  };
  const std::string came = "Setting refused: -221,\"Settings conflict\"";
  const Case cases[] = {
      {fpStandard, "Hardware options missing", "Current Mode setting is not supported by hardware.\r\n\r\n" + came},
      {fpSawFilter, "Kor configuration failed",
       "Selected SAW filter is not available, filter will be turned off\r\n\r\n" + came},
      {fpReference, "Kor configuration failed",
       "External 10MHz reference input is not fitted, internal reference will be used\r\n\r\n" + came},
      {fpNone, "Kor configuration failed", came},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place);
    auto w = Window(2);
    control->setConfigurationRefused(c.place, "Setting refused");
    ::testing::internal::CaptureStderr();
    w->Snapshot();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(w->StatusPanel(1), c.status);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.box);
    EXPECT_TRUE(CallsOf({"Measure"}).empty());
  }
}

// A check step in which the link goes ends the snapshot as a communication fault, whether
// the step then raises or answers as a receiver short of it would: no verdict on firmware or
// options, nothing configured or measured; so does a step that times out with the link still
// on-line (a serial line whose receiver went silent). The same step raising with the link up
// for any other reason (a reply it could not read, the receiver's refusal) has had an answer:
// it is skipped and keeps its verdict; an option test answered so does not support its
// setting.
TEST_F(ScanControl, ALinkLostInAnyHardwareCheckStepIsACommunicationFault) {
  const std::string aborted =
      "The measurement has been aborted due to a communication fault\r\n\r\nPlease check connections and try again";
  // The status of each step that the receiver refuses, naming its error, or whose reply the
  // plug-in could not read: a firmware never read fails its rule, a standard never confirmed
  // or refused in its activation is not supported.
  const std::pair<const char*, const char*> steps[] = {
      {"FirmwareVersion", "Incorrect firmware version"},
      {"InstalledHardware", "Measurement complete"},
      {"SerialNumber", "Measurement complete"},
      {"Mode", "Hardware options missing"},
      {"ActivateMode", "Hardware options missing"},
      {"SawFilterBw", "Hardware options missing"},
      {"ExtRef", "Hardware options missing"},
      {"InputPort", "Hardware options missing"},
  };
  for (const auto& [step, linkUpStatus] : steps) {
    for (const std::string how :
         {"raises", "answers", "raises with the link up", "times out with the link up", "is refused by the receiver"}) {
      SCOPED_TRACE(std::string(step) + " " + how);
      auto w = Window(2);
      const bool timesOut = how == "times out with the link up";
      const bool lost = how == "raises" || how == "answers";
      const bool toldNothing = lost || timesOut;
      if (lost)
        control->setLoseLinkIn(step, how == "raises");
      else if (timesOut || how == "is refused by the receiver")
        control->setFailIn(step, timesOut);
      else
        control->setRaiseIn(step);
      ::testing::internal::CaptureStderr();
      w->Snapshot();
      const std::string err = ::testing::internal::GetCapturedStderr();
      if (toldNothing) {
        EXPECT_EQ(w->StatusPanel(1), "Measurement aborted due to communication fault");
        ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? "" : boxes.back().text);
        EXPECT_EQ(boxes[0].text, aborted);
        EXPECT_TRUE(CallsOf({"SetConfiguration", "Measure", "Save 1"}).empty());
        // No test of the receiver's standard or options after the step that lost the link
        // (the identity reads go on as far as they answer).
        const Calls& calls = control->Calls();
        const auto at = std::find(calls.begin(), calls.end(), step);
        ASSERT_NE(at, calls.end());
        for (auto later = at + 1; later != calls.end(); ++later)
          for (const char* test : {"Mode", "ActivateMode", "SawFilterBw", "ExtRef", "InputPort"})
            EXPECT_NE(*later, test);
        EXPECT_EQ(Count(err, "Receiver may be left in remote"), lost ? 1u : 0u) << err;
        // The skipped step says what happened on the link, not what the queue said.
        if (timesOut) {
          EXPECT_EQ(Count(err, "velmar: step skipped: Get " + std::string(step) +
                                   " failed: No reply within 5 s from COM1\n"),
                    1u)
              << err;
        }
      } else {
        EXPECT_EQ(w->StatusPanel(1), linkUpStatus);
        // No firmware came with an identity that could not be read: no upgrade is asked for.
        if (std::string(step) == "FirmwareVersion") {
          ASSERT_EQ(boxes.size(), 1u);
          EXPECT_EQ(boxes[0].text, "The receiver's identity could not be read");
        }
      }
    }
  }
}

// A check judges what it reads itself: a value that an earlier check of the same window read
// and this one could not (the receiver refused the read, naming its error) is judged as
// unread. Options read with "EXTMEM" once, then refused: firmware 4.50 passes the rule
// without it. A firmware read once, then refused: the rule fails, with no upgrade asked for.
TEST_F(ScanControl, AValueTheCheckCouldNotReadIsNotTheOneAnEarlierCheckRead) {
  struct Case {
    const char* refused;
    std::string firmware, hardware;  // of the first check; the second's firmware is 4.50
    const char* status;
    const char* box;
  };
  const Case cases[] = {
      {"InstalledHardware", "5.05", "KOR-S7,EXTMEM", "Measurement complete", nullptr},
      {"FirmwareVersion", "5.05", "KOR-S7", "Incorrect firmware version", "The receiver's identity could not be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    auto w = Window(2);
    control->setIdentity(c.firmware, c.hardware);
    w->Snapshot();
    EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
    EXPECT_TRUE(boxes.empty());
    control->setIdentity("4.50", c.hardware);
    control->setFailIn(c.refused, false);
    w->Snapshot();
    EXPECT_EQ(w->StatusPanel(1), c.status);
    if (c.box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.box);
    } else {
      EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    }
    boxes.clear();
  }
}

TEST_F(ScanControl, RunRepeatsPassesAtThePeriodAndEndsAfterTheFinalPass) {
  auto w = Window(3);
  w->Options().LoopPeriod = 1;
  w->Options().LoopUnit = "m";
  int passes = 0;
  const std::string backup = home / "BACKUP_VM_010201_1035.vms";
  control->setMeasureScript([&](int32_t i) {
    if (i == 1 && ++passes == 2) {
      w->setStopping(frmMain::StopMode::FinalPass);  // "Final Pass"
      EXPECT_TRUE(std::filesystem::exists(backup));
      EXPECT_EQ(ReadResumeBackupPath(home.Path()), backup);
    }
    return true;
  });
  const double start = clock->Now();
  w->Run();
  EXPECT_EQ(CallsOf({"Measure", "Save", "Backup"}),
            (Calls{"Save 1 0", "Backup " + backup, "Measure 1", "Measure 2", "Measure 3", "Save 2 3", "Measure 1",
                   "Measure 2", "Measure 3", "Save 2 3", "Save 4 0", "Save 5 0"}));
  EXPECT_GE((clock->Now() - start) * 86400.0, 60.0) << "the second pass waits for the period";
  EXPECT_LT((clock->Now() - start) * 86400.0, 70.0) << "the final pass ends without a wait";
  EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(backup)) << "removed at the end of the run";
  EXPECT_FALSE(std::filesystem::exists(ResumeEntryPath(home.Path())));
  EXPECT_EQ(runState.State(), psStopped);
}

// A program folder named relative to the working folder (VELMAR_HOME=lab): the resume
// entry, which the session starts from a folder of its own, names the folder and the
// backup by their full paths.
TEST_F(ScanControl, TheResumeEntryOfARelativeProgramFolderNamesItsPathsInFull) {
  namespace fs = std::filesystem;
  auto w = Window(1);
  const fs::path working = fs::current_path();
  fs::current_path(fs::path(home.Path()).parent_path());
  std::string entry, backup;
  {
    test::ScopedEnv relative("VELMAR_HOME", fs::path(home.Path()).filename().string());
    control->setMeasureScript([&](int32_t) {
      entry = test::ResumeEntryText(home.Path());
      backup = ReadResumeBackupPath(home.Path());
      w->setStopping(frmMain::StopMode::FinalPass);
      return true;
    });
    w->Run();
  }
  fs::current_path(working);
  EXPECT_NE(entry.find("VELMAR_HOME=" + home.Path()), std::string::npos) << entry;
  EXPECT_EQ(backup, home / "BACKUP_VM_010201_1035.vms") << entry;
  EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
}

TEST_F(ScanControl, RunSurvivesACommunicationFaultAndLogsTheOutage) {
  auto w = Window(3);
  int measured = 0;
  control->setMeasureScript([&](int32_t i) {
    ++measured;
    if (measured == 5) return false;  // channel 2 of the second pass
    if (measured == 6 && i == 1) w->setStopping(frmMain::StopMode::FinalPass);
    return true;
  });
  w->Run();
  EXPECT_EQ(CallsOf({"Measure", "Save", "Online", "SetConfiguration"}),
            (Calls{"Online=1", "SetConfiguration", "Save 1 0", "Measure 1", "Measure 2", "Measure 3", "Save 2 3",
                   "Measure 1", "Measure 2", "Save 2 2", "Save 5 0", "Online=0", "Online=1", "SetConfiguration",
                   "Measure 1", "Measure 2", "Measure 3", "Save 2 3", "Save 4 0", "Save 5 0", "Online=0"}))
      << "no second results header; the passes start again at channel 1";
  EXPECT_GE(clock->Waited(), 30.0);
  const std::string log = FaultLog();
  EXPECT_EQ(Count(log, "Remote control interrupted"), 1u);
  EXPECT_EQ(Count(log, "Remote control restored"), 1u);
  EXPECT_LT(log.find("interrupted"), log.find("restored"));
  EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Communications Fault");
  EXPECT_EQ(boxes[0].text,
            "One or more communication faults occurred during this measurement.\r\n\r\nFor details, choose Technical "
            "Support from the help menu and click the Fault Log button.");
}

// A reconnection whose hardware check meets a time-out (the link open), or whose check
// answers but whose configuration gets no reply, has not ended the outage: one
// "interrupted", and "restored" only once a reconnection's check and configuration have
// answered.
TEST_F(ScanControl, AReconnectionWhoseCheckOrConfigurationFailsIsTheSameOutage) {
  for (const char* member : {"FirmwareVersion", "SetConfiguration"}) {
    SCOPED_TRACE(member);
    auto w = Window(3);
    int measured = 0;
    control->setMeasureScript([&](int32_t i) {
      ++measured;
      if (measured == 5) {  // channel 2 of the second pass; the next cycle's member gets no reply
        control->setFailIn(member, true);
        return false;
      }
      if (measured == 6 && i == 1) w->setStopping(frmMain::StopMode::FinalPass);
      return true;
    });
    w->Run();
    EXPECT_EQ(CallsOf({"Online=1"}).size(), 3u);
    EXPECT_EQ(CallsOf({"Measure"}).size(), 8u);
    const std::string log = FaultLog();
    EXPECT_EQ(Count(log, "Remote control interrupted"), 1u) << log;
    EXPECT_EQ(Count(log, "Remote control restored"), 1u) << log;
    EXPECT_LT(log.find("interrupted"), log.find("restored"));
    EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
    std::filesystem::remove(home / "Velmar.log");
  }
}

// Two outages whose links were lost with the receiver in remote, the second with a
// reconnection that fails once: each is said left in remote once, at the cycle's end before
// its fault wait, and the cycle that found no receiver says nothing more.
TEST_F(ScanControl, EachOutageThatLostTheLinkInRemoteIsSaidOnce) {
  auto w = Window(3);
  int measured = 0;
  control->setMeasureScript([&](int32_t i) {
    ++measured;
    if (measured == 5 || measured == 6) {  // channel 2 of the second pass, channel 1 of the third
      control->LoseLink();
      if (measured == 6) control->setReachable(false);
      return false;
    }
    if (measured == 7 && i == 1) w->setStopping(frmMain::StopMode::FinalPass);
    return true;
  });
  SetPumpEvents([&] {
    if (CallsOf({"Online=1"}).size() == 3) control->setReachable(true);
  });
  ::testing::internal::CaptureStderr();
  w->Run();
  const std::string err = ::testing::internal::GetCapturedStderr();
  SetPumpEvents({});
  // The reconnection that found no receiver holds no link: nothing to go off-line from.
  EXPECT_EQ(CallsOf({"Online"}),
            (Calls{"Online=1", "Online=0", "Online=1", "Online=0", "Online=1", "Online=1", "Online=0"}));
  const std::string said = "Receiver may be left in remote: SYST:LOC not sent (the link was lost)";
  EXPECT_EQ(Count(err, "velmar: " + said + "\n"), 2u) << err;
  EXPECT_EQ(Count(err, "already off-line"), 0u) << err;
  const std::string log = FaultLog();
  EXPECT_EQ(Count(log, said), 2u) << log;
  EXPECT_EQ(Count(log, "Remote control interrupted"), 2u) << log;
  EXPECT_EQ(Count(log, "Remote control restored"), 2u) << log;
  const size_t second = log.find(said, log.find(said) + 1);
  EXPECT_LT(log.find(said), log.find("interrupted"));
  EXPECT_LT(second, log.find("interrupted", log.find("interrupted") + 1));
  EXPECT_GT(second, log.find("restored"));
  EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
}

TEST_F(ScanControl, RunWhoseStandardCannotBeActivatedEndsLikeASnapshot) {
  auto w = Window(2);
  control->setCheck(CR_Match, false);
  w->Run();
  EXPECT_EQ(w->StatusPanel(1), "Measurement aborted due to communication fault");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Communication Fault");
  EXPECT_TRUE(CallsOf({"Measure", "Save 1", "Backup"}).empty());
  EXPECT_EQ(FaultLog(), "");
}

// Closing the main window while a run measures ends the program at once, as after any close:
// the settings are written, and the run's backup and resume entry stay for the next start.
TEST_F(ScanControl, ClosingTheWindowDuringARunEndsTheProgramWithTheBackupKept) {
  const std::string backup = home / "BACKUP_VM_010201_1035.vms";
  EXPECT_EXIT(
      {
        auto w = Window(3);
        w->Options().LoopPeriod = 1;
        w->Options().LoopUnit = "m";
        setMainWindow(w.get());
        int calls = 0;
        control->setMeasureScript([&](int32_t) {
          if (++calls == 5) w->close();  // the second channel of the second pass
          return true;
        });
        w->Run();
        std::fprintf(stderr, "the run went on after the close\n");
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::exists(backup));
  EXPECT_EQ(ReadResumeBackupPath(home.Path()), backup);
  EXPECT_NE(home.Read("Velmar.ini").find("[Event Log]"), std::string::npos) << "the settings written at the close";
}

// The user closes the window while channel 2 of 3 is measured and the setup has unsaved
// changes. Cancel keeps the window and the snapshot; No stops the snapshot as "&Immediate"
// does and hides the window at once: the channels measured so far are written, the link is
// closed, and the window unloads when the snapshot has ended. Nothing asks twice, and no
// remote snapshot starts meanwhile. (The window is not the program's main window here, so
// that an unload under the snapshot shows as a fault rather than ending the test process.)
TEST_F(ScanControl, ClosingTheWindowDuringASnapshotAsksThenStopsItAndUnloadsAtItsEnd) {
  struct Case {
    const char* answer;
    int button;
    Calls scan;
    const char* status;
    bool unloads;
  };
  const Case cases[] = {
      {"Cancel", vbCancel, {"Save 1 0", "Measure 1", "Measure 2", "Measure 3", "Save 3 3", "Save 5 0", "Online=0"},
       "Measurement complete", false},
      {"No", vbNo, {"Save 1 0", "Measure 1", "Measure 2", "Save 3 2", "Save 5 0", "Online=0"},
       "Measurement terminated by user", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    auto w = Window(3);
    w->show();
    control->setDirty(true);
    answers = {c.button, c.button};
    bool hiddenAtOnce = false, remoteRefused = false;
    control->setMeasureScript([&](int32_t i) {
      if (i == 2) {
        w->close();
        hiddenAtOnce = w->isHidden();
        w->close();  // a second close while the first one waits
        // A client's ScanSnapshot, as the automation class asks for it.
        if (c.unloads) remoteRefused = !(w->CommandMayStart(frmMain::Asker::Client) && w->DoRCAction(1));
      }
      return true;
    });
    w->Snapshot();
    EXPECT_EQ(CallsOf({"Measure", "Save", "Online=0"}), c.scan);
    EXPECT_EQ(w->StatusPanel(1), c.status);
    ASSERT_EQ(boxes.size(), c.unloads ? 1u : 2u) << "a question for each close the user kept";
    EXPECT_NE(boxes[0].text.find("Do you want to save the changes?"), std::string::npos);
    EXPECT_EQ(hiddenAtOnce, c.unloads);
    EXPECT_EQ(remoteRefused, c.unloads);
    EXPECT_FALSE(w->Unloaded()) << "not under the snapshot's own frames";
    // Between the snapshot's end and the close, a client's FileOpen is refused (it would
    // bind nothing and ask nothing), and so is a command of the window.
    if (c.unloads) {
      EXPECT_FALSE(w->CommandMayStart(frmMain::Asker::Client));
      EXPECT_FALSE(w->CommandMayStart(frmMain::Asker::Window));
      EXPECT_EQ(boxes.size(), 1u);
    }
    for (int k = 0; k < 5; ++k) QCoreApplication::processEvents();
    EXPECT_EQ(w->Unloaded(), c.unloads);
    EXPECT_EQ(w->isVisible(), !c.unloads);
    if (c.unloads) {
      EXPECT_EQ(boxes.size(), 1u) << "the close at the end asks nothing";
      EXPECT_NE(home.Read("Velmar.ini").find("[Event Log]"), std::string::npos) << "the settings written";
    }
  }
}

// Once the user has closed the window, the snapshot's end waits for nobody: no notes
// dialog after the measurement, no box with the end status, and a minimised window is not
// shown again to store its placement.
TEST_F(ScanControl, ASnapshotClosedByTheUserEndsWithoutADialogOrBox) {
  struct Case {
    const char* what;
    std::function<void(frmMain&)> prepare;
    std::function<bool(frmMain&)> closeNow;  // asked at every pump of the snapshot
    const char* status;
  };
  const auto measuring = [](frmMain& w) { return w.StatusPanel(1) == "Measuring"; };
  const Case cases[] = {
      {"notes after the measurement",
       [](frmMain& w) {
         w.Setup()->setShowNotesAfter(true);
         w.Setup()->setNotes("Site A");
       },
       measuring, "Measurement terminated by user"},
      // Closed once the check has refused the firmware (and requested the stop itself).
      {"firmware refused", [this](frmMain&) { control->setIdentity("4.45", "KOR-S7"); },
       [](frmMain& w) { return w.RxFirmware() == "4.45"; }, "Incorrect firmware version"},
      {"minimised window", [](frmMain& w) { w.showMinimized(); }, measuring, "Measurement terminated by user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto w = Window(3);
    w->show();
    c.prepare(*w);
    bool closed = false;
    control->setMeasureScript([&](int32_t) {
      w->ShowStatus("Measuring");
      return true;
    });
    ShowCounter shown;
    w->installEventFilter(&shown);
    SetPumpEvents([&] {
      if (!closed && c.closeNow(*w)) {
        closed = true;
        w->close();
        shown.count = 0;
      }
    });
    w->Snapshot();
    SetPumpEvents({});
    for (int k = 0; k < 5; ++k) QCoreApplication::processEvents();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(w->Unloaded());
    EXPECT_EQ(w->StatusPanel(1), c.status);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(shown.count, 0) << "shown again after the close";
    EXPECT_NE(home.Read("Velmar.ini").find("Window State=0"), std::string::npos);
    w->removeEventFilter(&shown);
  }
}

// A close that reaches the window while the snapshot is still asking for its results file
// (the dialog holds back the user's clicks, not a close sent to the window itself): the
// snapshot ends before the link opens, with nothing measured or written.
TEST_F(ScanControl, ASnapshotClosedWhileItAsksForItsResultsFileMeasuresNothing) {
  auto w = Window(2);
  w->show();
  w->Options().AutoName = false;
  clsCommonDialog::SetHandler([&](const clsCommonDialog&, bool) -> std::optional<std::string> {
    w->close();
    return home / "site.csv";
  });
  w->Snapshot();
  EXPECT_TRUE(CallsOf({"Online", "Measure", "Save"}).empty());
  for (int k = 0; k < 5; ++k) QCoreApplication::processEvents();
  EXPECT_TRUE(w->Unloaded());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ScanControl, StopDuringThePeriodWaitEndsTheRunAtOnce) {
  auto w = Window(1);
  w->Options().LoopPeriod = 1;
  w->Options().LoopUnit = "h";
  // The stop arrives from a window event during the wait, as "&Immediate" would.
  int pumps = 0;
  SetPumpEvents([&] {
    if (!control->Calls().empty() && control->Calls().back() == "Save 2 1" && ++pumps == 20) {
      w->setStopping(frmMain::StopMode::Immediate);
      runState.Stop();
    }
  });
  const double start = clock->Now();
  w->Run();
  SetPumpEvents({});
  EXPECT_LT((clock->Now() - start) * 86400.0, 60.0);
  EXPECT_EQ(CallsOf({"Measure", "Save"}), (Calls{"Save 1 0", "Measure 1", "Save 2 1", "Save 4 0", "Save 5 0"}));
  EXPECT_EQ(w->StatusPanel(1), "Measurement terminated by user");
}

TEST_F(ScanControl, ABackupSetupResumesItsRunOnActivation) {
  auto w = Window(2);
  const std::string backup = Backup("BACKUP_VM_010201_1035.vms", 2);
  ASSERT_TRUE(WriteResumeEntry(home.Path(), "/opt/velmar/velmar", backup));
  home.Write("VM_010201_1035.csv", "\"header\"\r\n");  // what the interrupted run wrote
  Open(*w, backup);
  ASSERT_TRUE(w->IsBackup());
  control->setMeasureScript([&](int32_t i) {
    if (i == 2) w->setStopping(frmMain::StopMode::FinalPass);
    return true;
  });
  w->Form_Activate();
  EXPECT_EQ(CallsOf({"Measure", "Save", "Backup"}),
            (Calls{"Measure 1", "Measure 2", "Save 2 2", "Save 4 0", "Save 5 0"}))
      << "no naming, no second header, no new backup";
  EXPECT_EQ(w->ResultFileName(), home / "VM_010201_1035.csv");
  // The program's end that interrupted the run was no communication fault.
  EXPECT_EQ(Count(FaultLog(), "Remote control restored"), 0u);
  EXPECT_EQ(Count(FaultLog(), "Remote control interrupted"), 0u);
  EXPECT_FALSE(control->BackupFlag());
  EXPECT_FALSE(std::filesystem::exists(ResumeEntryPath(home.Path())));
  EXPECT_FALSE(std::filesystem::exists(backup));
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
}

TEST_F(ScanControl, AResumedRunKeepsRetryingWhileTheReceiverIsAway) {
  auto w = Window(1);
  control->setIsBackup(true);
  control->setReachable(false);
  int pumps = 0;
  SetPumpEvents([&] {
    // The receiver comes back after three retries.
    if (CallsOf({"Online=1"}).size() == 3 && ++pumps == 1) control->setReachable(true);
  });
  StopAfterTheFirstPass(*w);
  w->Run();
  SetPumpEvents({});
  EXPECT_EQ(CallsOf({"Online=1"}).size(), 4u);
  EXPECT_GE(clock->Waited(), 90.0);
  EXPECT_EQ(CallsOf({"Measure"}), (Calls{"Measure 1"}));
  EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
  // A receiver away at the restart is an outage of this run.
  EXPECT_EQ(Count(FaultLog(), "Remote control interrupted"), 1u);
  EXPECT_EQ(Count(FaultLog(), "Remote control restored"), 1u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Communications Fault");
  EXPECT_EQ(w->ResultFileName().substr(0, home.Path().size()), home.Path()) << "a results name, even without an entry";
}

TEST_F(ScanControl, AResumedRunContinuesTheResultsFileAsTheInterruptedRunNamedIt) {
  auto w = Window(1);
  const std::string backup = Backup("BACKUP_VM_010201_1035.vms");
  ASSERT_TRUE(WriteResumeEntry(home.Path(), "/opt/velmar/velmar", backup));
  home.Write("VM_010201_1035.CSV", "\"header\"\r\n");
  Open(*w, backup);
  StopAfterTheFirstPass(*w);
  w->Run();
  EXPECT_EQ(w->ResultFileName(), home / "VM_010201_1035.CSV") << "not a second file of another case";
  EXPECT_EQ(w->ResultFileTitle(), "VM_010201_1035.CSV");
  EXPECT_EQ(CallsOf({"Save 1"}), Calls{}) << "no second header";
}

TEST_F(ScanControl, ANameTheUserChoosesIsKeptAndTheDialogWarnsAsTheOptionSays) {
  const std::string chosen = home / "VM_010201_1035.CSV";
  for (const bool warn : {true, false}) {
    SCOPED_TRACE(warn ? "warn if exists" : "no warning");
    home.Write("VM_010201_1035.CSV", "\"header\"\r\n");
    auto w = Window(1);
    w->Options().AutoName = false;
    w->Options().WarnIfExists = warn;
    std::optional<bool> prompt;
    clsCommonDialog::SetHandler([&](const clsCommonDialog& d, bool) -> std::optional<std::string> {
      prompt = d.OverwritePrompt;
      return chosen;
    });
    w->Snapshot();
    EXPECT_EQ(prompt, warn);
    EXPECT_EQ(w->ResultFileName(), chosen) << "the file the user chose, not a free one beside it";
    EXPECT_EQ(w->ResultFileTitle(), "VM_010201_1035.CSV");
  }
}

// Two runs were interrupted, at 10:30 and at 10:35; the resume entry names the later one.
// Whatever the entry names and whatever the window measured before, a resumed run is the
// run of the backup the window opened: it writes to that backup's results file and removes
// that backup, and the entry only when the entry names it.
TEST_F(ScanControl, AResumedRunIsTheRunOfTheBackupTheWindowOpened) {
  struct Case {
    const char* what;
    std::string entry;   // the backup the resume entry names; "" for no entry
    std::string opened;  // the path the window opens the 10:30 backup by
    bool entryStays;
  };
  const std::string own = home / "BACKUP_VM_010201_1030.vms";
  const std::string other = home / "BACKUP_VM_010201_1035.vms";
  const std::string link = home / "link";
  const Case cases[] = {
      {"the entry names the other run", other, own, true},
      {"no entry", "", own, false},
      {"the entry names the opened backup", own, own, false},
      {"the same backup under another path", own, link + "/../BACKUP_VM_010201_1030.vms", false},
      {"the same backup through a link", home / "sub/BACKUP_VM_010201_1030.vms", own, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    std::filesystem::remove(ResumeEntryPath(home.Path()), ec);
    std::filesystem::remove_all(home / "sub", ec);
    std::filesystem::remove(link, ec);
    std::filesystem::create_directory(home / "sub");
    std::filesystem::create_directory_symlink(home / "sub", link);
    Backup("BACKUP_VM_010201_1030.vms");
    Backup("BACKUP_VM_010201_1035.vms");
    std::filesystem::create_symlink(own, home / "sub/BACKUP_VM_010201_1030.vms");
    if (!c.entry.empty()) {
      ASSERT_TRUE(WriteResumeEntry(home.Path(), "/opt/velmar/velmar", c.entry));
    }
    home.Write("VM_010201_1030.csv", "\"header\"\r\n");

    auto w = Window(1);
    StopAfterTheFirstPass(*w);
    w->Snapshot();  // an earlier scan of this window leaves its results name behind
    ASSERT_EQ(w->ResultFileName(), home / "VM_010201_1035.CSV");
    Open(*w, c.opened);
    StopAfterTheFirstPass(*w);
    w->Form_Activate();
    EXPECT_EQ(CallsOf({"Measure", "Save", "Backup"}), (Calls{"Measure 1", "Save 2 1", "Save 4 0", "Save 5 0"}));
    EXPECT_EQ(std::filesystem::path(w->ResultFileName()).filename(), "VM_010201_1030.csv");
    EXPECT_FALSE(std::filesystem::exists(own)) << "the run's own backup is removed";
    EXPECT_TRUE(std::filesystem::exists(other)) << "the other run's backup stays";
    EXPECT_EQ(ReadResumeBackupPath(home.Path()), c.entryStays ? c.entry : "");
  }
}

// A setup marked as a backup that came from no file names no results file: the run takes a
// free name of its own, never one of an earlier scan.
TEST_F(ScanControl, AResumedRunWhoseBackupNamesNoFileTakesAFreeName) {
  home.Write("Velmar.ini", "[Hardware]\nModel=Cx\nMode=14\n");
  home.Write("VM_010201_1035.CSV", "\"header\"\r\n");
  auto w = std::make_unique<frmMain>();
  w->Form_Load("");
  control = test::ControlOf(w->Setup());
  control->setReachable(true);
  control->setCheck(CR_Match, true);
  control->setIsBackup(true);
  StopAfterTheFirstPass(*w);
  w->Run();
  EXPECT_EQ(w->ResultFileName(), home / "VM_010201_1035_2.CSV") << "never appended to a file of another scan";
  EXPECT_EQ(w->ResultFileTitle(), "VM_010201_1035_2.CSV");
}

TEST_F(ScanControl, AResultsFileOrBackupThatCannotBeWrittenEndsTheScanAsSuch) {
  const std::string backupName = "BACKUP_VM_010201_1035.vms";
  struct Case {
    const char* what;
    bool snapshot;
    bool headerFails, backupFails;
    const char* before;  // what lies at the backup's path: "", "file" or "folder"
    const char* status;
    std::string reason;  // the reason the backup's box gives, "" for none
  };
  const char* results = "Measurement aborted: the results file could not be written";
  const char* backupText = "Measurement aborted: the run backup could not be written";
  const Case cases[] = {
      {"snapshot header", true, true, false, "", results, ""},
      {"run header", false, true, false, "", results, ""},
      {"backup", false, false, true, "", backupText, ""},
      {"backup over a file of that name", false, false, true, "file", backupText, ""},
      {"backup over a folder of that name", false, false, false, "folder", backupText, std::strerror(EISDIR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    std::filesystem::remove_all(home / backupName, ec);
    if (std::string(c.before) == "file") home.Write(backupName, "someone else's\n");
    if (std::string(c.before) == "folder") std::filesystem::create_directory(home / backupName);
    auto w = Window(2);
    control->setSaveScript([&](ResultSaveModes mode) { return !(c.headerFails && mode == SM_SETUP); });
    control->setSaveFails(c.backupFails);
    if (c.snapshot) w->Snapshot(); else w->Run();
    EXPECT_EQ(w->StatusPanel(1), c.status);
    EXPECT_TRUE(CallsOf({"Measure"}).empty());
    EXPECT_EQ(CallsOf({"Online"}), (Calls{"Online=1", "Online=0"}));
    EXPECT_EQ(runState.State(), psStopped);
    EXPECT_FALSE(std::filesystem::exists(ResumeEntryPath(home.Path())));
    if (c.headerFails) {
      EXPECT_TRUE(boxes.empty()) << "the plug-in reports its results file's error itself";
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, test::BackupNotWrittenBox(home / backupName, c.reason));
      EXPECT_EQ(boxes[0].caption, "Velmar");
    }
    // The end of the run removes only a backup of its own.
    const std::string before = c.before;
    if (before == "file") {
      EXPECT_EQ(home.Read(backupName), "someone else's\n");
    } else if (before == "folder") {
      EXPECT_TRUE(std::filesystem::is_directory(home / backupName));
    } else {
      EXPECT_FALSE(std::filesystem::exists(home / backupName));
    }
  }
}

// The resume entry cannot be written: the run, whose backup is whole, goes on with nothing
// answered and says so once, in the fault log and a notice that waits for nothing, not
// again in the connection cycle after a fault; at its end an entry there that names no
// backup (the empty file an earlier write left) goes with the backup.
TEST_F(ScanControl, AResumeEntryThatCannotBeWrittenIsSaidOnceAndTheRunGoesOn) {
  namespace fs = std::filesystem;
  std::string backup;  // each case's run starts in a minute of its own
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string reason;
  };
  const Case cases[] = {
      {"the autostart folder's name is taken by a file",
       [&] {
         fs::create_directories(home / "config");
         home.Write("config/autostart", "a file\n");
       },
       std::strerror(ENOTDIR)},
      {"a full disk, over the empty entry an earlier write left",
       [&] {
         // The entry the run writes, once, for its size: the disk is full for that write.
         ASSERT_TRUE(WriteResumeEntry(home.Path(), ExecutablePath(), backup));
         const auto size = fs::file_size(ResumeEntryPath(home.Path()));
         fs::resize_file(ResumeEntryPath(home.Path()), 0);  // an empty entry
         SetProfileWriteHook([size](size_t, size_t total) { return total != size; });
       },
       std::strerror(ENOSPC)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(home / "config", ec);
    backup = BackupFilePathFor(home.Path(), AutoResultFileTitle("VM", clock->Now()));
    auto w = Window(2);
    int measured = 0;
    struct Notice {
      QPointer<QMessageBox> box;
      bool modal;
      std::string title, text;
    };
    std::vector<Notice> notices;  // on the screen in the second cycle
    control->setMeasureScript([&](int32_t) {
      ++measured;
      if (measured == 3) {
        w->setStopping(frmMain::StopMode::FinalPass);  // the pass after the fault is the last
        for (QMessageBox* box : w->findChildren<QMessageBox*>())
          if (box->isVisible())
            notices.push_back({box, box->isModal(), box->windowTitle().toStdString(), box->text().toStdString()});
      }
      return measured != 2;  // a fault: a second connection cycle writes the entry again
    });
    c.make();
    w->Run();
    SetProfileWriteHook(nullptr);
    EXPECT_EQ(CallsOf({"Measure", "Online=1"}),
              (Calls{"Online=1", "Measure 1", "Measure 2", "Online=1", "Measure 1", "Measure 2"}))
        << "the run went on";
    EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
    ASSERT_EQ(boxes.size(), 1u) << "nothing asked but the faults at the end";
    EXPECT_EQ(boxes[0].caption, "Communications Fault");
    const std::string failure =
        "The resume entry " + ResumeEntryPath(home.Path()) + " cannot be written (" + c.reason + ")";
    ASSERT_EQ(notices.size(), 1u) << "said once, not in every cycle";
    EXPECT_TRUE(!notices[0].box || !notices[0].box->isVisible()) << "closed at the end of its run";
    EXPECT_FALSE(notices[0].modal);
    EXPECT_EQ(notices[0].title, "Velmar");
    EXPECT_EQ(notices[0].text, test::EntryNotWrittenNotice(failure, backup));
    const std::string log = home.Read("Velmar.log");
    const size_t logged = log.find(failure);
    EXPECT_TRUE(logged != std::string::npos && log.find(failure, logged + 1) == std::string::npos) << log;
    EXPECT_FALSE(fs::exists(backup)) << "removed at the end of the run";
    EXPECT_FALSE(fs::exists(ResumeEntryPath(home.Path()))) << "no entry is left that names no backup";
  }
}

TEST_F(ScanControl, ACommunicationFaultWhileTheRunStopsIsLoggedAndReported) {
  struct Case {
    const char* what;
    std::function<bool(frmMain&, IPaceletState&, int32_t)> measure;  // false: the fault
  };
  const Case cases[] = {
      {"final frequency",
       [](frmMain& w, IPaceletState&, int32_t) {
         w.setStopping(frmMain::StopMode::FinalFrequency);
         return false;
       }},
      {"final pass",
       [](frmMain& w, IPaceletState&, int32_t i) {
         if (i == 1) w.setStopping(frmMain::StopMode::FinalPass);
         return i != 2;
       }},
      {"stop from outside", [](frmMain&, IPaceletState& rs, int32_t i) {
         if (i == 1) rs.Stop();  // as the automation's ScanStop requests it
         return i != 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    std::filesystem::remove(home / "Velmar.log", ec);
    auto w = Window(3);
    control->setMeasureScript([&](int32_t i) {
      w->ShowStatus("Measuring at 57.0000000 MHz");
      return c.measure(*w, runState, i);
    });
    w->Run();
    EXPECT_EQ(CallsOf({"Online=1"}).size(), 1u) << "no reconnection";
    EXPECT_EQ(Count(FaultLog(), "Remote control interrupted"), 1u);
    EXPECT_EQ(Count(FaultLog(), "Remote control restored"), 0u);
    EXPECT_EQ(w->StatusPanel(1), "Measurement aborted due to communication fault");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Communications Fault");
    EXPECT_EQ(runState.State(), psStopped);
  }
}

TEST_F(ScanControl, ABackupSetupResumesOnceTheWindowIsShownEvenIfNeverActivated) {
  auto w = Window(1);
  control->setIsBackup(true);
  StopAfterTheFirstPass(*w);
  // No window manager: the window is shown but never activated.
  w->setAttribute(Qt::WA_DontShowOnScreen);
  w->show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(w->isActiveWindow());
  EXPECT_EQ(CallsOf({"Measure"}), (Calls{"Measure 1"}));
  EXPECT_FALSE(control->BackupFlag());
  // Shown again later: the resume was offered once.
  control->setIsBackup(true);
  w->hide();
  w->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(CallsOf({"Measure"}), (Calls{"Measure 1"}));
}

}  // namespace
}  // namespace vel
