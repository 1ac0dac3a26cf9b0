// clsKorBx as an object: creation by identifier with its settings tree, going on-line and
// off-line, identity and installed options with the family's SAW probes, and what the
// shared input members drop of the family's state.
#include <gtest/gtest.h>

#include <set>

#include "driver/Bx/clsRegister.h"
#include "platform/error/ErrorService.h"
#include "platform/eventlog/ChronelLog.h"
#include "tests/driver/bx_fixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::bx;

TEST_F(BxTest, CreatedByIdentifierWithItsSettingsTreeAndRegistration) {
  auto created = CreateObjectAs<IDriverSetup>("KordrvBx.clsKorBx");
  ASSERT_TRUE(created);
  auto settings = created->Settings();
  EXPECT_EQ(settings->Name(), "General");
  const std::pair<const char*, const char*> items[] = {
      {"General.Remote Control", "Trasso.clsGPIB"},
      {"General.Log Messages", "-1"},
      {"General.GPIB.Primary Address", "6"},
      {"General.Manufacturer", "QADMON"},
      {"General.RS232.Baud Rate", "19200"},
  };
  for (const auto& [key, value] : items) EXPECT_EQ(settings->Item(key)->Value().ToString(), value) << key;
  EXPECT_FALSE(created->OnLine());
  EXPECT_EQ(CreateObjectAs<IRegister>("KordrvBx.clsRegister")->GetClassName(), "clsKorBx");
  EXPECT_EQ(CreateObjectAs<IRegister>("KordrvBx.clsRegister")->GetClassDescription(), "KorBx");
  EXPECT_TRUE(std::dynamic_pointer_cast<IDriverIdentify>(created));
}

TEST_F(BxTest, OnLineSequenceDropsEveryCacheAndOffLineSaysLocal) {
  auto port = std::make_shared<FakePort>(
      FakePort::Script{kErrOk, {"*CLS;*SRE 0;*ESE 0", std::nullopt}, kErrOk, {"SYST:REM", std::nullopt}, kErrOk,
                       {"SYST:LOC", std::nullopt}},
      trasso::PortKind::Gpib);
  farm.Next("Trasso.clsGPIB", port);
  driver.mblnIdentityValid = driver.mblnInstalledHardwareValid = driver.mblnMeasureModeValid = true;
  driver.mblnImpulseResponseValid = true;
  clock->ResetWaited();
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());
  EXPECT_EQ(driver.mintRetryLimit, 10);
  EXPECT_FLOAT_EQ(port->Timeout(), 5);
  EXPECT_EQ(clock->Waited(), 1);
  EXPECT_FALSE(driver.mblnIdentityValid || driver.mblnInstalledHardwareValid || driver.mblnMeasureModeValid ||
               driver.mblnImpulseResponseValid);
  ExpectRaises([&] { driver.setOnLine(true); }, 2002, "clsKorBx.OnLine", "Driver already on-line");
  driver.setOnLine(false);
  EXPECT_FALSE(driver.OnLine());
  EXPECT_EQ(driver.mintRetryLimit, 0);
  ExpectRaises([&] { driver.setOnLine(false); }, 2003, "clsKorBx.OnLine", "Driver already off-line");
  EXPECT_TRUE(port->done());
}

