// The Scan menu's stop commands, the toolbar by key and the command states that follow the
// run state, over the stand-in plug-in on the virtual clock.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/frmMain.h"
#include "app/modRecent.h"
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"
#include "platform/win/MessageBox.h"
#include "tests/app/AppFixture.h"
#include "tests/common/FileSizeLimit.h"

namespace vel {
namespace {

class Commands : public test::AppFixture {
 protected:
  Commands() : clock(DateSerial(2001, 2, 1) + TimeSerial(10, 35, 0)) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) mOldConfig = old;
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    UseStandIn("Cx");
  }
  ~Commands() override {
    if (mOldConfig.empty())
      ::unsetenv("XDG_CONFIG_HOME");
    else
      ::setenv("XDG_CONFIG_HOME", mOldConfig.c_str(), 1);
  }
  std::unique_ptr<frmMain> Window(int channels = 3) {
    home.Write("Velmar.ini", "[Hardware]\nModel=Cx\nMode=14\n");
    auto w = std::make_unique<frmMain>();
    w->Form_Load(SetupFile("site.vms", "Cx", 14, "Velmar", "2.01", channels));
    control = test::ControlOf(w->Setup());
    control->setReachable(true);
    control->setCheck(CR_Match, true);
    boxes.clear();
    return w;
  }

  struct States {
    bool file, tools, snapshot, run, useLocal, stopMenu, immediate, finalFrequency, finalPass;
    bool stopButton, otherButtons, ddFinalFrequency, ddFinalPass;
  };
  static States Read(frmMain& w) {
    bool others = true;
    for (const char* key : {"NewSetup", "OpenSetup", "SaveSetup", "ViewSetup", "SingleMeasurement",
                            "RepetitiveMeasurement", "UseRxSettings"})
      others = others && w.ToolButton(key)->isEnabled();
    return {w.FileMenu()->menuAction()->isEnabled(),
            w.ToolsMenu()->menuAction()->isEnabled(),
            w.SnapshotItem()->isEnabled(),
            w.RunItem()->isEnabled(),
            w.UseLocalItem()->isEnabled(),
            w.ScanEndMenu()->menuAction()->isEnabled(),
            w.ScanStopItem(0)->isEnabled(),
            w.ScanStopItem(1)->isEnabled(),
            w.ScanStopItem(2)->isEnabled(),
            w.ToolButton("StopMeasurement")->isEnabled(),
            others,
            w.ToolMenuEntry("StopFinalFrequency")->isEnabled(),
            w.ToolMenuEntry("StopFinalPass")->isEnabled()};
  }

  ScopedVirtualClock clock;
  std::shared_ptr<test::ITestSetupControl> control;
  IPaceletState runState;

 private:
  std::string mOldConfig;
};

TEST_F(Commands, MenusAndToolbarCarryTheirCaptionsKeysAndShortcuts) {
  auto w = Window();
  EXPECT_EQ(w->ScanEndMenu()->title().toStdString(), "&Stop ");
  const char* captions[3] = {"&Immediate", "Final &Frequency", "Final &Pass"};
  const char* keys[3] = {"F8", "Ctrl+F8", "Shift+F8"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w->ScanStopItem(i)->text().toStdString(), captions[i]);
    EXPECT_EQ(w->ScanStopItem(i)->shortcut().toString().toStdString(), keys[i]);
  }
  EXPECT_EQ(w->SnapshotItem()->text().toStdString(), "S&napshot");
  EXPECT_EQ(w->SnapshotItem()->shortcut().toString().toStdString(), "F5");
  EXPECT_EQ(w->RunItem()->shortcut().toString().toStdString(), "Ctrl+F5");
  EXPECT_EQ(w->UseLocalItem()->text().toStdString(), "&Use Local Settings");
  EXPECT_EQ(w->ToolButton("StopMeasurement")->menu()->actions().size(), 2);
  EXPECT_EQ(w->ToolButton("Nothing"), nullptr);
}

