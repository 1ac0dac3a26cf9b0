// The demo that scripts/run opens, measured by the family Cx plug-in against the
// simulated receiver that korsim serves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/frmMain.h"
#include "platform/runtime/Clock.h"
#include "interfaces/Velface.h"
#include "sim/FamilyProfile.h"
#include "sim/Receiver.h"
#include "sim/Server.h"
#include "tests/app/AppFixture.h"

namespace vel {
namespace {

class Demo : public test::AppFixture {};

TEST_F(Demo, PassesTheHardwareCheckAndMeasuresEveryChannelOfTheSimulatedReceiver) {
  const char* demo = std::getenv("VELMAR_DEMO_SETUP");
  const char* plugins = std::getenv("VELMAR_PLUGIN_PATH");
  if (!demo || !plugins || !std::filesystem::exists(std::string(plugins) + "/libVelprocCx.so"))
    GTEST_SKIP() << "the family Cx plug-in is not built";
  ScopedVirtualClock clock;
  sim::Receiver rx;  // the receiver korsim serves
  sim::Server server(rx);
  const uint16_t port = server.ListenTcp();
  server.Start();
  home.Write("Velmar.ini", "[Hardware]\nModel=Cx\nMode=14\n[Options]\nAutoName=1\n[Comms]\n"
                           "Remote Control=Trasso.clsEthernet\nIP Address=127.0.0.1\nPort=" +
                               std::to_string(port) + "\n");
  std::filesystem::copy_file(demo, home / "demo.vms");

  frmMain w;
  setMainWindow(&w);
  w.Form_Load(home / "demo.vms");
  ASSERT_TRUE(w.HasProcessObjects());
  ASSERT_EQ(w.Setup()->FullPath(), home / "demo.vms");
  w.Snapshot();
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_EQ(w.StatusPanel(1), "Measurement complete");
  EXPECT_EQ(rx.Query("SENSE:ATSC:FILTER:SAW?"), "MHZ8") << "the demo's SAW filter";
  for (int32_t channel = 1; channel <= w.Setup()->ListSize(); ++channel)
    EXPECT_TRUE(w.Measure()->Measured(channel)) << "channel " << channel;
  setMainWindow(nullptr);
  server.Stop();
}

// The DVB-T demo (VELMAR_DEMO_FAMILY=Bx scripts/run) with the family Bx plug-in against the
// simulated Bx receiver, given the DVB-T option: the hardware check passes, the
// receiver is configured from the setup and every channel of the list is measured.
TEST_F(Demo, TheDvbTDemoConfiguresTheSimulatedReceiverAndMeasuresEveryChannel) {
  const char* demo = std::getenv("VELMAR_DEMO_SETUP");
  const char* plugins = std::getenv("VELMAR_PLUGIN_PATH");
  if (!demo || !plugins || !std::filesystem::exists(std::string(plugins) + "/libVelprocBx.so"))
    GTEST_SKIP() << "the family Bx plug-in is not built";
  ScopedVirtualClock clock;
  sim::FamilyProfile profile = sim::FamilyProfile::ForFamily("Bx");
  profile.optionMask |= 0x400;  // KOR-P21, the DVB-T standard
  sim::Receiver rx(profile);
  sim::Server server(rx);
  const uint16_t port = server.ListenTcp();
  server.Start();
  home.Write("Velmar.ini", "[Hardware]\nModel=Bx\nMode=13\n[Options]\nAutoName=1\n[Comms]\n"
                           "Remote Control=Trasso.clsEthernet\nIP Address=127.0.0.1\nPort=" +
                               std::to_string(port) + "\n");
  std::filesystem::copy_file(std::filesystem::path(demo).parent_path() / "demo_bx.vms", home / "demo_bx.vms");

  frmMain w;
  setMainWindow(&w);
  w.Form_Load(home / "demo_bx.vms");
  ASSERT_TRUE(w.HasProcessObjects());
  ASSERT_EQ(w.Setup()->FullPath(), home / "demo_bx.vms");
  EXPECT_EQ(w.Setup()->Last(), 59);
  w.Snapshot();
  EXPECT_EQ(rx.Count("SYST:RES"), 1) << "SetConfiguration ran";
  EXPECT_EQ(rx.Query("SENSE:DVBT:FILTER:SAW?"), "MHZ8");
  EXPECT_EQ(rx.Query("UNIT:LEVEL:POWER?"), "DBUV") << "the demo's level unit";
  EXPECT_EQ(w.StatusPanel(1), "Measurement complete");
  ASSERT_GT(w.Setup()->ListSize(), 0);
  for (int32_t channel = 1; channel <= w.Setup()->ListSize(); ++channel) {
    EXPECT_TRUE(w.Measure()->Measured(channel)) << "channel " << channel;
    EXPECT_EQ(w.Measure()->Result(rfValue, 15, channel), "Done") << "channel " << channel;
  }
  setMainWindow(nullptr);
  server.Stop();
}

// The QAM demos (VELMAR_DEMO_FAMILY=Ex or Dx scripts/run) with their family's plug-in
// against the simulated receiver of that family: the hardware check passes and the
// receiver is configured from the setup and every channel of the list is measured.
TEST_F(Demo, TheQamDemosConfigureTheSimulatedReceiverAndMeasureEveryChannel) {
  const char* demo = std::getenv("VELMAR_DEMO_SETUP");
  const char* plugins = std::getenv("VELMAR_PLUGIN_PATH");
  struct Row {
    const char* family;
    int32_t mode;
    const char* file;
    const char* saw;
    const char* order;
  } rows[] = {
      {"Ex", 7, "demo_ex.vms", "MHZ6", "64"},
      {"Dx", 6, "demo_dx.vms", "MHZ8", "64"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.family);
    const std::string family = r.family;
    if (!demo || !plugins || !std::filesystem::exists(std::string(plugins) + "/libVelproc" + family + ".so"))
      GTEST_SKIP() << "the family " << family << " plug-in is not built";
    ScopedVirtualClock clock;
    sim::Receiver rx(sim::FamilyProfile::ForFamily(family));
    sim::Server server(rx);
    const uint16_t port = server.ListenTcp();
    server.Start();
    home.Write("Velmar.ini", "[Hardware]\nModel=" + family + "\nMode=" + std::to_string(r.mode) +
                                 "\n[Options]\nAutoName=1\n[Comms]\n"
                                 "Remote Control=Trasso.clsEthernet\nIP Address=127.0.0.1\nPort=" +
                                 std::to_string(port) + "\n");
    std::filesystem::copy_file(std::filesystem::path(demo).parent_path() / r.file, home / r.file,
                               std::filesystem::copy_options::overwrite_existing);
    {
      frmMain w;
      setMainWindow(&w);
      w.Form_Load(home / r.file);
      ASSERT_TRUE(w.HasProcessObjects());
      ASSERT_EQ(w.Setup()->FullPath(), home / r.file);
      EXPECT_EQ(w.Setup()->Last(), 55);
      w.Snapshot();
      EXPECT_EQ(rx.Count("SYSTEM:RESET"), 1) << "SetConfiguration ran";
      EXPECT_EQ(rx.Query("SENSE:QAM:FILTER:SAW?"), r.saw);
      EXPECT_EQ(rx.Query("SENSE:QAM:ORDER?"), r.order);
      EXPECT_EQ(rx.Query("UNIT:LEVEL:POWER?"), "DBMV") << "the demo's level unit";
      EXPECT_EQ(w.StatusPanel(1), "Measurement complete");
      ASSERT_GT(w.Setup()->ListSize(), 0);
      for (int32_t channel = 1; channel <= w.Setup()->ListSize(); ++channel) {
        EXPECT_TRUE(w.Measure()->Measured(channel)) << "channel " << channel;
        EXPECT_EQ(w.Measure()->Result(rfValue, 15, channel), "Done") << "channel " << channel;
      }
      setMainWindow(nullptr);
    }
    boxes.clear();
    server.Stop();
  }
}

// The DVB-C demo (VELMAR_DEMO_FAMILY=Ax scripts/run) with the family Ax plug-in against the
// simulated Ax receiver: configured from the setup, every channel of the list measured.
TEST_F(Demo, TheDvbCDemoConfiguresTheSimulatedReceiverAndMeasuresEveryChannel) {
  const char* demo = std::getenv("VELMAR_DEMO_SETUP");
  const char* plugins = std::getenv("VELMAR_PLUGIN_PATH");
  if (!demo || !plugins || !std::filesystem::exists(std::string(plugins) + "/libVelprocAx.so"))
    GTEST_SKIP() << "the family Ax plug-in is not built";
  ScopedVirtualClock clock;
  sim::Receiver rx(sim::FamilyProfile::ForFamily("Ax"));
  sim::Server server(rx);
  const uint16_t port = server.ListenTcp();
  server.Start();
  home.Write("Velmar.ini", "[Hardware]\nModel=Ax\nMode=4\n[Options]\nAutoName=1\n[Comms]\n"
                           "Remote Control=Trasso.clsEthernet\nIP Address=127.0.0.1\nPort=" +
                               std::to_string(port) + "\n");
  std::filesystem::copy_file(std::filesystem::path(demo).parent_path() / "demo_ax.vms", home / "demo_ax.vms");

  frmMain w;
  setMainWindow(&w);
  w.Form_Load(home / "demo_ax.vms");
  ASSERT_TRUE(w.HasProcessObjects());
  ASSERT_EQ(w.Setup()->FullPath(), home / "demo_ax.vms");
  EXPECT_EQ(w.Setup()->Last(), 30);
  w.Snapshot();
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_EQ(rx.Count("SYSTEM:RESET"), 1) << "SetConfiguration ran";
  EXPECT_EQ(rx.Query("SENSE:QAM:FILTER:SAW?"), "MHZ8");
  EXPECT_EQ(w.StatusPanel(1), "Measurement complete");
  ASSERT_EQ(w.Setup()->ListSize(), 4);
  for (int32_t channel = 1; channel <= w.Setup()->ListSize(); ++channel) {
    EXPECT_TRUE(w.Measure()->Measured(channel)) << "channel " << channel;
    EXPECT_EQ(w.Measure()->Result(rfValue, 13, channel), "Done") << "channel " << channel;
    // Locked: the RF level, the locks and the MER are read.
    EXPECT_FALSE(w.Measure()->Result(rfValue, 15, channel).empty()) << "channel " << channel;
    EXPECT_EQ(w.Measure()->Result(rfPrefix, 19, channel), "OK") << "channel " << channel;
    EXPECT_EQ(w.Measure()->Result(rfPrefix, 20, channel), "OK") << "channel " << channel;
    EXPECT_FALSE(w.Measure()->Result(rfValue, 27, channel).empty()) << "channel " << channel;
  }
  setMainWindow(nullptr);
  server.Stop();
}

}  // namespace
}  // namespace vel
