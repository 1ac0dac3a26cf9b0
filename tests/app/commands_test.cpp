// The Scan menu's stop commands, the toolbar by key and the command states that follow the
// run state, over the stand-in plug-in on the virtual clock.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <cstdlib>

#include "app/frmMain.h"
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"
#include "tests/app/AppFixture.h"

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
    control = dynamic_cast<test::ITestSetupControl*>(w->Setup().get());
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
  test::ITestSetupControl* control = nullptr;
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
  const Case cases[] = {{3, false, true, false}, {1, false, false, false}, {3, true, true, true}, {1, true, false, true}};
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
      EXPECT_EQ(w->StopMode(), 2);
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
    int mode;
    const char* suffix;
  };
  const Case cases[] = {{"StopFinalFrequency", 3, "   (Final Frequency)"}, {"StopFinalPass", 4, "   (Final Pass)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    auto w = Window(3);
    std::vector<int32_t> measured;
    control->setMeasureScript([&](int32_t i) {
      measured.push_back(i);
      if (measured.size() == 1) {
        w->tbToolBar_ButtonMenuClick(c.entry);
        EXPECT_EQ(w->StopMode(), c.mode);
        EXPECT_FALSE(runState.StopRequested()) << "the pass asks for the stop itself";
        const std::string s = w->StatusPanel(1);
        EXPECT_EQ(s.substr(s.size() - std::string(c.suffix).size()), c.suffix);
      }
      return true;
    });
    w->Run();
    if (c.mode == 3)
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

}  // namespace
}  // namespace vel
