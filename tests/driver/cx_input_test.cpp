// clsKorCx against the scripted port: reset and screen shot, input route and
// adjacent-channel filter, attenuation, reference source, level unit and clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "platform/runtime/Clock.h"
#include "platform/trasso/Trasso.h"
#include "tests/driver/CxSettingsFixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::cx;

constexpr int32_t kBadInputPort = vbObjectError + 2018;
constexpr int32_t kNotAvailable = vbObjectError + 2019;
constexpr int32_t kBadRemoteControlPort = vbObjectError + 2024;

ByteArray Bytes(const std::string& text) { return ByteArray(text.begin(), text.end()); }

// The route read that every attenuation member begins with; on a receiver with option
// KOR-P8 the RF route is followed by its impedance.
Wire Routed(const std::string& route, const std::string& impedance = "") {
  Wire w;
  w.ask("ROUTE:ISELECT?", route);
  if (!impedance.empty()) w.ask("INPUT:ATTENUATION:IMP?", impedance);
  return w;
}

class CxInput : public CxSettings {
 protected:
  // The receiver's option list as already read (nothing asked of the receiver).
  void Options(const std::string& list) {
    driver.mstrInstalledHardware = list;
    driver.mblnInstalledHardwareValid = true;
  }
  void Firmware(const std::string& version) {
    driver.mstrIdentity = "QADMON,KOR,100123/004," + version;
    driver.mblnIdentityValid = true;
  }
  // Time-outs in force at the screen-buffer reads.
  std::vector<float> BlockReadTimeouts() {
    std::vector<float> out;
    for (const auto& c : port->calls())
      if (c.kind == FakePort::Call::Kind::ReadBytes) out.push_back(c.timeout);
    return out;
  }
  void SetBaud(const std::string& baud) {
    auto item = driver.Settings()->Item("RS232.Baud Rate");
    item->setList("");
    item->setValue(Variant(baud));
  }
};

// ---------------------------------------------------------------- reset

TEST_F(CxInput, ResetSendsUnderALongTimeoutWaitsAndForgetsTheMeasurementMode) {
  Use(Wire().cmd("SYST:RES").ask("SENS:ATSC:MEAS?", "CCDF"));
  driver.mblnMeasureModeValid = driver.mblnGhostPatternValid = true;
  driver.mlngMeasureMode = korPJIT;
  driver.mblnIdentityValid = driver.mblnInstalledHardwareValid = true;
  driver.Reset();
  EXPECT_EQ(TimeoutAt("SYST:RES"), 100);
  EXPECT_EQ(port->Timeout(), 5);
  EXPECT_EQ(Waited(), 15);
  EXPECT_FALSE(driver.mblnGhostPatternValid);
  EXPECT_TRUE(driver.mblnIdentityValid && driver.mblnInstalledHardwareValid);
  // The next measurement-mode read asks the receiver.
  EXPECT_EQ(driver.MeasureMode(), korCCDF);
  EXPECT_EQ(port->calls()[1].kind, FakePort::Call::Kind::Write);  // no answer is read
  EXPECT_TRUE(port->done());
}

TEST_F(CxInput, ResetFailures) {
  const VelError dropped = FakePort::Dropped();
  struct Case {
    FakePort::Script script;
    int32_t number;
    std::string source;
    std::string text;
  };
  const Case cases[] = {
      {Wire().refused("SYST:RES").s, kCommandFailed, "clsKorCx.Reset", "Reset failed.  Error : " + kReceiverError},
      // A time-out is reported with the queue's entry as well, here none.
      {{kErrOk, FakePort::Raise("SYST:RES", FakePort::SendTimedOut()), kErrOk}, kCommandFailed, "clsKorCx.Reset",
       std::string("Reset failed.  Error : ") + kNoErrorText()},
      {{kErrOk, FakePort::Raise("SYST:RES", dropped)}, dropped.Number(), dropped.Source(), dropped.Description()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Use(c.script);
    driver.mblnMeasureModeValid = true;
    ExpectRaises([&] { driver.Reset(); }, c.number, c.source, c.text);
    EXPECT_EQ(port->Timeout(), 5);
    EXPECT_EQ(Waited(), 0);
    EXPECT_FALSE(driver.mblnMeasureModeValid);
    EXPECT_TRUE(port->done());
  }
  CxState offline;
  ExpectRaises([&] { offline.Reset(); }, kCommandFailed, "clsKorCx.Reset", "Reset failed");
}

// ---------------------------------------------------------------- screen shot

TEST_F(CxInput, ScreenShotModesWithoutCaptureOrTransferSendNothing) {
  Use(FakePort::Script{});
  for (int mode : {0, int{korIncludeHeader}, 8, 16 | korIncludeHeader}) {
    ByteArray buffer = Bytes("kept");
    EXPECT_TRUE(driver.ScreenShot(static_cast<KorScreenShotModes>(mode), buffer)) << mode;
    EXPECT_EQ(buffer, Bytes("kept"));
  }
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  EXPECT_TRUE(port->done());
}

TEST_F(CxInput, ScreenShotCaptureIsConfirmedByZero) {
  const std::tuple<int, const char*, bool> cases[] = {
      {korCapture, "0", true},
      {korCapture, "\"0\"", true},
      {korCapture, "1", false},
      {korCapture | korTransfer | korIncludeHeader, "1", false},
  };
  for (const auto& [mode, answer, confirmed] : cases) {
    SCOPED_TRACE(answer);
    Use(Wire().ask("READ:SCREEN:BUFFER?", answer));
    ByteArray buffer = Bytes("kept");
    EXPECT_EQ(driver.ScreenShot(static_cast<KorScreenShotModes>(mode), buffer), confirmed);
    EXPECT_EQ(buffer, Bytes("kept"));
    EXPECT_TRUE(port->done());  // no "READ:BUFFER:PCX?"
  }
  // A stop during the capture: False, nothing transferred.
  run.Stop();
  UseRule(Always("0"));
  ByteArray buffer = Bytes("kept");
  EXPECT_FALSE(driver.ScreenShot(static_cast<KorScreenShotModes>(korCapture | korTransfer), buffer));
  EXPECT_EQ(buffer, Bytes("kept"));
  EXPECT_EQ(Sent(*port, "READ:BUFFER:PCX?"), 0);
}

TEST_F(CxInput, ScreenShotTransfersTheBlockWithOrWithoutItsHeader) {
  for (bool header : {true, false}) {
    SCOPED_TRACE(header);
    // Bytes after the block are not read.
    Use(Wire().ask("READ:SCREEN:BUFFER?", "0").ask("READ:BUFFER:PCX?", std::string("#15A\0C\nEtrailing", 16)));
    ByteArray buffer;
    const int mode = korCapture | korTransfer | (header ? korIncludeHeader : 0);
    EXPECT_TRUE(driver.ScreenShot(static_cast<KorScreenShotModes>(mode), buffer));
    EXPECT_EQ(buffer, Bytes(header ? std::string("#15A\0C\nE", 8) : std::string("A\0C\nE", 5)));
    // "#", the digit count, the length, the data.
    std::vector<int> counts;
    for (const auto& c : port->calls())
      if (c.kind == FakePort::Call::Kind::ReadBytes) counts.push_back(c.count);
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 5}));
    EXPECT_EQ(port->pending(), 8u);
    EXPECT_TRUE(port->done());
  }
}

