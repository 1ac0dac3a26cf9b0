// The shared members run over a family parameter (the Cx family and the test family
// Zx, whose header words and numbers differ), and the test family created by identifier
// going on-line against its simulator profile.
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

// The main paths of the shared members for the Cx family and the test family; every
// family runs them whole in shared_input_test.cpp and shared_identity_test.cpp.
template <class F>
class SharedMembers : public FamilyTest<F> {};

using Families = ::testing::Types<CxFamily, ZxFamily>;
TYPED_TEST_SUITE(SharedMembers, Families);

TYPED_TEST(SharedMembers, InputPortLetSendsTheRouteWaitsAndThenTheImpedance) {
  this->Options("KOR-P8");
  this->Use(Wire().cmd("ROUT:ISEL RF").cmd("INP:ATT:IMP O75"));
  this->driver.setInputPort(korReceiver75ohm);
  EXPECT_EQ(this->clock->Waited(), 1);
  EXPECT_TRUE(this->port->done());

  this->Options("");
  this->Use(Wire().cmd("ROUT:ISEL RF"));
  this->driver.setInputPort(korReceiver50ohm);
  EXPECT_TRUE(this->port->done());

  ExpectRaises([&] { this->driver.setInputPort(static_cast<KorInputPorts>(3)); }, kInvalid, this->Src("InputPort"),
               "Invalid Property Value (InputPort = 3)");
}

TYPED_TEST(SharedMembers, AttenuationRefusesTheWrongRouteBeforeSendingAnything) {
  this->Options("");
  this->Use(Wire().ask("ROUTE:ISELECT?", "DEM"));
  ExpectRaises([&] { this->driver.setInputAttenuation_Receiver(korAtten10); }, vbObjectError + 2018,
               this->Src("InputAttenuation_Receiver"), "Wrong input port selected");
  EXPECT_TRUE(this->port->done());
  this->Use(Wire().ask("ROUTE:ISELECT?", "RF").ask("INPUT:ATTENUATION:AUTO?", "0").ask("INPUT:ATTENUATION?", "15"));
  EXPECT_EQ(this->driver.InputAttenuation(), korAtten15);
  EXPECT_TRUE(this->port->done());
}

TYPED_TEST(SharedMembers, IdentityIsReadOnceAndItsSignalledFailureCarriesTheFamilysNumber) {
  this->Use(Wire().refused("*IDN?"));
  ExpectRaises([&] { this->driver.Identity(); }, TypeParam::kIdentitySignalled, this->Src("Identity"),
               "Get Identity failed.  Error : " + kReceiverError);
  this->Use(Wire().ask("*IDN?", "QADMON,KOR,100123/004,5.05"));
  EXPECT_EQ(this->driver.SerialNumber(), "100123/004");
  EXPECT_EQ(this->driver.FirmwareVersion(), "5.05");
  EXPECT_TRUE(this->port->done());
}

TYPED_TEST(SharedMembers, LevelUnitReferenceAndSignalState) {
  this->Use(Wire().ask("UNIT:LEVEL:POWER?", "DBM").cmd("UNIT:LEVEL:POWER DBUV").ask("SENS:REF:UNL?", "\"1\""));
  EXPECT_EQ(this->driver.SetupLevelUnit(), korDBM);
  this->driver.setSetupLevelUnit(korDBUV);
  EXPECT_FALSE(this->driver.ReferenceLocked());
  EXPECT_TRUE(this->port->done());
  this->Use(Wire().ask("SENS:REF:UNL?", "1X"));
  ExpectRaises([&] { this->driver.ReferenceLocked(); }, kInvalid, this->Src("ReferenceLocked"),
               "Device reported an unrecognised equalizer setting (1X)");
}

// ---- the test family on-line ----

class ZxOnSimulator : public ::testing::Test {
 protected:
  ZxOnSimulator() {
    run.Reset();
    const uint16_t tcp = server.ListenTcp();
    server.Start();
    driver = std::dynamic_pointer_cast<zx::clsKorZx>(CreateObject("KordrvZx.clsKorZx"));
    if (!driver) return;
    auto settings = driver->Settings();
    settings->Item("Remote Control")->setValue(Variant("TCP/IP"));
    settings->Item("TCP/IP.Remote Host")->setValue(Variant("127.0.0.1"));
    settings->Item("TCP/IP.Remote Port")->setValue(Variant(int32_t{tcp}));
  }
  ~ZxOnSimulator() override {
    if (driver && driver->OnLine()) driver->setOnLine(false);
    server.Stop();
    run.Reset();
  }

  ScopedVirtualClock clock;
  IPaceletState run;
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
  EXPECT_EQ(driver->InstalledHardware(), "KOR-P8,EXTREF,KOR-P27");
  EXPECT_EQ(driver->Mode(), korQAM);
  driver->setMode(korQAM);
  ExpectRaises([&] { driver->setMode(korATSC); }, kInvalid, "clsKorZx.Mode", "Invalid property value (Mode = ATSC)");

  driver->setInputPort(korReceiver75ohm);
  EXPECT_EQ(driver->InputPort(), korReceiver75ohm);
  driver->setRfCenterFrequency(474000000);
  EXPECT_EQ(driver->RfCenterFrequency(), 474000000);
  EXPECT_GE(driver->SignalPathChanges(), 3);  // on-line, route, tuning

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