TEST_F(BxTest, IdentityIsAskedOnceAndItsFieldsAreCutAtCommas) {
  Use(Wire().ask("*IDN?", "QADMON,KOR,100211/007,5.05 (build 3)"));
  EXPECT_EQ(driver.Manufacturer(), "QADMON");
  EXPECT_EQ(driver.ModelNumber(), "KOR");
  EXPECT_EQ(driver.SerialNumber(), "100211/007");
  EXPECT_EQ(driver.FirmwareVersion(), "5.05");
  EXPECT_EQ(driver.Identity(), "QADMON,KOR,100211/007,5.05");
  EXPECT_TRUE(port->done());

  // Any failure the receiver signalled is a failed query.
  Use(FakePort::Script{kErrOk, FakePort::Raise("*IDN?", FakePort::Error(trasso::kErrDeviceError, "Device error")),
                       FakePort::Exchange("SYST:ERR?", kReceiverError)});
  driver.mblnIdentityValid = false;
  driver.mintRetryLimit = 0;
  ExpectRaises([&] { driver.Identity(); }, kQueryFailed, "clsKorBx.Identity",
               "Get Identity failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());
}

// An identity is four texts, none empty: any other reply is asked again, and one that is
// none at every try fails the read with what came, storing nothing.
TEST_F(BxTest, AReplyWithoutFourTextsIsNoIdentity) {
  for (const char* reply : {"", ",,,", "QADMON,KOR,100211/007", "QADMON,,1,5.05", "QADMON, ,1,5.05", ",KOR,1,5.05,"}) {
    SCOPED_TRACE(reply);
    const std::string came = reply;
    UseRule([&](const std::string& cmd) -> std::optional<std::string> {
      return cmd == "SYST:ERR?" ? std::string("0,\"No error\"") : came;
    });
    driver.mblnIdentityValid = false;
    try {
      driver.Identity();
      ADD_FAILURE() << "taken as an identity";
    } catch (const VelError& e) {
      EXPECT_EQ(trasso::WhatHappened(e),
                std::string("Get Identity failed: The reply to *IDN? could not be read: \"") + reply + "\"");
    }
    EXPECT_FALSE(driver.mblnIdentityValid);
  }
}

// A receiver with its SAW filters: a filter that is not fitted is refused and stays as it was.
struct SawReceiver {
  std::string mask;
  std::set<std::string> fitted;
  std::string saw = "OFF";
  std::vector<std::string> written{};

  FakePort::Rule Rule() {
    return [this](const std::string& cmd) -> std::optional<std::string> {
      if (cmd == "SYST:ERR?") return "0,\"No error\"";
      if (cmd == "READ:INFO:DATA?") return mask;
      if (cmd == "SENSE:DVBT:FILTER:SAW?") return saw;
      const std::string header = "SENSE:DVBT:FILTER:SAW ";
      if (cmd.rfind(header, 0) == 0) {
        const std::string word = cmd.substr(header.size());
        written.push_back(word);
        if (word == "OFF" || fitted.count(word)) saw = word;
      }
      return std::nullopt;
    };
  }
};

TEST_F(BxTest, InstalledHardwareFromTheMaskAndTheThreeProbesWithTheFilterRestored) {
  const std::tuple<const char*, std::set<std::string>, const char*> cases[] = {
      {"3", {"MHZ6", "MHZ8"}, "KOR-P8,EAMOD,KOR-P24,KOR-P27"},
      {"65536", {}, "EXTMEM"},
      {"8323072", {}, "EXTMEM"},
      {"0", {}, ""},
      {"33554432", {"MHZ7"}, "EXTREF,KOR-P26"},
  };
  for (const bool logged : {true, false}) {
    IChronelLog().setCategoryEnabled(4, logged);
    for (const auto& [mask, fitted, list] : cases) {
      SCOPED_TRACE(std::string(mask) + (logged ? " logged" : " not logged"));
      SawReceiver rx{mask, fitted};
      UseRule(rx.Rule());
      driver.mblnInstalledHardwareValid = false;
      driver.mblnImpulseResponseValid = true;
      EXPECT_EQ(driver.InstalledHardware(), list);
      EXPECT_TRUE(driver.mblnInstalledHardwareValid);
      // The three probes in order, then the filter found before.
      EXPECT_EQ(rx.written, (std::vector<std::string>{"MHZ6", "MHZ7", "MHZ8", "OFF"}));
      EXPECT_EQ(rx.saw, "OFF");
      EXPECT_FALSE(driver.mblnImpulseResponseValid);
      // The user's choice for error messages is put back as it was.
      EXPECT_EQ(IChronelLog().CategoryEnabled(4), logged);
      // Kept: no second query.
      const size_t sent = port->sent().size();
      EXPECT_EQ(driver.InstalledHardware(), list);
      EXPECT_EQ(port->sent().size(), sent);
    }
  }
  IChronelLog().setCategoryEnabled(4, true);

  // A failed mask query is the member's plain failure.
  Use(FakePort::Script{kErrOk, FakePort::Raise("READ:INFO:DATA?", FakePort::Dropped())});
  driver.mblnInstalledHardwareValid = false;
  ExpectRaises([&] { driver.InstalledHardware(); }, kQueryFailed, "clsKorBx.IDriverIdentify_InstalledHardware",
               "Get InstalledHardware failed");
  EXPECT_FALSE(driver.mblnInstalledHardwareValid);
}

TEST_F(BxTest, SharedInputMembersDropTheImpulseResponse) {
  const std::pair<const char*, std::function<void(clsKorBx&)>> cases[] = {
      {"route", [](clsKorBx& d) { d.setInputPort(korDemod); }},
      {"reference", [](clsKorBx& d) { d.setSetup10MhzRef(korExternal); }},
      {"attenuator", [](clsKorBx& d) { d.setInputAttenuation(korAtten10); }},
  };
  for (const auto& [what, call] : cases) {
    SCOPED_TRACE(what);
    UseRule(Always("RF"));
    driver.mblnImpulseResponseValid = true;
    call(driver);
    EXPECT_FALSE(driver.mblnImpulseResponseValid);
    // No route is read: the attenuator is set on any input.
    EXPECT_EQ(Sent(*port, "ROUTE:ISELECT?"), 0);
  }
  // A refused reference leaves the kept response.
  Use(Wire().refused("SENS:REF INT"));
  driver.mblnImpulseResponseValid = true;
  ExpectRaises([&] { driver.setSetup10MhzRef(korInternal); }, kCommandFailed, "clsKorBx.Setup10MhzRef",
               "Let Setup10MhzRef failed.  Error : " + kReceiverError);
  EXPECT_TRUE(driver.mblnImpulseResponseValid);
}

}  // namespace
}  // namespace vel::test
