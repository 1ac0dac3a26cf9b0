// The demos that scripts/run opens (VELMAR_DEMO_FAMILY=Ax|Bx|Cx|Dx|Ex), each measured by
// its family's plug-in against the simulated receiver that `korsim --family X` serves,
// unchanged: the hardware check passes, the receiver is configured from the setup, and a
// snapshot fills every cell the setup measures with what a receiver gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/RemoteControl.h"
#include "app/frmMain.h"
#include "interfaces/Velface.h"
#include "platform/runtime/Clock.h"
#include "sim/Readings.h"
#include "sim/Receiver.h"
#include "sim/Server.h"
#include "tests/app/AppFixture.h"

namespace vel {
namespace {

struct DemoRow {
  const char* family;
  int32_t mode;  // the settings file's standard, as scripts/run writes it
  const char* file;
  int16_t last;          // the family's last parameter type
  int16_t status;        // the status cell's type
  int32_t channels;      // the demo's channel count, 0: any
  const char* sawQuery;  // the demo's SAW filter as the receiver holds it
  const char* saw;
  const char* levelUnit;  // the demo's level unit as the receiver holds it
  const char* qamOrder;   // the order of QAM set, where the family has one
};

std::string PrintName(const ::testing::TestParamInfo<DemoRow>& info) { return info.param.family; }

const DemoRow kDemos[] = {
    {"Ax", 4, "demo_ax.vms", 30, 13, 4, "SENSE:QAM:FILTER:SAW?", "MHZ8", "DBMV", nullptr},
    {"Bx", 13, "demo_bx.vms", 59, 15, 0, "SENSE:DVBT:FILTER:SAW?", "MHZ8", "DBUV", nullptr},
    {"Cx", 14, "demo.vms", 57, 17, 0, "SENSE:ATSC:FILTER:SAW?", "MHZ8", "DBM", nullptr},
    {"Dx", 6, "demo_dx.vms", 55, 15, 0, "SENSE:QAM:FILTER:SAW?", "MHZ8", "DBMV", "64"},
    {"Ex", 7, "demo_ex.vms", 55, 15, 0, "SENSE:QAM:FILTER:SAW?", "MHZ6", "DBMV", "64"},
};

// "dBµV" as the receiver writes it, "dBuV".
std::string ReceiverUnit(std::string unit) {
  const std::string micro = "\u00b5";
  for (size_t at = unit.find(micro); at != std::string::npos; at = unit.find(micro)) unit.replace(at, micro.size(), "u");
  return unit;
}

class Demo : public test::AppFixture, public ::testing::WithParamInterface<DemoRow> {};

INSTANTIATE_TEST_SUITE_P(Families, Demo, ::testing::ValuesIn(kDemos), PrintName);

TEST_P(Demo, PassesTheHardwareCheckConfiguresTheReceiverAndFillsEverySelectedCell) {
  const DemoRow& row = GetParam();
  const std::string family = row.family;
  if (!test::PluginsBuilt({row.family})) GTEST_SKIP() << "the family " << family << " plug-in is not built";
  ScopedVirtualClock clock;
  sim::Receiver rx(family);  // what korsim --family serves
  // Its statistics count on the test's clock, as a receiver's own clock runs on during the
  // program's waits.
  rx.setClock([] { return GetClock().Monotonic(); });
  sim::Server server(rx);
  const uint16_t port = server.ListenTcp();
  server.Start();
  WriteSettingsAndDemo(row.family, row.mode, port, row.file);

  frmMain w;
  setMainWindow(&w);
  w.Form_Load(home / row.file);
  ASSERT_TRUE(w.HasProcessObjects());
  ASSERT_EQ(w.Setup()->FullPath(), home / row.file);
  ISetup& setup = *w.Setup();
  IMeasure& measure = *w.Measure();
  EXPECT_EQ(setup.Last(), row.last);
  w.Snapshot();
  // The hardware check passed and the receiver was configured from the setup.
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_EQ(w.StatusPanel(1), "Measurement complete");
  EXPECT_EQ(rx.Count("SYSTEM:RESET"), 1) << "SetConfiguration ran";
  EXPECT_EQ(rx.Query(row.sawQuery), row.saw);
  EXPECT_EQ(rx.Query("UNIT:LEVEL:POWER?"), row.levelUnit);
  if (row.qamOrder) { EXPECT_EQ(rx.Query("SENSE:QAM:ORDER?"), row.qamOrder); }

  ASSERT_GT(setup.ListSize(), 0);
  if (row.channels) { EXPECT_EQ(setup.ListSize(), row.channels); }
  const std::string level = sim::LevelReply(rx);  // "2.4 (dBmV)"
  for (int32_t channel = 1; channel <= setup.ListSize(); ++channel) {
    SCOPED_TRACE("channel " + std::to_string(channel));
    EXPECT_TRUE(measure.Measured(channel));
    EXPECT_EQ(measure.Result(rfValue, row.status, channel), "Done");
    for (int16_t t = setup.LastStatic() + 1; t <= setup.Last(); ++t) {
      if (!setup.Parameter(MP_MEASURE, t)) continue;
      const std::string caption = setup.Caption(t);
      const std::string prefix = measure.Result(rfPrefix, t, channel);
      const std::string value = measure.Result(rfValue, t, channel);
      SCOPED_TRACE(caption + ": \"" + prefix + "\" \"" + value + "\"");
      // Filled: a value, or a state alone (a lock or sync cell's "OK").
      EXPECT_NE(prefix, "---");
      if (value.empty()) { EXPECT_EQ(prefix, "OK"); }
      // A clean channel: no error time, and never the 100 % of a statistics that did not grow.
      if (caption.find("Err") != std::string::npos) { EXPECT_NE(value, "100.0"); }
      if (caption.ends_with("Errors (%)")) { EXPECT_EQ(value, "0.0"); }
      // The level in the unit the caption names, as the receiver set to it answered it.
      if (caption.starts_with("RF Level (")) {
        const std::string unit = caption.substr(caption.find('('));
        EXPECT_EQ(level.substr(level.find('(')), ReceiverUnit(unit));
        EXPECT_EQ(value, level.substr(0, level.find(' ')));
      }
    }
  }
  setMainWindow(nullptr);
  server.Stop();
}

// Each demo is the file the program writes for its setup, in the program's encoding of
// setup files (Windows-1252): saved as a new file, it comes out the same but for the line
// ends, which a new file gets as CR LF and a rewritten one keeps as they were.
TEST_P(Demo, IsTheSetupFileTheProgramWritesForIt) {
  const DemoRow& row = GetParam();
  if (!test::PluginsBuilt({row.family})) GTEST_SKIP() << "the family " << row.family << " plug-in is not built";
  WriteSettingsAndDemo(row.family, row.mode, 5025, row.file);  // no receiver is asked
  auto lf = [](std::string text) {
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
    return text;
  };
  frmMain w;
  setMainWindow(&w);
  w.Form_Load(home / row.file);
  ASSERT_TRUE(w.HasProcessObjects());
  fileAnswers.push_back(home / "saved.vms");
  ASSERT_TRUE(w.SaveSetupAs());
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_EQ(lf(home.Read("saved.vms")), lf(home.Read(row.file)));
  setMainWindow(nullptr);
}

// The Ax demo edited to name family Cx is refused over the bus, and the window measures the
// Ax demo it had open as before.
TEST_F(Demo, AFileRefusedOverTheBusLeavesTheOpenDemoToMeasure) {
  if (!test::PluginsBuilt({"Ax", "Cx"})) GTEST_SKIP() << "the family Ax and Cx plug-ins are not built";
  const DemoRow& row = kDemos[0];
  ScopedVirtualClock clock;
  sim::Receiver rx("Ax");
  rx.setClock([] { return GetClock().Monotonic(); });
  sim::Server server(rx);
  const uint16_t port = server.ListenTcp();
  server.Start();
  WriteSettingsAndDemo(row.family, row.mode, port, row.file);
  std::string edited = home.Read(row.file);
  edited.replace(edited.find("Model=Ax"), 8, "Model=Cx");
  home.Write("wrong_cx.vms", edited);

  frmMain w;
  setMainWindow(&w);
  w.Form_Load(home / row.file);
  ASSERT_TRUE(w.HasProcessObjects());
  setStartMode(1);
  EXPECT_EQ(std::make_shared<RemoteControl>()->FileOpen(home / "wrong_cx.vms"), RCAR_FAILURE);
  setStartMode(0);
  EXPECT_EQ(w.windowTitle().toStdString(), "demo_ax - Velmar");
  EXPECT_EQ(w.StatusPanel(3), "QAM / DVB-C / J.83/A/C");
  w.Snapshot();
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_EQ(w.StatusPanel(1), "Measurement complete");
  ASSERT_EQ(w.Setup()->ListSize(), row.channels);
  for (int32_t channel = 1; channel <= row.channels; ++channel)
    EXPECT_EQ(w.Measure()->Result(rfValue, row.status, channel), "Done") << "channel " << channel;
  setMainWindow(nullptr);
  server.Stop();
}

}  // namespace
}  // namespace vel