TEST_F(Commands, CommandStatesFollowTheRunState) {
  struct Case {
    int channels;
    bool run;
    bool finalFrequency, finalPass;
  };
  const Case cases[] = {
      {3, false, true, false}, {1, false, false, false}, {3, true, true, true}, {1, true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + (c.run ? " run" : " snapshot"));
    auto w = Window(c.channels);
    States s = Read(*w);
    EXPECT_TRUE(s.file && s.tools && s.snapshot && s.run && s.useLocal && s.otherButtons);
    EXPECT_FALSE(s.stopMenu || s.immediate || s.stopButton);
    bool seen = false;
    control->setMeasureScript([&](int32_t) {
      if (seen) return true;
      seen = true;
      States r = Read(*w);
      EXPECT_FALSE(r.file || r.tools || r.snapshot || r.run || r.useLocal || r.otherButtons);
      EXPECT_TRUE(r.stopMenu && r.immediate && r.stopButton);
      EXPECT_EQ(r.finalFrequency, c.finalFrequency);
      EXPECT_EQ(r.ddFinalFrequency, c.finalFrequency);
      EXPECT_EQ(r.finalPass, c.finalPass);
      EXPECT_EQ(r.ddFinalPass, c.finalPass);
      w->Stop(0);
      // Stopping: every button and the scan commands off, File and Tools as they were.
      States t = Read(*w);
      EXPECT_FALSE(t.otherButtons || t.stopButton || t.snapshot || t.run || t.useLocal || t.stopMenu);
      EXPECT_FALSE(t.file || t.tools);
      return true;
    });
    if (c.run)
      w->Run();
    else
      w->Snapshot();
    EXPECT_TRUE(seen);
    s = Read(*w);
    EXPECT_TRUE(s.file && s.tools && s.snapshot && s.run && s.useLocal && s.otherButtons);
    EXPECT_FALSE(s.stopMenu || s.immediate || s.stopButton);
  }
}

TEST_F(Commands, ImmediateRequestsTheStopThroughTheRunStateAndShowsItsSuffix) {
  auto w = Window(3);
  std::vector<int32_t> measured;
  std::string during;
  control->setMeasureScript([&](int32_t i) {
    measured.push_back(i);
    if (i == 1) {
      w->tbToolBar_ButtonClick("StopMeasurement");
      EXPECT_TRUE(runState.StopRequested()) << "every component sees the stop";
      EXPECT_EQ(runState.State(), psStopping);
      EXPECT_EQ(w->Stopping(), frmMain::StopMode::Immediate);
      during = w->StatusPanel(1);
    }
    return true;
  });
  w->Snapshot();
  EXPECT_EQ(measured, (std::vector<int32_t>{1}));
  EXPECT_GE(during.size(), 13u);
  EXPECT_EQ(during.substr(during.size() - 13), "   (Stopping)");
  EXPECT_EQ(w->StatusPanel(1), "Measurement terminated by user") << "the suffix is gone at the end";
}

