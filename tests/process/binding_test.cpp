// The receiver binding of the setup: IDriver and ICheckHardware.
//
// The option rules are tried first on the shared binding over a stand-in driver whose
// option text the test writes freely (tokens no receiver reports, such as "KOR-P27X"),
// then through the Cx setup and its own clsKorCx over the scripted fake port, whose
// replies come from the simulator's receiver model, and once end to end over TCP/IP.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/ComObject.h"
#include "process/Cx/clsSetup.h"
#include "platform/trasso/Trasso.h"
#include "process/core/DriverBinding.h"
#include "sim/Receiver.h"
#include "sim/Server.h"
#include "tests/driver/DriverFixture.h"
#include "tests/process/SimOverTcp.h"

namespace vel::test {
namespace {

using trasso::PortKind;
using process::cx::clsSetup;

VelError ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const VelError& e) {
    return e;
  }
  ADD_FAILURE() << "no error raised";
  return VelError(0, "", "");
}

int CountOf(const std::vector<std::string>& sent, const std::string& command) {
  return static_cast<int>(std::count(sent.begin(), sent.end(), command));
}

// ---------------------------------------------------------------------------------------
// The shared binding over a stand-in driver.

class StubDriver : public process::BoundDriver, public IDriverSetup, public IDriverIdentify {
 public:
  IDriverSetup& Setup() override { return *this; }
  IDriverIdentify& Identify() override { return *this; }
  int32_t Mode() override {
    ++modeReads;
    return mode;
  }
  void setMode(int32_t value) override { mode = value; }
  void ConfirmMode() override {}
  bool HoldsLink() override { return online; }

  void setOnLine(bool value) override { online = value; }
  bool OnLine() override { return online; }
  std::shared_ptr<IOmnivalNode> Settings() override { return nullptr; }
  std::string Name() override { return ""; }
  void setName(const std::string&) override {}

  std::string FirmwareVersion() override { return "5.05"; }
  std::string SerialNumber() override { return "100123/004"; }
  std::string ModelNumber() override { return "KOR"; }
  std::string Manufacturer() override { return "QADMON"; }
  std::string InstalledHardware() override {
    ++hardwareReads;
    if (hardwareFails) throw VelError(vbObjectError + 2004, "clsKorCx.IDriverIdentify_InstalledHardware",
                                      "Get InstalledHardware failed");
    return hardware;
  }

  std::string hardware;
  bool hardwareFails = false;
  int hardwareReads = 0;
  int32_t mode = vmATSC;
  int modeReads = 0;
  bool online = false;
};

class StubBinding : public process::DriverBinding {
 public:
  StubDriver drv;
  int32_t standard = vmATSC, zin = 75, saw = 0, ref = 0;

 protected:
  process::BoundDriver& Bound() override { return drv; }
  int32_t BindingStandard() override { return standard; }
  int32_t BindingZin() override { return zin; }
  int32_t BindingSawBw() override { return saw; }
  int32_t BindingReferenceSource() override { return ref; }
};

TEST(BindingRules, ModeNeedsTheStandardsOptionAsAWholeToken) {
  struct Row {
    const char* hardware;
    int32_t standard;
    int32_t receiver;
    CheckResults expected;
  } rows[] = {
      {"KOR-P8,KOR-S7,EXTREF", vmATSC, vmATSC, CR_Match},
      {"KOR-S7", vmATSC, vmDVBT, CR_Supported},  // the only token: first and last at once
      {"KOR-P8,KOR-S7X", vmATSC, vmATSC, CR_NotSupported},
      {"KOR-P8,kor-s7", vmATSC, vmATSC, CR_NotSupported},  // case counts
      {"KOR-P33,KOR-S7", vmQAM, vmQAM, CR_NotSupported},   // KOR-P33 is not KOR-P3
      {"KOR-P3,KOR-P33", vmQAM, vmQAM, CR_Match},
      {"KOR-S6", vmJ83A, vmATSC, CR_Supported},
      {"KOR-S6", vmJ83C, vmJ83C, CR_Match},
      {"KOR-S9", vmJ83B, vmJ83B, CR_Match},
      {"KOR-S6", vmJ83B, vmJ83B, CR_NotSupported},
      {"KOR-P21", vmDVBT, vmDVBT, CR_Match},
      {"", vmQAMA, vmQAMA, CR_Match},  // a standard without an option
      {"", vmQAMA, vmATSC, CR_Supported},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.hardware) + " / standard " + std::to_string(r.standard));
    StubBinding b;
    b.drv.hardware = r.hardware;
    b.drv.mode = r.receiver;
    b.standard = r.standard;
    EXPECT_EQ(static_cast<ICheckHardware&>(b).Mode(), r.expected);
    EXPECT_EQ(b.drv.hardwareReads, 1);  // read for every standard
    // Without the option the receiver's standard is not asked.
    EXPECT_EQ(b.drv.modeReads, r.expected == CR_NotSupported ? 0 : 1);
  }
}