TEST_F(CxInput, ScreenShotTimeoutFollowsTheRouteAndIsPutBack) {
  const std::tuple<const char*, const char*, float> cases[] = {
      {"GPIB", "19200", 9},    {"TCP/IP", "19200", 60}, {"RS232", "1200", 60}, {"RS232", "2400", 34},
      {"RS232", "4800", 22},   {"RS232", "9600", 15},   {"RS232", "19200", 12},
      {"RS232", "38400", 5},  // a rate outside the table keeps the connection's
  };
  for (const auto& [route, baud, seconds] : cases) {
    SCOPED_TRACE(std::string(route) + " " + baud);
    driver.setRoute(route);
    SetBaud(baud);
    Use(Wire().ask("READ:BUFFER:PCX?", "#13xyz"));
    ByteArray buffer;
    EXPECT_TRUE(driver.ScreenShot(korTransfer, buffer));
    EXPECT_EQ(buffer, Bytes("xyz"));
    EXPECT_EQ(BlockReadTimeouts(), std::vector<float>(4, seconds));
    EXPECT_EQ(port->Timeout(), 5);
    EXPECT_TRUE(port->done());
  }
}

TEST_F(CxInput, ScreenShotRefusesTheGuiRouteAfterTheCapture) {
  driver.setRoute("GUI");
  // No error queue on this route.
  Use(FakePort::Script{{"READ:SCREEN:BUFFER?", "0"}});
  ByteArray buffer = Bytes("kept");
  ExpectRaises([&] { driver.ScreenShot(static_cast<KorScreenShotModes>(korCapture | korTransfer), buffer); },
               kBadRemoteControlPort, "clsKorCx.ScreenShot", "Remote Control Port does not support operation");
  EXPECT_EQ(buffer, Bytes("kept"));
  EXPECT_EQ(port->Timeout(), 5);
  EXPECT_TRUE(port->done());
}

TEST_F(CxInput, ScreenShotMalformedBlocksFailAndLeaveTheBufferAndTimeout) {
  const std::pair<std::string, std::string> cases[] = {
      {"X15ABCDE", "Get ScreenShot failed"},
      {"#0ABCDE", "Get ScreenShot failed"},  // the indefinite-length form
      {"#A5ABCDE", "Get ScreenShot failed"},
      {"#2x5ABCDE", "Get ScreenShot failed"},
      {"#100", "Get ScreenShot failed"},
      {"#3000ABC", "Get ScreenShot failed"},
      {"#9999999999", "Get ScreenShot failed.  Error : the block announces 999999999 bytes, more than a screen "
                      "image (16777216)"},
  };
  for (const auto& [block, text] : cases) {
    SCOPED_TRACE(block);
    // The receiver sends the block and then nothing more.
    UseRule([block = block](const std::string& cmd) -> std::optional<std::string> {
      if (cmd == "SYST:ERR?") return kNoErrorText();
      if (cmd == "READ:BUFFER:PCX?") return block;
      return std::nullopt;
    });
    ByteArray buffer = Bytes("kept");
    ExpectRaises([&] { driver.ScreenShot(static_cast<KorScreenShotModes>(korTransfer | korIncludeHeader), buffer); },
                 kQueryFailed, "clsKorCx.ScreenShot", text);
    EXPECT_EQ(buffer, Bytes("kept"));
    EXPECT_EQ(port->Timeout(), 5);
  }
}

