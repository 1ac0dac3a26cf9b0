// The test family Zx created by identifier, going on-line against its simulator profile
// and measuring; the shared members run for every family in shared_input_test.cpp and
// shared_identity_test.cpp.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/com/ComObject.h"
#include "sim/Receiver.h"
#include "sim/Server.h"
#include "tests/family/driver/FamilyDrivers.h"
#include "tests/family/driver/ZxSim.h"

namespace vel::test {
namespace {

// ---- the test family on-line ----

class ZxOnSimulator : public ::testing::Test {
 protected:
  // The server listens first because the driver's port setting needs the number ListenTcp returns.
  // The settings are filled in here, but going on-line is left to the test.
  ZxOnSimulator() {
    run.Reset();
    const uint16_t tcp = server.ListenTcp();
    server.Start();
    driver = std::dynamic_pointer_cast<zx::clsKorZx>(CreateObject("KordrvZx.clsKorZx"));
    // The pointer is null if the identifier gives no object or one of another class; the test's
    // ASSERT_TRUE then reports it, where the lines below would dereference null.
    if (!driver) return;
    auto settings = driver->Settings();
    settings->Item("Remote Control")->setValue(Variant("TCP/IP"));
    settings->Item("TCP/IP.Remote Host")->setValue(Variant("127.0.0.1"));
    settings->Item("TCP/IP.Remote Port")->setValue(Variant(int32_t{tcp}));
  }
  ~ZxOnSimulator() override {
    // An assertion that fails midway leaves the driver on-line, so it is taken off-line here,
    // while the server still runs.
    if (driver && driver->OnLine()) driver->setOnLine(false);
    server.Stop();
    run.Reset();
  }

  ScopedVirtualClock clock;
  IPaceletState run;
  // Must stay declared before server, which is built from it: members are constructed in this
  // order and destroyed in reverse.
  sim::Receiver rx{zx::ZxProfile()};
  sim::Server server{rx};
  FakePort::Inject comm{"Trasso.clsComm",
                        [] { return std::make_shared<FakePort>(FakePort::Script{}, trasso::PortKind::Comm); }};
  std::shared_ptr<zx::clsKorZx> driver;
};

TEST_F(ZxOnSimulator, CreatedByIdentifierGoesOnLineAndMeasures) {
  ASSERT_TRUE(driver);
  driver->setOnLine(true);
  ASSERT_TRUE(driver->OnLine());
  EXPECT_EQ(driver->Manufacturer(), "QADMON");
  EXPECT_EQ(driver->SerialNumber(), "100999/001");
  // The first two options come from the profile's mask, the last from its 8 MHz SAW filter.
  EXPECT_EQ(driver->InstalledHardware(), "KOR-P8,EXTREF,KOR-P27");
  EXPECT_EQ(driver->Mode(), korQAM);
  driver->setMode(korQAM);
  ExpectRaises([&] { driver->setMode(korATSC); }, kInvalid, "clsKorZx.Mode", "Invalid property value (Mode = ATSC)");

  driver->setInputPort(korReceiver75ohm);
  EXPECT_EQ(driver->InputPort(), korReceiver75ohm);
  driver->setRfCenterFrequency(474000000);
  EXPECT_EQ(driver->RfCenterFrequency(), 474000000);
  EXPECT_GE(driver->SignalPathChanges(), 3);  // on-line, route, tuning

  // SPEC comes first to show that the guard refuses the MER read; back in NORM the same call
  // returns the simulator's 34.5.
  driver->setMeasureMode(zx::korSPEC);
  ExpectRaises([&] { driver->MeasureZxMer(); }, vbObjectError + 2016, "clsKorZx.MeasureZxMer",
               "Wrong measurement mode selected");
  driver->setMeasureMode(zx::korNORM);
  EXPECT_DOUBLE_EQ(driver->MeasureZxMer(), 34.5);
  EXPECT_DOUBLE_EQ(driver->MeasureRfLevel(), 61.2);
  EXPECT_TRUE(driver->StateSignal());
  EXPECT_TRUE(driver->ReferenceLocked());
  driver->setMeasureNoiseGenerator(20);
  EXPECT_DOUBLE_EQ(driver->MeasureNoiseGenerator(), 20);
  driver->setOnLine(false);
  EXPECT_FALSE(driver->OnLine());
}

}  // namespace
}  // namespace vel::test