TEST(BindingRules, SawFilterExtRefAndInputPortTokens) {
  struct Row {
    const char* what;
    int32_t saw, ref, zin;
    const char* hardware;
    bool sawOk, extOk, inputOk;
  } rows[] = {
      {"2 MHz", 2, 0, 2, "KOR-P29,EAMOD", true, true, true},
      {"6 MHz", 6, 0, 4, "RB,KOR-P24", true, true, true},
      {"7 MHz", 7, 1, 50, "KOR-P26,KOR-P8,EXTREF", true, true, true},
      {"8 MHz", 8, 1, 75, "KOR-P27", true, false, false},
      {"8 MHz needs the whole token", 8, 0, 75, "KOR-P8,KOR-P27X", false, true, true},
      {"8 MHz, token inside another", 8, 0, 75, "XKOR-P27,KOR-P8", false, true, true},
      {"6 MHz filter is not the 7 MHz one", 7, 0, 2, "KOR-P24,KOR-P8", false, true, false},
      {"EXTREF anywhere", 0, 1, 4, "KOR-P8,NOEXTREFS", true, true, false},
      {"EXTREF case counts", 0, 1, 2, "extref,EAMOD", true, false, true},
      {"route tokens anywhere", 0, 0, 75, "XKOR-P8X", true, true, true},
      {"demodulator route needs RB", 0, 0, 4, "KOR-P8,EAMOD", true, true, false},
      {"IF route", 0, 0, 128, "", true, true, true},
      {"unknown route", 0, 0, 3, "KOR-P8,EAMOD,RB", true, true, false},
      {"unknown SAW width", 3, 0, 50, "KOR-P8", true, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    StubBinding b;
    b.drv.hardware = r.hardware;
    b.saw = r.saw;
    b.ref = r.ref;
    b.zin = r.zin;
    EXPECT_EQ(b.SawFilterBw(), r.sawOk);
    EXPECT_EQ(b.ExtRef(), r.extOk);
    EXPECT_EQ(b.InputPort(), r.inputOk);
  }
}

TEST(BindingRules, ChecksThatNeedNoOptionDoNotReadTheOptionsOthersPassTheirFailureOn) {
  StubBinding b;
  b.drv.hardwareFails = true;
  b.saw = 0;
  b.ref = 0;
  EXPECT_TRUE(b.SawFilterBw());
  EXPECT_TRUE(b.ExtRef());
  EXPECT_EQ(b.drv.hardwareReads, 0);

  b.zin = 128;  // passes without a token, yet reads the options
  const VelError e = ErrorOf([&] { b.InputPort(); });
  EXPECT_EQ(e.Number(), vbObjectError + 2004);
  EXPECT_EQ(e.Source(), "clsKorCx.IDriverIdentify_InstalledHardware");
  EXPECT_EQ(e.Description(), "Get InstalledHardware failed");
  b.standard = vmQAMA;
  EXPECT_EQ(ErrorOf([&] { static_cast<ICheckHardware&>(b).Mode(); }).Number(), vbObjectError + 2004);
  b.saw = 8;
  EXPECT_EQ(ErrorOf([&] { b.SawFilterBw(); }).Number(), vbObjectError + 2004);
  b.ref = 1;
  EXPECT_EQ(ErrorOf([&] { b.ExtRef(); }).Number(), vbObjectError + 2004);

  // A receiver whose options cannot be read is not switched; ActivateMode raises the
  // failure, which rests on no failed transfer: an answer.
  b.standard = vmATSC;
  b.drv.mode = vmDVBT;
  EXPECT_EQ(ErrorOf([&] { b.ActivateMode(); }).Number(), vbObjectError + 2004);
  EXPECT_EQ(b.drv.mode, vmDVBT);
}

// ---------------------------------------------------------------------------------------
// The Cx setup over its own clsKorCx, the fake port answering from the receiver model.

// The model's answer to each transfer; a command it does not answer stays silent.
FakePort::Rule ModelRule(sim::Receiver& rx) {
  return [&rx](const std::string& command) -> std::optional<std::string> {
    if (command.empty()) return std::nullopt;
    sim::Response r = rx.Process(command);
    if (!r.hasReply) return std::nullopt;
    return r.text;
  };
}

// Option bits of "READ:INFO:DATA?".
constexpr uint32_t kP8 = 0x1, kEamod = 0x2, kRb = 0x4, kP3 = 0x20, kP33 = 0x1000, kS7 = 0x4000,
                   kExtRef = 0x2000000;

class CxBinding : public DriverTest {
 protected:
  // A receiver of family Cx with these options and filters, in this standard.
  static sim::FamilyProfile Profile(uint32_t mask, std::vector<int> saw = {}, const std::string& mode = "ATSC") {
    sim::FamilyProfile p = sim::FamilyProfile::ForFamily("Cx");
    p.optionMask = mask;
    p.sawFilters = std::move(saw);
    p.mode = mode;
    return p;
  }
  void Use(sim::FamilyProfile p) { rx = std::make_unique<sim::Receiver>(std::move(p)); }
  void Receiver(uint32_t mask, std::vector<int> saw = {}, const std::string& mode = "ATSC") {
    Use(Profile(mask, std::move(saw), mode));
  }
  // The port the driver gets at its next going on-line (the route is GPIB, as in a new
  // driver's settings).
  std::shared_ptr<FakePort> NextPort() {
    // The driver's creation takes throw-away ports of its own: it comes first.
    setup.Kor();
    auto port = std::make_shared<FakePort>(ModelRule(*rx), PortKind::Gpib);
    farm.Next("Trasso.clsGPIB", port);
    return port;
  }
  std::shared_ptr<FakePort> Online() {
    auto port = NextPort();
    setup.setOnline(true);
    EXPECT_TRUE(setup.Online());
    return port;
  }
  ICheckHardware& check() { return setup; }
  IDriver& driver() { return setup; }

  std::unique_ptr<sim::Receiver> rx;
  clsSetup setup;
};

TEST_F(CxBinding, HardwareChecksOfTheSetupAgainstTheReceiversOptions) {
  struct Row {
    const char* what;
    uint32_t mask;
    std::vector<int> saw;
    const char* mode;  // the receiver's standard
    int32_t setupMode, sawBw, ref, zin;
    CheckResults modeOk;
    bool sawOk, extOk, inputOk;
  } rows[] = {
      {"all fitted", kP8 | kEamod | kRb | kP33 | kS7 | kExtRef, {6, 8}, "ATSC", vmATSC, 8, 1, 75,
       CR_Match, true, true, true},
      {"other standard now", kP8 | kS7, {6}, "DVBT", vmATSC, 6, 0, 50, CR_Supported, true, true, true},
      {"no ATSC option", kP8 | kP33, {}, "ATSC", vmATSC, 0, 1, 4, CR_NotSupported, true, false, false},
      {"KOR-P33 is not KOR-P3", kP33 | kEamod, {}, "QAM", vmQAM, 8, 0, 2, CR_NotSupported, false, true, true},
      {"KOR-P3", kP3 | kP33, {2}, "QAM", vmQAM, 2, 0, 128, CR_Match, true, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Receiver(r.mask, r.saw, r.mode);
    auto port = Online();
    setup.setMode(static_cast<VmModes>(r.setupMode));
    setup.setSawBw(r.sawBw);
    setup.setReferenceSource(r.ref);
    setup.setZin(r.zin);
    EXPECT_EQ(check().Mode(), r.modeOk);
    EXPECT_EQ(check().SawFilterBw(), r.sawOk);
    EXPECT_EQ(check().ExtRef(), r.extOk);
    EXPECT_EQ(check().InputPort(), r.inputOk);
    // The options are read from the receiver once per connection.
    EXPECT_EQ(CountOf(port->sent(), "READ:INFO:DATA?"), 1);
    // Asking changes nothing in the receiver: the filter found is written back.
    EXPECT_EQ(rx->Setting("SENSE:ATSC:FILTER:SAW").value_or("OFF"), "OFF");
    setup.setOnline(false);
  }
}

TEST_F(CxBinding, ActivateModeSwitchesOnlyWhenNeededAndAllowed) {
  // Fitted, in another standard: switched, with the receiver's 10 s to settle.
  Receiver(kP8 | kS7, {}, "DVBT");
  auto port = Online();
  setup.setMode(vmATSC);
  EXPECT_EQ(check().Mode(), CR_Supported);
  clock->ResetWaited();
  EXPECT_TRUE(check().ActivateMode());
  EXPECT_EQ(CountOf(port->sent(), "SYST:MODE ATSC"), 1);
  EXPECT_EQ(rx->Setting("SYST:MODE").value_or(""), "ATSC");
  EXPECT_GE(clock->Waited(), 10.0);
  // Already there: nothing is sent.
  EXPECT_TRUE(check().ActivateMode());
  EXPECT_EQ(CountOf(port->sent(), "SYST:MODE ATSC"), 1);
  setup.setOnline(false);

  // Without the option: the receiver's verdict is raised, and the receiver is left alone.
  Receiver(kP8, {}, "DVBT");
  port = Online();
  EXPECT_THROW(check().ActivateMode(), VelError);
  EXPECT_EQ(CountOf(port->sent(), "SYST:MODE ATSC"), 0);
  setup.setOnline(false);

  // The switch fails: the failure is not raised, the read-back decides.
  Receiver(kP8 | kS7, {}, "DVBT");
  port = Online();
  port->FailOn("SYST:MODE ATSC", FakePort::Dropped());
  EXPECT_FALSE(check().ActivateMode());
  EXPECT_GE(CountOf(port->sent(), "SYST:MODE ATSC"), 1);
  EXPECT_EQ(rx->Setting("SYST:MODE").value_or(""), "DVBT");
  setup.setOnline(false);

  // The receiver refuses the switch, naming its error: that refusal is raised, an answer.
  Receiver(kP8 | kS7, {}, "DVBT");
  port = Online();
  setup.setMode(vmATSC);
  rx->RefuseSetting("SYST:MODE");
  try {
    check().ActivateMode();
    ADD_FAILURE() << "nothing raised";
  } catch (const std::exception& e) {
    EXPECT_FALSE(trasso::IsCommunicationFault(e));
    const auto* raised = dynamic_cast<const VelError*>(&e);
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->Source(), "clsKorCx.Mode");
    EXPECT_EQ(raised->Description(), "Let Mode failed.  Error : -224,\"Illegal parameter value\"");
  }
  EXPECT_EQ(CountOf(port->sent(), "SYST:MODE ATSC"), 1);
  EXPECT_EQ(rx->Setting("SYST:MODE").value_or(""), "DVBT");
  setup.setOnline(false);

  // A setup standard the Cx driver cannot drive: its refusal comes before anything is sent,
  // and is raised as the receiver's would be.
  Receiver(kP8 | kS7 | 0x400, {}, "ATSC");
  port = Online();
  setup.setMode(vmDVBT);
  EXPECT_THROW(check().ActivateMode(), VelError);
  EXPECT_EQ(CountOf(port->sent(), "SYST:MODE DVBT"), 0);
  setup.setOnline(false);
}

TEST_F(CxBinding, DriverErrorsOfTheChecksReachTheCaller) {
  Receiver(kP8 | kS7);
  auto port = Online();
  port->FailOn("READ:INFO:DATA?", FakePort::Dropped());
  setup.setZin(128);
  const VelError e = ErrorOf([&] { check().InputPort(); });
  EXPECT_EQ(e.Number(), vbObjectError + 2004);
  EXPECT_EQ(e.Source(), "clsKorCx.IDriverIdentify_InstalledHardware");
  EXPECT_EQ(e.Description(), "Get InstalledHardware failed");
  EXPECT_EQ(ErrorOf([&] { driver().InstalledHardware(); }).Description(), "Get InstalledHardware failed");
  // No option is needed: nothing is read, nothing raised.
  setup.setSawBw(0);
  EXPECT_TRUE(check().SawFilterBw());
  setup.setReferenceSource(0);
  EXPECT_TRUE(check().ExtRef());
  EXPECT_FALSE(check().ActivateMode());
}

// The member's failure reads the same whatever failed (above). A time-out or a lost link told
// nothing of the receiver: a communication fault. A mask past the 32-bit range, or a query
// the receiver refused naming its error, came from the receiver: an answer.
TEST_F(CxBinding, AFailedOptionsReadIsACommunicationFaultOnlyWhenNoReplyCame) {
  struct Row {
    const char* name;
    std::optional<VelError> fault;  // of the transfer; none: the receiver's reply below
    const char* reply;              // the receiver's reply, or "REJECT" for its refusal
    bool toldNothing;
  };
  for (const Row& r : {Row{"timed out", FakePort::TimedOut(), nullptr, true},
                       Row{"dropped", FakePort::Dropped(), nullptr, true},
                       Row{"answered out of range", std::nullopt, "99999999999", false},
                       Row{"answered with bit 31 set", std::nullopt, "2181124097", false},
                       Row{"refused", std::nullopt, "REJECT", false}}) {
    SCOPED_TRACE(r.name);
    Receiver(kP8 | kS7);
    if (r.reply && std::string(r.reply) == "REJECT")
      rx->RejectFor("READ:INFO:DATA?");
    else if (r.reply)
      rx->OverrideReply("READ:INFO:DATA?", r.reply);
    auto port = Online();
    if (r.fault) port->FailOn("READ:INFO:DATA?", *r.fault);
    try {
      driver().InstalledHardware();
      ADD_FAILURE() << "nothing raised";
    } catch (const std::exception& e) {
      EXPECT_EQ(trasso::IsCommunicationFault(e), r.toldNothing);
      const auto* raised = dynamic_cast<const VelError*>(&e);
      ASSERT_NE(raised, nullptr);
      EXPECT_EQ(raised->Number(), vbObjectError + 2004);
      EXPECT_EQ(raised->Description(), "Get InstalledHardware failed");
    }
    if (r.reply && std::string(r.reply) == "REJECT") {
      EXPECT_EQ(CountOf(port->sent(), "READ:INFO:DATA?"), 1) << "a refused query is not asked again";
    }
    setup.setOnline(false);
  }
}

// ---- IDriver.Test ----

TEST_F(CxBinding, TestAcceptsExactlyAKorReceiverInAnyCase) {
  struct Row {
    const char* manufacturer;
    const char* model;
    bool ok;
  } rows[] = {
      {"QADMON", "KOR", true},   {"qadmon", "Kor", true},    {"QADMON ", "KOR", false},
      {"QADMON", "KOR ", false}, {"QADMON", "KOR2", false},  {"QADMONX", "KOR", false},
      {"QADMON", "", false},     {"QAD MON", "KOR", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("\"") + r.manufacturer + "\",\"" + r.model + "\"");
    sim::FamilyProfile p = Profile(kP8 | kS7 | kExtRef, {6});
    p.manufacturer = r.manufacturer;
    p.model = r.model;
    p.firmware = "4.49";
    Use(p);
    auto port = NextPort();
    std::string identity = "old", hardware = "caller's";
    VmModes mode = vmQAM;
    EXPECT_EQ(driver().Test(identity, hardware, mode), r.ok);
    if (r.ok) {
      EXPECT_EQ(identity, std::string(r.manufacturer) + "," + r.model + ",100123/004,4.49");
      EXPECT_EQ(hardware, "KOR-P8,KOR-S7,EXTREF,KOR-P24");
      EXPECT_EQ(mode, vmATSC);
      EXPECT_EQ(setup.Caption(process::cx::MP_SRO), "Symbol Rate Offset (PPM)");
    } else {
      EXPECT_EQ(identity, "");
      EXPECT_EQ(hardware, "caller's");
      EXPECT_EQ(mode, vmQAM);
      EXPECT_EQ(CountOf(port->sent(), "READ:INFO:DATA?"), 0);
      EXPECT_EQ(setup.Caption(process::cx::MP_SRO), "Symbol Rate Offset (Hz)");
    }
    // Always ends off-line, with the receiver given back to local control.
    EXPECT_FALSE(setup.Online());
    EXPECT_FALSE(rx->Remote());
    EXPECT_EQ(port->closes(), 1);
    setup.setCaption(process::cx::MP_SRO, "Symbol Rate Offset (Hz)");
  }
}

TEST_F(CxBinding, TestOfARefusedIdentityIsExactlyThisExchange) {
  setup.Kor();
  auto port = std::make_shared<FakePort>(FakePort::Script{kErrOk,
                                                          {"*CLS;*SRE 0;*ESE 0", std::nullopt},
                                                          kErrOk,
                                                          {"SYST:REM", std::nullopt},
                                                          kErrOk,
                                                          {"*IDN?", "QADMON ,KOR,100123/004,5.05"},
                                                          kErrOk,
                                                          {"SYST:LOC", std::nullopt}},
                                         PortKind::Ethernet);
  // The route the options dialog chose in the driver's settings.
  driver().Settings()->Item("Remote Control")->setValue(Variant("TCP/IP"));
  farm.Next("Trasso.clsEthernet", port);
  std::string identity = "x", hardware = "h";
  VmModes mode = vmDVBT;
  EXPECT_FALSE(driver().Test(identity, hardware, mode));
  EXPECT_TRUE(port->done());
  EXPECT_EQ(identity, "");
  EXPECT_EQ(hardware, "h");
  EXPECT_EQ(mode, vmDVBT);
  EXPECT_FALSE(setup.Online());
  EXPECT_FALSE(setup.Dirty());
}

// Test raises nothing: what its going off-line raised is kept for the caller, until the
// next Test.
TEST_F(CxBinding, TestKeepsTheReceiverLeftInRemoteForItsCaller) {
  setup.Kor();
  driver().Settings()->Item("Remote Control")->setValue(Variant("TCP/IP"));
  for (const bool local : {false, true}) {
    SCOPED_TRACE(local ? "put back to local" : "SYST:LOC not written");
    auto port = std::make_shared<FakePort>(
        FakePort::Script{kErrOk, {"*CLS;*SRE 0;*ESE 0", std::nullopt}, kErrOk, {"SYST:REM", std::nullopt}, kErrOk,
                         {"*IDN?", "OTHER,KOR,1,1"}, kErrOk,
                         local ? FakePort::Exchange{"SYST:LOC", std::nullopt}
                               : FakePort::Raise("SYST:LOC", FakePort::SendTimedOut())},
        PortKind::Ethernet);
    farm.Next("Trasso.clsEthernet", port);
    std::string identity, hardware;
    VmModes mode = vmDVBT;
    EXPECT_FALSE(driver().Test(identity, hardware, mode));
    EXPECT_TRUE(port->done());
    EXPECT_EQ(driver().TestOfflineError(),
              local ? "" : "Receiver may be left in remote: SYST:LOC not sent (" +
                               FakePort::SendTimedOut().Description() + ")");
    EXPECT_FALSE(setup.Online());
  }
}

TEST_F(CxBinding, TestWithNoReceiverReturnsFalseAndTouchesNothing) {
  // The port does not open / it opens but the receiver never answers.
  auto closed = std::make_shared<FakePort>(FakePort::Script{}, PortKind::Gpib);
  closed->OnOpen([](IOmnivalNode&) { return false; });
  auto silent = std::make_shared<FakePort>(FakePort::Rule([](const std::string&) { return std::nullopt; }),
                                           PortKind::Gpib);
  setup.Kor();
  for (const auto& port : {closed, silent}) {
    farm.Next("Trasso.clsGPIB", port);
    std::string identity = "x", hardware = "h";
    VmModes mode = vmDVBT;
    EXPECT_FALSE(driver().Test(identity, hardware, mode));
    EXPECT_EQ(identity, "");
    EXPECT_EQ(hardware, "h");
    EXPECT_EQ(mode, vmDVBT);
    EXPECT_FALSE(setup.Online());
    EXPECT_FALSE(setup.Dirty());
  }
  EXPECT_TRUE(closed->calls().empty());
}

TEST_F(CxBinding, TestWhileOnLineTestsTheReceiverAndLeavesItOffLine) {
  Receiver(kP8 | kS7);
  Online();
  auto second = NextPort();  // unused: the held link is tested
  std::string identity, hardware;
  VmModes mode = vmQAM;
  EXPECT_TRUE(driver().Test(identity, hardware, mode));
  EXPECT_EQ(identity, "QADMON,KOR,100123/004,5.05");
  EXPECT_EQ(mode, vmATSC);
  EXPECT_FALSE(setup.Online());
  EXPECT_TRUE(second->calls().empty());
}

// ---- IDriver.Online and the forwarders ----

TEST_F(CxBinding, GoingOnLineCaptionsTheSymbolRateOffsetByFirmware) {
  struct Row {
    const char* firmware;
    const char* caption;
  } rows[] = {
      {"4.49", "Symbol Rate Offset (PPM)"}, {"4.10", "Symbol Rate Offset (PPM)"},
      {"4.8", "Symbol Rate Offset (Hz)"},   {"5.05", "Symbol Rate Offset (Hz)"},
      {"4.80a", "Symbol Rate Offset (Hz)"}, {"V5.0", "Symbol Rate Offset (PPM)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.firmware);
    sim::FamilyProfile p = Profile(kP8 | kS7);
    p.firmware = r.firmware;
    Use(p);
    setup.SetDirty(false);
    const bool changes = setup.Caption(process::cx::MP_SRO) != r.caption;
    Online();
    EXPECT_EQ(setup.Caption(process::cx::MP_SRO), r.caption);
    EXPECT_EQ(setup.Dirty(), changes);
    // Going off-line leaves the caption as it is.
    setup.SetDirty(false);
    setup.setOnline(false);
    EXPECT_EQ(setup.Caption(process::cx::MP_SRO), r.caption);
    EXPECT_FALSE(setup.Dirty());
  }
}

TEST_F(CxBinding, OnlineAndTheForwardersPassTheDriversStateAndErrorsOn) {
  // A port that does not open: off-line, no error, the caption untouched.
  auto closed = std::make_shared<FakePort>(FakePort::Script{}, PortKind::Gpib);
  closed->OnOpen([](IOmnivalNode&) { return false; });
  setup.Kor();
  farm.Next("Trasso.clsGPIB", closed);
  setup.setOnline(true);
  EXPECT_FALSE(setup.Online());
  EXPECT_FALSE(setup.Dirty());

  // Off-line with no link held: the driver's 2003 reaches the caller, which can tell it
  // beforehand.
  EXPECT_FALSE(setup.HoldsLink());
  const VelError off = ErrorOf([&] { setup.setOnline(false); });
  EXPECT_EQ(off.Number(), 2003);
  EXPECT_EQ(off.Source(), "clsKorCx.OnLine");
  EXPECT_EQ(off.Description(), "Driver already off-line");

  Receiver(kP8 | kS7 | kExtRef, {6});
  Online();
  EXPECT_TRUE(setup.HoldsLink());
  const VelError on = ErrorOf([&] { setup.setOnline(true); });
  EXPECT_EQ(on.Number(), 2002);
  EXPECT_EQ(on.Source(), "clsKorCx.OnLine");
  EXPECT_TRUE(setup.Online());

  EXPECT_EQ(driver().FirmwareVersion(), "5.05");
  EXPECT_EQ(driver().SerialNumber(), "100123/004");
  EXPECT_EQ(driver().InstalledHardware(), "KOR-P8,KOR-S7,EXTREF,KOR-P24");
  // One settings tree, the driver's own: what the options dialog writes, the driver uses.
  auto settings = driver().Settings();
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings, driver().Settings());
  EXPECT_EQ(settings, setup.Kor().Settings());
  setup.setOnline(false);
  EXPECT_FALSE(setup.Online());
  EXPECT_FALSE(setup.HoldsLink());
}

// The firmware read as the link opens fails (the error-queue read before "*IDN?" answered past
// the time-out, or the receiver refusing "*IDN?" itself): the caption is not left as the setup
// file has it once the hardware check has read the identity afresh.
TEST_F(CxBinding, TheCaptionFollowsTheFirmwareTheCheckReadsWhenTheReadAtGoingOnLineFailed) {
  struct Case {
    const char* what;
    bool toldNothing;
  } cases[] = {{"the error-queue read before *IDN? timed out", true}, {"*IDN? refused, the receiver naming an error", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::FamilyProfile p = Profile(kP8 | kS7);
    p.firmware = "4.50";
    Use(p);
    auto port = NextPort();
    // The going on-line's transfers: SYST:ERR?, *CLS..., SYST:ERR?, SYST:REM, then the
    // error-queue read before the identity's "*IDN?".
    if (c.toldNothing)
      port->FailAt(5, FakePort::TimedOut());
    else
      rx->Query("SIM:FAULT REJECT *IDN?,11");  // every try the driver makes
    setup.setCaption(process::cx::MP_SRO, "Symbol Rate Offset (Hz)");
    setup.SetDirty(false);
    try {
      setup.setOnline(true);
      ADD_FAILURE() << "the failed read reaches Online's caller";
    } catch (const std::exception& e) {
      EXPECT_EQ(trasso::IsCommunicationFault(e), c.toldNothing);
    }
    ASSERT_TRUE(setup.Online());
    EXPECT_EQ(setup.Caption(process::cx::MP_SRO), "Symbol Rate Offset (Hz)") << "nothing read yet";
    rx->Query("SIM:FAULT NONE");
    // The check's first read.
    EXPECT_EQ(driver().FirmwareVersion(), "4.50");
    EXPECT_EQ(setup.Caption(process::cx::MP_SRO), "Symbol Rate Offset (PPM)");
    EXPECT_TRUE(setup.Dirty());
    if (c.toldNothing) {
      EXPECT_EQ(CountOf(port->sent(), "*IDN?"), 1) << "asked first by the check";
    }
    setup.setOnline(false);
  }
}

// A stop requested while the receiver is identified: a firmware the receiver already
// reported still captions the symbol-rate offset; the identity read the driver gave up on
// the stop reports none, and the caption stays as the setup has it.
TEST_F(CxBinding, AStopDuringTheIdentificationKeepsOnlyAFirmwareTheReceiverReported) {
  struct Case {
    const char* what;
    bool test;            // IDriver.Test, else going on-line
    const char* stopOn;   // the stop is requested as the receiver answers this
    const char* caption;  // the setup's caption afterwards, from "Symbol Rate Offset (Hz)"
  } cases[] = {
      {"test, stop after the identity was read", true, "READ:INFO:DATA?", "Symbol Rate Offset (PPM)"},
      {"test, stop after the standard was read", true, "SYST:MODE?", "Symbol Rate Offset (PPM)"},
      {"on-line, stop as the identity is read", false, "*IDN?", "Symbol Rate Offset (Hz)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::FamilyProfile p = Profile(kP8 | kS7);
    p.firmware = "4.49";
    Use(p);
    setup.Kor();
    const std::string stopOn = c.stopOn;
    auto port = std::make_shared<FakePort>(
        [model = ModelRule(*rx), stopOn, this](const std::string& command) {
          const auto reply = model(command);
          if (command == stopOn) run.Stop();
          return reply;
        },
        PortKind::Gpib);
    farm.Next("Trasso.clsGPIB", port);
    setup.setCaption(process::cx::MP_SRO, "Symbol Rate Offset (Hz)");
    if (c.test) {
      std::string identity, hardware;
      VmModes mode = vmQAM;
      driver().Test(identity, hardware, mode);
      EXPECT_EQ(identity, "QADMON,KOR,100123/004,4.49");
    } else {
      setup.setOnline(true);
      setup.setOnline(false);
    }
    EXPECT_TRUE(run.StopRequested());
    EXPECT_GE(CountOf(port->sent(), c.stopOn), 1);
    EXPECT_EQ(setup.Caption(process::cx::MP_SRO), c.caption);
    run.Reset();
  }
}

// ---------------------------------------------------------------------------------------
// End to end: the plug-in created by identifier, the receiver simulator over TCP/IP.

TEST(CxBindingEndToEnd, ConnectionTestOverTcpAgainstTheSimulator) {
  SimOverTcp sim;
  sim::Receiver& rx = sim.rx;

  auto object = CreateObject("VelprocCx.clsSetup");
  auto setup = QueryInterface<ISetup>(object);
  auto driver = QueryInterface<IDriver>(object);
  auto check = QueryInterface<ICheckHardware>(object);
  ASSERT_TRUE(setup && driver && check);
  setup->setMode(vmATSC);
  sim.Route(*driver->Settings());

  std::string identity, hardware;
  VmModes mode = vmQAM;
  ASSERT_TRUE(driver->Test(identity, hardware, mode));
  EXPECT_EQ(identity, rx.Profile().IdentityReply());
  EXPECT_EQ(hardware, rx.Profile().OptionTokens());
  EXPECT_EQ(mode, vmATSC);
  EXPECT_FALSE(driver->Online());
  // "SYST:LOC" went out before the link closed; the server reads it on its own thread.
  for (int i = 0; i < 200 && rx.Remote(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(rx.Remote());
  EXPECT_EQ(rx.Count("SYST:LOC"), 1);

  // A run's hardware check on the same link.
  driver->setOnline(true);
  ASSERT_TRUE(driver->Online());
  EXPECT_EQ(check->Mode(), CR_Match);
  EXPECT_TRUE(check->ActivateMode());
  EXPECT_TRUE(check->InputPort());  // a new setup: receiver 75 ohm, KOR-P8 fitted
  driver->setOnline(false);
}

}  // namespace
}  // namespace vel::test