TEST_F(CxInput, ScreenShotFailuresOfTheTransfers) {
  ByteArray buffer = Bytes("kept");
  // The link drops in the middle of the image.
  Use(FakePort::Script{kErrOk, {"READ:BUFFER:PCX?", "#15AB"}, FakePort::Raise(std::nullopt, FakePort::Dropped())});
  const VelError dropped = FakePort::Dropped();
  ExpectRaises([&] { driver.ScreenShot(korTransfer, buffer); }, dropped.Number(), dropped.Source(),
               dropped.Description());
  EXPECT_EQ(buffer, Bytes("kept"));
  EXPECT_EQ(port->Timeout(), 5);
  EXPECT_TRUE(port->done());

  Use(Wire().refused("READ:SCREEN:BUFFER?"));
  ExpectRaises([&] { driver.ScreenShot(korCapture, buffer); }, kQueryFailed, "clsKorCx.ScreenShot",
               "Get ScreenShot failed.  Error : " + kReceiverError);
  Use(FakePort::Script{kErrOk, FakePort::Raise("READ:BUFFER:PCX?", dropped)});
  ExpectRaises([&] { driver.ScreenShot(korTransfer, buffer); }, dropped.Number(), dropped.Source(),
               dropped.Description());
  EXPECT_EQ(port->Timeout(), 5);
  // A stop while the block is read: the read delivers nothing, and the shot fails.
  run.Stop();
  Use(FakePort::Script{kErrOk, FakePort::Raise("READ:BUFFER:PCX?", FakePort::TimedOut())});
  ExpectRaises([&] { driver.ScreenShot(korTransfer, buffer); }, kQueryFailed, "clsKorCx.ScreenShot",
               "Get ScreenShot failed");
  EXPECT_EQ(port->Timeout(), 5);
  run.Reset();
  CxState offline;
  ExpectRaises([&] { offline.ScreenShot(korTransfer, buffer); }, kQueryFailed, "clsKorCx.ScreenShot",
               "Get ScreenShot failed");
  EXPECT_EQ(buffer, Bytes("kept"));
}

TEST_F(CxInput, ScreenShotReadsALargeImageInSlices) {
  std::string image(40000, '\0');
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7);
  Use(Wire().ask("READ:BUFFER:PCX?", "#540000" + image));
  ByteArray buffer;
  EXPECT_TRUE(driver.ScreenShot(korTransfer, buffer));
  EXPECT_EQ(buffer, Bytes(image));
  std::vector<int> counts;
  for (const auto& c : port->calls())
    if (c.kind == FakePort::Call::Kind::ReadBytes) counts.push_back(c.count);
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 5, 32767, 40000 - 32767}));
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- input route

TEST_F(CxInput, InputPortLetSendsTheRouteWaitsAndThenTheImpedance) {
  const std::tuple<KorInputPorts, const char*, const char*, const char*> cases[] = {
      {korReceiver75ohm, "KOR-P8,KOR-S7", "RF", "O75"}, {korReceiver50ohm, "KOR-P8", "RF", "O50"},
      {korReceiver75ohm, "KOR-S7", "RF", nullptr},      {korReceiver50ohm, "", "RF", nullptr},
      {korReceiver, "KOR-P8", "RF", nullptr},           {korDemod, "KOR-P8", "DEM", nullptr},
      {korIF, "", "IF", nullptr},
  };
  for (const auto& [value, options, route, impedance] : cases) {
    SCOPED_TRACE(std::to_string(value) + " [" + options + "]");
    Wire w;
    w.cmd(std::string("ROUT:ISEL ") + route);
    if (impedance) w.cmd(std::string("INP:ATT:IMP ") + impedance);
    Use(w);
    Options(options);
    driver.mblnGhostPatternValid = true;
    driver.setInputPort(value);
    EXPECT_EQ(Waited(), 1);
    EXPECT_FALSE(driver.mblnGhostPatternValid);
    EXPECT_TRUE(port->done());
  }
}

TEST_F(CxInput, InputPortLetRefusalsAndFailures) {
  Use(FakePort::Script{});
  driver.mblnGhostPatternValid = true;
  for (int value : {3, 0, 129, -2}) {
    ExpectRaises([&] { driver.setInputPort(static_cast<KorInputPorts>(value)); }, kInvalid, "clsKorCx.InputPort",
                 "Invalid Property Value (InputPort = " + std::to_string(value) + ")");
  }
  EXPECT_TRUE(driver.mblnGhostPatternValid);
  EXPECT_TRUE(port->done());

  // The impedance refused: the route has gone out and the echo pattern is forgotten.
  Use(Wire().cmd("ROUT:ISEL RF").refused("INP:ATT:IMP O75"));
  Options("KOR-P8");
  ExpectRaises([&] { driver.setInputPort(korReceiver75ohm); }, kCommandFailed, "clsKorCx.InputPort",
               "Let InputPort failed.  Error : " + kReceiverError);
  EXPECT_FALSE(driver.mblnGhostPatternValid);
  EXPECT_TRUE(port->done());

  // The option read fails: a failed let, nothing sent.
  driver.mblnInstalledHardwareValid = false;
  Use(FakePort::Script{kErrOk, FakePort::Raise("READ:INFO:DATA?", FakePort::Dropped())});
  ExpectRaises([&] { driver.setInputPort(korReceiver50ohm); }, kCommandFailed, "clsKorCx.InputPort",
               "Let InputPort failed");
  EXPECT_TRUE(port->done());
}