TEST_F(Commands, FinalFrequencyAndFinalPassSetTheirModesAndSuffixes) {
  struct Case {
    const char* entry;
    frmMain::StopMode mode;
    const char* suffix;
  };
  const Case cases[] = {{"StopFinalFrequency", frmMain::StopMode::FinalFrequency, "   (Final Frequency)"},
                        {"StopFinalPass", frmMain::StopMode::FinalPass, "   (Final Pass)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    auto w = Window(3);
    std::vector<int32_t> measured;
    control->setMeasureScript([&](int32_t i) {
      measured.push_back(i);
      if (measured.size() == 1) {
        w->tbToolBar_ButtonMenuClick(c.entry);
        EXPECT_EQ(w->Stopping(), c.mode);
        EXPECT_FALSE(runState.StopRequested()) << "the pass asks for the stop itself";
        const std::string s = w->StatusPanel(1);
        EXPECT_EQ(s.substr(s.size() - std::string(c.suffix).size()), c.suffix);
      }
      return true;
    });
    w->Run();
    if (c.mode == frmMain::StopMode::FinalFrequency)
      EXPECT_EQ(measured, (std::vector<int32_t>{1}));
    else
      EXPECT_EQ(measured, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
  }
}

TEST_F(Commands, StopWithNothingRunningChangesNothing) {
  auto w = Window(3);
  for (int i = 0; i < 3; ++i) w->Stop(i);
  EXPECT_EQ(runState.State(), psStopped);
  EXPECT_EQ(w->StatusPanel(1), "Ready");
}

TEST_F(Commands, UseRxSettingsButtonShowsPressedExactlyWhenTheSwitchIsOn) {
  auto w = Window(3);
  QAction* button = w->ToolButton("UseRxSettings");
  EXPECT_FALSE(button->isChecked());
  button->trigger();  // the button toggles itself and then the switch
  EXPECT_TRUE(w->UseLocalSettings());
  EXPECT_TRUE(button->isChecked());
  EXPECT_TRUE(w->UseLocalItem()->isChecked());
  // Any other key leaves it showing the switch, also when it was toggled out of step.
  button->setChecked(false);
  w->tbToolBar_ButtonClick("NoSuchKey");
  EXPECT_TRUE(button->isChecked());
  w->UseLocalItem()->trigger();
  EXPECT_FALSE(w->UseLocalSettings());
  EXPECT_FALSE(button->isChecked());
  EXPECT_FALSE(w->UseLocalItem()->isChecked());
}

// ---- a setup file that cannot be written ----

// The family Cx plug-in saving its demo where the file system refuses the write: the
// folder gone, a read-only file, a full disk.
class FailedSave : public test::AppFixture {
 protected:
  enum Failure { kFolderMissing, kReadOnly, kDiskFull };
  static const char* Name(Failure f) {
    return f == kFolderMissing ? "folder missing" : f == kReadOnly ? "read-only file" : "disk full";
  }

  // A window on the demo in the folder "setups" (or, untitled, on a new setup), changed.
  std::unique_ptr<frmMain> Window(bool titled) {
    WriteSettingsAndDemo("Cx", 14, 5025, "demo.vms");  // no receiver is asked
    std::filesystem::create_directory(home / "setups");
    std::filesystem::rename(home / "demo.vms", Demo());
    auto w = std::make_unique<frmMain>();
    w->Form_Load(titled ? Demo() : "");
    ISetup& setup = *w->Setup();
    const int16_t type = static_cast<int16_t>(setup.LastStatic() + 1);
    setup.setParameter(MP_DISPLAY, type, !setup.Parameter(MP_DISPLAY, type));
    EXPECT_TRUE(setup.Dirty());
    boxes.clear();
    return w;
  }
  std::string Demo() const { return home / "setups/demo.vms"; }

  // Makes the next write of `file` fail; a full disk lasts as long as the object returned.
  static std::unique_ptr<test::FileSizeLimit> Fail(Failure how, const std::string& file) {
    namespace fs = std::filesystem;
    if (how == kFolderMissing) fs::remove_all(fs::path(file).parent_path());
    if (how == kReadOnly) ::chmod(file.c_str(), 0444);  // refused by its mode, also to root
    if (how == kDiskFull) return std::make_unique<test::FileSizeLimit>(100);
    return nullptr;
  }
  // The box that names the file and why it was not written, its text whole.
  static std::string Said(Failure how, const std::string& file) {
    if (how == kFolderMissing) return file + "\r\nPath does not exist.\r\nPlease verify the correct path was given.";
    if (how == kReadOnly) return "Access to " + file + " was denied.";
    return file + "\r\n\r\nDestination disk drive is full.";
  }
  // The file's bytes, "(none)" when there is no such file.
  static std::string Bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : "(none)";
  }
};

// Save of a titled setup (its own file fails; the Save As that follows is cancelled), Save
// of an untitled one (the Save As it goes to fails) and Save As (the file chosen fails):
// each says why in a box, and the setup stays changed, with its file, caption and recent files.
TEST_F(FailedSave, SaysWhyAndLeavesTheSetupChangedWithItsFileCaptionAndRecentFiles) {
  SKIP_UNLESS_PLUGINS_FOUND("Cx");
  enum Command { kSave, kSaveUntitled, kSaveAs };
  for (Command command : {kSave, kSaveUntitled, kSaveAs}) {
    for (Failure how : {kFolderMissing, kReadOnly, kDiskFull}) {
      SCOPED_TRACE(std::string(command == kSave ? "Save" : command == kSaveUntitled ? "Save, untitled" : "Save As") +
                   ", " + Name(how));
      auto w = Window(command != kSaveUntitled);
      const std::string caption = w->windowTitle().toStdString();
      const std::string path = w->Setup()->FullPath();
      const std::vector<std::string> recent = RecentFiles();
      // The file that fails: the setup's own, or one in a folder of its own, there before.
      std::string target = Demo();
      if (command != kSave) {
        std::filesystem::create_directory(home / "other");
        target = home / "other/new.vms";
        home.Write("other/new.vms", "[Application]\r\nName=kept\r\n");
      }
      fileAnswers = {command == kSave ? "" : target};
      fileDialogs.clear();
      std::string before;
      {
        const auto full = Fail(how, target);
        before = Bytes(target);
        if (command == kSaveAs) w->mnuFileSaveSetupAs_Click(); else w->mnuFileSaveSetup_Click();
      }
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, Said(how, target));
      EXPECT_EQ(boxes[0].buttons, vbExclamation);
      EXPECT_EQ(boxes[0].caption, "Velmar");
      EXPECT_EQ(fileDialogs, std::vector<std::string>{"Save As (save)"}) << "Save goes on to Save As";
      EXPECT_TRUE(w->Setup()->Dirty());
      EXPECT_EQ(w->Setup()->FullPath(), path);
      EXPECT_EQ(w->windowTitle().toStdString(), caption);
      EXPECT_EQ(RecentFiles(), recent);
      EXPECT_EQ(Bytes(target), before) << "the old file whole";
      if (how != kFolderMissing) {
        const std::filesystem::path folder = std::filesystem::path(target).parent_path();
        EXPECT_EQ(test::TempFolder(folder.string()).Listing(), std::filesystem::path(target).filename().string() + " ")
            << "no temporary file left";
      }
      w.reset();
      std::filesystem::remove_all(home / "setups");
      std::filesystem::remove_all(home / "other");
    }
  }
}