TEST_F(CxInput, InputPortGetAsksForTheImpedanceOnlyWithTheOption) {
  struct Case {
    const char* options;
    Wire wire;
    KorInputPorts result;
  };
  const Case cases[] = {
      {"", Routed("RF"), korReceiver},
      {"", Routed("DEM"), korDemod},
      {"", Routed("IF"), korIF},
      {"KOR-P8", Routed("RF", "O50"), korReceiver50ohm},
      {"KOR-P8", Routed("RF", "\"O75\""), korReceiver75ohm},
      {"KOR-P8", Routed("DEM"), korDemod},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    Use(c.wire);
    Options(c.options);
    EXPECT_EQ(driver.InputPort(), c.result);
    EXPECT_TRUE(port->done());
  }
}

TEST_F(CxInput, InputPortGetUnrecognisedRepliesStopAndFailure) {
  const std::tuple<const char*, Wire, const char*> cases[] = {
      {"", Routed("RFX"), "RFX"},
      {"KOR-P8", Routed("RF", "O750"), "O750"},
  };
  for (const auto& [options, wire, quoted] : cases) {
    SCOPED_TRACE(quoted);
    Use(wire);
    Options(options);
    ExpectRaises([&] { driver.InputPort(); }, kInvalid, "clsKorCx.InputPort",
                 std::string("Invalid Property Value  (InputPort = ") + quoted + ")");
    EXPECT_TRUE(port->done());
  }
  Use(Wire().refused("ROUTE:ISELECT?"));
  ExpectRaises([&] { driver.InputPort(); }, kQueryFailed, "clsKorCx.InputPort",
               "Get InputPort failed.  Error : " + kReceiverError);
  run.Stop();
  UseRule(Always("DEM"));
  EXPECT_EQ(static_cast<int>(driver.InputPort()), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
}

TEST_F(CxInput, HighAdjacentChannelPowerFilter) {
  Use(Wire().cmd("INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER ON").cmd("INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER OFF"));
  driver.setInputAttenHighAdjChanPower(korOn);
  driver.setInputAttenHighAdjChanPower(korOff);
  EXPECT_TRUE(port->done());
  for (int value : {2, -1}) {
    ExpectRaises([&] { driver.setInputAttenHighAdjChanPower(static_cast<KorSwitchStates>(value)); }, kInvalid,
                 "clsKorCx.InputAttenHighAdjChanPower", "InputAttenHighAdjChanPower value out of range");
  }
  const std::pair<const char*, KorSwitchStates> replies[] = {
      {"0", korOff}, {"OFF", korOff}, {"1", korOn}, {"ON", korOn}, {"\"ON\"", korOn}, {"ONE", korOff}, {"10", korOff},
  };
  for (const auto& [reply, state] : replies) {
    SCOPED_TRACE(reply);
    Use(Wire().ask("INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER?", reply));
    EXPECT_EQ(driver.InputAttenHighAdjChanPower(), state);
    EXPECT_TRUE(port->done());
  }
  run.Stop();
  UseRule(Always("ON"));
  EXPECT_EQ(driver.InputAttenHighAdjChanPower(), korOff);
}

// ---------------------------------------------------------------- attenuation

TEST_F(CxInput, ReceiverAttenuatorLet) {
  const std::tuple<KorInputAttenuations, const char*, Wire, std::vector<std::string>> cases[] = {
      {korAtten20, "", Routed("RF"), {"INPUT:ATTENUATION:AUTO OFF", "INPUT:ATTENUATION 20"}},
      {korAttenAuto, "", Routed("RF"), {"INPUT:ATTENUATION:AUTO ON"}},
      {korAtten00, "KOR-P8", Routed("RF", "O75"), {"INPUT:ATTENUATION:AUTO OFF", "INPUT:ATTENUATION 0"}},
      // Not a member: the receiver judges it.
      {static_cast<KorInputAttenuations>(7), "", Routed("RF"), {"INPUT:ATTENUATION:AUTO OFF", "INPUT:ATTENUATION 7"}},
  };
  for (const auto& [value, options, route, commands] : cases) {
    SCOPED_TRACE(value);
    Wire w = route;
    for (const auto& c : commands) w.cmd(c);
    Use(w);
    Options(options);
    driver.mblnGhostPatternValid = true;
    driver.setInputAttenuation_Receiver(value);
    EXPECT_FALSE(driver.mblnGhostPatternValid);
    EXPECT_EQ(Waited(), 0);
    EXPECT_TRUE(port->done());
  }
  // The second command refused: the echo pattern flag stays.
  Use(Routed("RF").cmd("INPUT:ATTENUATION:AUTO OFF").refused("INPUT:ATTENUATION 25"));
  Options("");
  driver.mblnGhostPatternValid = true;
  ExpectRaises([&] { driver.setInputAttenuation(korAtten25); }, kCommandFailed, "clsKorCx.InputAttenuation_Receiver",
               "Let InputAttenuation_Receiver failed.  Error : " + kReceiverError);
  EXPECT_TRUE(driver.mblnGhostPatternValid);
  EXPECT_TRUE(port->done());
}

TEST_F(CxInput, ReceiverAttenuatorGet) {
  struct Case {
    Wire wire;
    KorInputAttenuations result;
  };
  const Case cases[] = {
      {Routed("RF").ask("INPUT:ATTENUATION:AUTO?", "ON"), korAttenAuto},
      {Routed("RF").ask("INPUT:ATTENUATION:AUTO?", "1"), korAttenAuto},
      {Routed("RF").ask("INPUT:ATTENUATION:AUTO?", "OFF").ask("INPUT:ATTENUATION?", "25"), korAtten25},
      {Routed("RF").ask("INPUT:ATTENUATION:AUTO?", "0").ask("INPUT:ATTENUATION?", "\"55\""), korAtten55},
      {Routed("RF").ask("INPUT:ATTENUATION:AUTO?", "0").ask("INPUT:ATTENUATION?", "0"), korAtten00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    Use(c.wire);
    Options("");
    EXPECT_EQ(driver.InputAttenuation_Receiver(), c.result);
    EXPECT_TRUE(port->done());
  }
  // The value alone, also while the attenuator is automatic.
  Use(Routed("RF", "O50").ask("INPUT:ATTENUATION?", "30"));
  Options("KOR-P8");
  EXPECT_EQ(driver.InputAttenuationValue(), korAtten30);
  EXPECT_TRUE(port->done());
}

TEST_F(CxInput, ReceiverAttenuatorUnrecognisedAndFailedReads) {
  const std::string auto0 = "INPUT:ATTENUATION:AUTO?";
  struct Case {
    Wire wire;
    std::function<void(CxState&)> read;
    int32_t number;
    std::string source;
    std::string text;
  };
  const auto receiver = [](CxState& d) { d.InputAttenuation_Receiver(); };
  const auto value = [](CxState& d) { d.InputAttenuationValue_Receiver(); };
  const Case cases[] = {
      {Routed("RF").ask(auto0, "ONX"), receiver, kInvalid, "clsKorCx.InputAttenuation_Receiver",
       "Device reported an unrecognised attenuator setting (ONX)"},
      {Routed("RF").ask(auto0, "OFF").ask("INPUT:ATTENUATION?", "60"), receiver, kInvalid,
       "clsKorCx.InputAttenuation_Receiver", "Device reported an unrecognised attenuator setting (60)"},
      {Routed("RF").ask("INPUT:ATTENUATION?", "<52"), value, kInvalid, "clsKorCx.InputAttenuationValue_Receiver",
       "Device reported an unrecognised attenuator setting (<52)"},
      {Routed("RF").ask("INPUT:ATTENUATION?", "5x"), value, kQueryFailed, "clsKorCx.InputAttenuationValue_Receiver",
       "Get InputAttenuationValue_Receiver failed"},
      {Routed("RF").ask(auto0, "0").ask("INPUT:ATTENUATION?", "50000"), receiver, kQueryFailed,
       "clsKorCx.InputAttenuation_Receiver", "Get InputAttenuation_Receiver failed"},
      {Routed("RF").refused(auto0), [](CxState& d) { d.InputAttenuation(); }, kQueryFailed,
       "clsKorCx.InputAttenuation_Receiver", "Get InputAttenuation_Receiver failed.  Error : " + kReceiverError},
      // An error of the route read itself comes from InputPort.
      {Wire().refused("ROUTE:ISELECT?"), value, kQueryFailed, "clsKorCx.InputPort",
       "Get InputPort failed.  Error : " + kReceiverError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Use(c.wire);
    Options("");
    ExpectRaises([&] { c.read(driver); }, c.number, c.source, c.text);
    EXPECT_TRUE(port->done());
  }
}

TEST_F(CxInput, RouteGuardsRefuseTheWrongRouteBeforeSendingAnything) {
  struct Case {
    const char* member;
    const char* route;
    std::function<void(CxState&)> call;
  };
  const Case cases[] = {
      {"InputAttenuation_Receiver", "DEM", [](CxState& d) { d.setInputAttenuation_Receiver(korAtten10); }},
      {"InputAttenuation_Receiver", "IF", [](CxState& d) { d.InputAttenuation_Receiver(); }},
      {"InputAttenuation_Receiver", "IF", [](CxState& d) { d.InputAttenuation(); }},
      {"InputAttenuationValue_Receiver", "DEM", [](CxState& d) { d.InputAttenuationValue(); }},
      {"InputAttenuationMode_Receiver", "DEM", [](CxState& d) { d.setInputAttenuationMode_Receiver(korRxAttenLoNoise); }},
      {"InputAttenuationMode_Receiver", "IF", [](CxState& d) { d.InputAttenuationMode_Receiver(); }},
      {"InputAttenuation_Demod", "RF", [](CxState& d) { d.setInputAttenuation_Demod(korDemodAttenAuto); }},
      // The route guard comes before the value check.
      {"InputAttenuation_Demod", "RF", [](CxState& d) { d.setInputAttenuation_Demod(static_cast<KorDemodAttenuations>(5)); }},
      {"InputAttenuation_Demod", "IF", [](CxState& d) { d.InputAttenuation_Demod(); }},
      {"InputAttenuationValue_Demod", "RF", [](CxState& d) { d.InputAttenuationValue_Demod(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " on " + c.route);
    Use(Routed(c.route));
    Options("");
    Firmware("5.05");
    ExpectRaises([&] { c.call(driver); }, kBadInputPort, std::string("clsKorCx.") + c.member,
                 "Wrong input port selected");
    EXPECT_TRUE(port->done());
  }
}

TEST_F(CxInput, DuringAStopSomeGuardsPassAndOthersRefuse) {
  run.Stop();
  Firmware("5.05");
  Options("");
  // Skipped: straight to the member's own commands.
  Use(Wire().cmd("INPUT:ATTENUATION:AUTO OFF").cmd("INPUT:ATTENUATION 15"));
  driver.setInputAttenuation_Receiver(korAtten15);
  EXPECT_TRUE(port->done());
  Use(Wire().cmd("INPUT:ATTENUATION:DEM MNHI"));
  driver.setInputAttenuation_Demod(korDemodManualHigh);
  EXPECT_TRUE(port->done());
  UseRule(Always("ON"));
  EXPECT_EQ(driver.InputAttenuation_Receiver(), korAtten00);
  EXPECT_EQ(driver.InputAttenuationValue_Receiver(), korAtten00);
  EXPECT_EQ(static_cast<int>(driver.InputAttenuation_Demod()), 0);
  EXPECT_EQ(Sent(*port, "ROUTE:ISELECT?"), 0);
  // Tested whatever the stop: the route reads 0 during a stop.
  const std::pair<const char*, std::function<void()>> refused[] = {
      {"InputAttenuationMode_Receiver", [&] { driver.setInputAttenuationMode_Receiver(korRxAttenNormal); }},
      {"InputAttenuationMode_Receiver", [&] { driver.InputAttenuationMode_Receiver(); }},
      {"InputAttenuationValue_Demod", [&] { driver.InputAttenuationValue_Demod(); }},
  };
  for (const auto& [member, call] : refused) {
    SCOPED_TRACE(member);
    UseRule(Always("RF"));
    ExpectRaises(call, kBadInputPort, std::string("clsKorCx.") + member, "Wrong input port selected");
    EXPECT_EQ(Sent(*port, "ROUTE:ISELECT?"), 1);
  }
}

TEST_F(CxInput, AttenuationModeCommandsDependOnTheRoute) {
  const std::tuple<KorRxAttenModes, const char*, Wire, const char*> cases[] = {
      {korRxAttenLowestDistn, "", Routed("RF"), "INPUT:ATTENUATION:MODE LSD"},
      {korRxAttenNormal, "", Routed("RF"), "INPUT:ATTENUATION:MODE IGN"},
      {korRxAttenLoNoise, "", Routed("RF"), "INPUT:ATTENUATION:MODE LNO"},
      {korRxAttenNormal, "KOR-P8", Routed("RF", "O50"), "INP:ATT:REC NORM"},
      {korRxAttenLoDistn, "KOR-P8", Routed("RF", "O75"), "INP:ATT:REC LDIS"},
  };
  for (const auto& [value, options, route, command] : cases) {
    SCOPED_TRACE(command);
    Wire w = route;
    Use(w.cmd(command));
    Options(options);
    driver.mblnGhostPatternValid = true;
    driver.setInputAttenuationMode_Receiver(value);
    EXPECT_TRUE(driver.mblnGhostPatternValid);
    EXPECT_TRUE(port->done());
  }
  const std::tuple<int, const char*, Wire> refused[] = {
      {korRxAttenLowestDistn, "KOR-P8", Routed("RF", "O50")},
      {4, "", Routed("RF")},
      {-1, "KOR-P8", Routed("RF", "O75")},
  };
  for (const auto& [value, options, route] : refused) {
    SCOPED_TRACE(value);
    Use(route);
    Options(options);
    ExpectRaises([&] { driver.setInputAttenuationMode_Receiver(static_cast<KorRxAttenModes>(value)); }, kInvalid,
                 "clsKorCx.InputAttenuationMode_Receiver", "Invalid Property Value (" + std::to_string(value) + ")");
    EXPECT_TRUE(port->done());
  }
}

TEST_F(CxInput, AttenuationModeReadsEitherCommandSetsWords) {
  const std::tuple<const char*, Wire, const char*, KorRxAttenModes> cases[] = {
      {"", Routed("RF"), "IGN", korRxAttenNormal},
      {"", Routed("RF"), "NORM", korRxAttenNormal},
      {"", Routed("RF"), "LSD", korRxAttenLowestDistn},
      {"KOR-P8", Routed("RF", "O50"), "IGN", korRxAttenNormal},
      {"KOR-P8", Routed("RF", "O75"), "NORM", korRxAttenNormal},
      {"KOR-P8", Routed("RF", "O75"), "LNO", korRxAttenLoNoise},
      {"KOR-P8", Routed("RF", "O75"), "LDIS", korRxAttenLoDistn},
  };
  for (const auto& [options, route, reply, mode] : cases) {
    SCOPED_TRACE(reply);
    Wire w = route;
    Use(w.ask(*options ? "INP:ATT:REC?" : "INP:ATT:MODE?", reply));
    Options(options);
    EXPECT_EQ(driver.InputAttenuationMode_Receiver(), mode);
    EXPECT_TRUE(port->done());
  }
  Use(Routed("RF").ask("INP:ATT:MODE?", "LOW"));
  Options("");
  ExpectRaises([&] { driver.InputAttenuationMode_Receiver(); }, kInvalid, "clsKorCx.InputAttenuationMode_Receiver",
               "Device reported an unrecognised demod attenuator setting (LOW)");
}

TEST_F(CxInput, DemodulatorAttenuation) {
  const std::pair<KorDemodAttenuations, const char*> words[] = {
      {korDemodAttenAuto, "AUTO"},
      {korDemodManualLowAtten, "MNLW"},
      {korDemodManualLowPreamp, "MNLE"},
      {korDemodManualHigh, "MNHI"},
  };
  for (const auto& [value, word] : words) {
    SCOPED_TRACE(word);
    Use(Routed("DEM").cmd(std::string("INPUT:ATTENUATION:DEM ") + word));
    driver.mblnGhostPatternValid = true;
    driver.setInputAttenuation_Demod(value);
    EXPECT_TRUE(driver.mblnGhostPatternValid);
    EXPECT_EQ(Waited(), 0);
    EXPECT_TRUE(port->done());
    Use(Routed("DEM").ask("INPUT:ATTENUATION:DEM?", word));
    EXPECT_EQ(driver.InputAttenuation_Demod(), value);
    EXPECT_TRUE(port->done());
  }
  for (int value : {0, 5}) {
    Use(Routed("DEM"));
    ExpectRaises([&] { driver.setInputAttenuation_Demod(static_cast<KorDemodAttenuations>(value)); }, kInvalid,
                 "clsKorCx.InputAttenuation_Demod",
                 "Invalid Property Value (InputAttenuation_Demod = " + std::to_string(value) + ")");
    EXPECT_TRUE(port->done());
  }
  Use(Routed("DEM").ask("INPUT:ATTENUATION:DEM?", "AUTO2"));
  ExpectRaises([&] { driver.InputAttenuation_Demod(); }, kInvalid, "clsKorCx.InputAttenuation_Demod",
               "Device reported an unrecognised demod attenuator setting (AUTO2)");
}

TEST_F(CxInput, DemodulatorAttenuationStateNeedsFirmware505) {
  Options("");
  // Below 5.05: refused before the route is read.
  for (const char* firmware : {"5.04", "4.99 (beta)", "x5.10"}) {
    SCOPED_TRACE(firmware);
    Use(FakePort::Script{});
    Firmware(firmware);
    ExpectRaises([&] { driver.InputAttenuationValue_Demod(); }, kNotAvailable, "clsKorCx.InputAttenuationValue_Demod",
                 "InputAttenuationValue_Demod is not supported by current firmware.");
    EXPECT_TRUE(port->done());
  }
  const std::pair<const char*, KorDemodAttenVals> states[] = {
      {"0", korDAVManualLowPreamp}, {"1", korDAVManualLowAtten}, {"2", korDAVManualHigh},
      {"10", korDAVAutoLowPreamp},  {"11", korDAVAutoLowAtten},  {"12", korDAVAutoHigh},
  };
  for (const auto& [reply, state] : states) {
    SCOPED_TRACE(reply);
    Use(Routed("DEM").ask("INPUT:ATTENUATION:DEM:VAL?", reply));
    Firmware("5.10");
    EXPECT_EQ(driver.InputAttenuationValue_Demod(), state);
    EXPECT_TRUE(port->done());
  }
  Use(Routed("DEM").ask("INPUT:ATTENUATION:DEM:VAL?", "3"));
  Firmware("5.05");
  ExpectRaises([&] { driver.InputAttenuationValue_Demod(); }, kInvalid, "clsKorCx.InputAttenuationValue_Demod",
               "Device reported an unrecognised demod attenuator setting (3)");
  // An error of the firmware read reaches the caller as it is.
  driver.mblnIdentityValid = false;
  Use(Wire().refused("*IDN?"));
  ExpectRaises([&] { driver.InputAttenuationValue_Demod(); }, kQueryFailed,
               "clsKorCx.IDriverIdentify_FirmwareVersion", "Get FirmwareVersion failed");
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- reference, level unit

TEST_F(CxInput, ReferenceSource) {
  // The external reference goes out whatever the options say.
  Options("KOR-P8");
  Use(Wire().cmd("SENS:REF EXT").cmd("SENS:REF INT"));
  driver.setSetup10MhzRef(korExternal);
  driver.setSetup10MhzRef(korInternal);
  EXPECT_TRUE(port->done());
  for (int value : {2, -1}) {
    ExpectRaises([&] { driver.setSetup10MhzRef(static_cast<KorReferenceSources>(value)); }, kInvalid,
                 "clsKorCx.Setup10MhzRef", "Invalid Property Value");
  }

  // The read leaves the parts of the previous reply as they were.
  driver.ParseResponse("<5 (dB)");
  Use(Wire().ask("SENS:REF?", "EXT").ask("SENS:REF?", "INT").ask("SENS:REF?", "EXTERNAL"));
  EXPECT_EQ(driver.Setup10MhzRef(), korExternal);
  EXPECT_EQ(driver.Setup10MhzRef(), korInternal);
  ExpectRaises([&] { driver.Setup10MhzRef(); }, kInvalid, "clsKorCx.Setup10MhzRef",
               "Device reported an unrecognised equalizer setting (EXTERNAL)");
  EXPECT_EQ(driver.Prefix().ToString(), "<");
  EXPECT_EQ(driver.Postfix().ToString(), "(dB)");
  EXPECT_EQ(driver.ResponseString().ToString(), "<5 (dB)");
  EXPECT_TRUE(port->done());

  run.Stop();
  UseRule(Always("EXT"));
  EXPECT_EQ(driver.Setup10MhzRef(), korInternal);
}

TEST_F(CxInput, LevelUnit) {
  const std::pair<KorSetupLevelUnits, const char*> units[] = {
      {korDBMV, "DBMV"}, {korDBPW, "DBPW"}, {korDBUW, "DBUW"}, {korDBM, "DBM"}, {korDBUV, "DBUV"}, {korMV, "MV"},
  };
  for (const auto& [unit, word] : units) {
    SCOPED_TRACE(word);
    Use(Wire().cmd(std::string("UNIT:LEVEL:POWER ") + word).ask("UNIT:LEVEL:POWER?", word));
    driver.setSetupLevelUnit(unit);
    EXPECT_EQ(driver.SetupLevelUnit(), unit);
    EXPECT_TRUE(port->done());
  }
  Use(FakePort::Script{});
  for (int value : {6, -1}) {
    ExpectRaises([&] { driver.setSetupLevelUnit(static_cast<KorSetupLevelUnits>(value)); }, kInvalid,
                 "clsKorCx.SetupLevelUnit", "Invalid property value (SetupLevelUnit = " + std::to_string(value) + ")");
  }
  EXPECT_TRUE(port->done());
  // A reply that only contains a unit is not taken for one.
  Use(Wire().ask("UNIT:LEVEL:POWER?", "DBMW"));
  ExpectRaises([&] { driver.SetupLevelUnit(); }, kInvalid, "clsKorCx.SetupLevelUnit",
               "Device reported an unrecognised level unit (DBMW)");
  run.Stop();
  UseRule(Always("MV"));
  EXPECT_EQ(driver.SetupLevelUnit(), korDBMV);
}

// ---------------------------------------------------------------- clock

TEST_F(CxInput, ClockWritesSendNumbersJoinedByCommas) {
  const std::pair<double, const char*> times[] = {
      {TimeSerial(23, 59, 59), "SYST:Time 23,59,59"},
      {0, "SYST:Time 0,0,0"},
      {DateSerial(2004, 5, 27) + TimeSerial(9, 5, 3), "SYST:Time 9,5,3"},
  };
  for (const auto& [value, command] : times) {
    Use(Wire().cmd(command));
    driver.setSetupTime(value);
    EXPECT_TRUE(port->done());
  }
  const std::pair<double, const char*> dates[] = {
      {DateSerial(2005, 1, 1), "SYST:DATE 05,1,1"},
      {DateSerial(2004, 5, 27) + TimeSerial(23, 0, 0), "SYST:DATE 04,5,27"},
      {DateSerial(2010, 12, 31), "SYST:DATE 10,12,31"},
      {DateSerial(1999, 10, 9), "SYST:DATE 99,10,9"},
  };
  for (const auto& [value, command] : dates) {
    Use(Wire().cmd(command));
    driver.setSetupDate(value);
    EXPECT_TRUE(port->done());
  }
  // A value that is no date goes nowhere.
  Use(FakePort::Script{});
  ExpectRaises([&] { driver.setSetupTime(kNaN); }, kCommandFailed, "clsKorCx.SetupTime", "Let SetupTime failed");
  ExpectRaises([&] { driver.setSetupDate(1e12); }, kCommandFailed, "clsKorCx.SetupDate", "Let SetupDate failed");
  EXPECT_TRUE(port->done());
  Use(Wire().refused("SYST:Time 1,2,3"));
  ExpectRaises([&] { driver.setSetupTime(TimeSerial(1, 2, 3)); }, kCommandFailed, "clsKorCx.SetupTime",
               "Let SetupTime failed.  Error : " + kReceiverError);
}

TEST_F(CxInput, ClockReads) {
  const std::pair<const char*, double> times[] = {
      {"14,30,5", TimeSerial(14, 30, 5)},
      {"\"14,30,5\"", TimeSerial(14, 30, 5)},
      {"14.7, 30 ,5,99", TimeSerial(14, 30, 5)},  // fractions dropped, further fields ignored
      {"0,0,0", 0},
  };
  for (const auto& [reply, value] : times) {
    SCOPED_TRACE(reply);
    Use(Wire().ask("SYST:TIME?", reply));
    EXPECT_DOUBLE_EQ(driver.SetupTime(), value);
    EXPECT_TRUE(port->done());
  }
  const std::pair<const char*, double> dates[] = {
      {"04,5,27", DateSerial(2004, 5, 27)},
      {"2004,5,27", DateSerial(2004, 5, 27)},
      {"99,12,31", DateSerial(1999, 12, 31)},
      {"29,1,1", DateSerial(2029, 1, 1)},
  };
  for (const auto& [reply, value] : dates) {
    SCOPED_TRACE(reply);
    Use(Wire().ask("SYST:DATE?", reply));
    EXPECT_EQ(driver.SetupDate(), value);
    EXPECT_TRUE(port->done());
  }
  const std::tuple<const char*, const char*, const char*> failures[] = {
      {"SetupTime", "SYST:TIME?", "14,30"}, {"SetupTime", "SYST:TIME?", "14,x,5"},
      {"SetupTime", "SYST:TIME?", ""},      {"SetupTime", "SYST:TIME?", "99999,0,0"},
      {"SetupDate", "SYST:DATE?", "5,13"},  {"SetupDate", "SYST:DATE?", "20000,1,1"},
      {"SetupDate", "SYST:DATE?", "-5,1,1"},
  };
  for (const auto& [member, query, reply] : failures) {
    SCOPED_TRACE(reply);
    Use(Wire().ask(query, reply));
    ExpectRaises([&, member = std::string(member)] { member == "SetupTime" ? driver.SetupTime() : driver.SetupDate(); },
                 kQueryFailed, std::string("clsKorCx.") + member, std::string("Get ") + member + " failed");
    EXPECT_TRUE(port->done());
  }
  run.Stop();
  UseRule(Always("14,30,5"));
  EXPECT_EQ(driver.SetupTime(), 0);
  EXPECT_EQ(driver.SetupDate(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
}

}  // namespace
}  // namespace vel::test