// The close's question answered Yes: a Save that fails and a Save As that fails keep the
// window, its setup changed; the next close saves where the file can be written and closes.
TEST_F(FailedSave, KeepsTheWindowWhenTheCloseSaveFails) {
  SKIP_UNLESS_PLUGINS_FOUND("Cx");
  auto w = Window(true);
  Fail(kReadOnly, Demo());
  const std::string gone = home / "gone/demo.vms";
  const std::string question =
      "The settings in the demo file have changed.\r\n\r\nDo you want to save the changes?";
  answers = {vbYes};
  fileAnswers = {gone};
  w->close();
  EXPECT_FALSE(w->Unloaded()) << "the close does not go ahead as if saved";
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, question);
  EXPECT_EQ(boxes[1].text, Said(kReadOnly, Demo()));
  EXPECT_EQ(boxes[2].text, Said(kFolderMissing, gone));
  EXPECT_TRUE(w->Setup()->Dirty());
  EXPECT_EQ(w->windowTitle().toStdString(), "demo - Velmar");

  boxes.clear();
  answers = {vbYes};
  const std::string saved = home / "saved.vms";
  fileAnswers = {saved};
  w->close();
  ASSERT_EQ(boxes.size(), 2u) << "asked again, and told again";
  EXPECT_EQ(boxes[0].text, question);
  EXPECT_EQ(boxes[1].text, Said(kReadOnly, Demo()));
  EXPECT_TRUE(w->Unloaded());
  EXPECT_TRUE(std::filesystem::is_regular_file(saved));
  EXPECT_EQ(RecentFiles().front(), saved);
}

}  // namespace
}  // namespace vel
