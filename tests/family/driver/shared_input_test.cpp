// The members every family's driver shares from the core, against the scripted port, for
// each family that has them: reset and screen shot, input route, attenuation, reference
// source, level unit and clock.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/runtime/Clock.h"
#include "platform/trasso/Trasso.h"
#include "tests/family/driver/FamilyDrivers.h"

namespace vel::test {
namespace {

using namespace vel::driver::types;

// These errors are numbered from vbObjectError upwards: the route guards raise 2018, the firmware
// check raises 2019, and a remote-control route that cannot carry the image raises 2024. The tests
// compare the complete number, so the base must stay in the sum.
constexpr int32_t kBadInputPort = vbObjectError + 2018;
constexpr int32_t kNotAvailable = vbObjectError + 2019;
constexpr int32_t kBadRemoteControlPort = vbObjectError + 2024;

// The bytes are copied by iterator and not through a C string, so a zero byte inside the text
// survives. The screen-shot blocks depend on this, because their data contains zeros.
ByteArray Bytes(const std::string& text) { return ByteArray(text.begin(), text.end()); }

// The route read that every attenuation member begins with; on a receiver with option
// KOR-P8 the RF route is followed by its impedance.
Wire Routed(const std::string& route, const std::string& impedance = "") {
  // The steps are appended in the order in which the driver must ask. An empty impedance stands
  // for a receiver that must not be asked the second question, so a driver that asked it would
  // leave the script.
  Wire w;
  w.ask("ROUTE:ISELECT?", route);
  if (!impedance.empty()) w.ask("INPUT:ATTENUATION:IMP?", impedance);
  return w;
}

// Fixture for the members tested in all families. It lets one table of cases serve families whose
// receiver attenuator checks the route and families whose attenuator does not, and it reads
// time-outs back from the port's record of calls.
template <class F>
class SharedInput : public FamilyTest<F> {
 protected:
  // The route read of the receiver's attenuator, in a family whose attenuator reads it.
  static Wire Receiver(const std::string& route, const std::string& impedance = "") {
    // A family without the route check gets an empty script, so a case such as Receiver("RF")
    // followed by the attenuator query still describes its exact traffic. Members that read the
    // route in all families start from Routed instead.
    return F::kAttenuatorChecksRoute ? Routed(route, impedance) : Wire();
  }
  // Time-outs in force at the screen-buffer reads.
  std::vector<float> BlockReadTimeouts() {
    // One entry is gathered for each ReadBytes call, in the order of the calls. A short block
    // takes four such calls (the "#", the digit count, the length and the data), so a caller can
    // check that one time-out held for all of them.
    std::vector<float> out;
    for (const auto& c : this->port->calls())
      if (c.kind == FakePort::Call::Kind::ReadBytes) out.push_back(c.timeout);
    return out;
  }
  void SetBaud(const std::string& baud) {
    // The list of choices is emptied before the value is written, so that the setting can be given
    // rates the time-out table does not know, such as 38400. The value is passed as text.
    auto item = this->driver.Settings()->Item("RS232.Baud Rate");
    item->setList("");
    item->setValue(Variant(baud));
  }
};
// The tests of this suite are compiled once per family, with TypeParam as the family. Where a
// family behaves differently, the difference has to come from a constant such as
// kAttenuatorChecksRoute or from leaving the family out of a suite, as is done for the three
// suites below.
TYPED_TEST_SUITE(SharedInput, AllFamilies);

// Families Ax and Dx (and Ex, its body's) reset with steps of their own.
template <class F>
class SharedReset : public FamilyTest<F> {};
using ResetFamilies = ::testing::Types<CxFamily, BxFamily, ZxFamily>;
TYPED_TEST_SUITE(SharedReset, ResetFamilies);

// Family Bx writes the reference source its own way.
template <class F>
class SharedReference : public FamilyTest<F> {};
using ReferenceFamilies = ::testing::Types<AxFamily, CxFamily, DxFamily, ExFamily, ZxFamily>;
TYPED_TEST_SUITE(SharedReference, ReferenceFamilies);

// Families Dx and Ex (the QAM body) word their level units otherwise.
template <class F>
class SharedLevelUnit : public FamilyTest<F> {};
using LevelUnitFamilies = ::testing::Types<AxFamily, CxFamily, BxFamily, ZxFamily>;
TYPED_TEST_SUITE(SharedLevelUnit, LevelUnitFamilies);

// ---------------------------------------------------------------- reset

TYPED_TEST(SharedReset, ResetSendsUnderALongTimeoutWaitsAndForgetsTheMeasurementMode) {
  // The script holds the reset command and then one mode query. That query is answered only near
  // the end of the test, when the mode is read after the reset.
  this->Use(Wire().cmd("SYST:RES").ask(TypeParam::kModeQuery, TypeParam::kModeReply));
  this->driver.mblnMeasureModeValid = true;
  this->MarkTable();
  // The cached mode is made wrong by one on purpose. If Reset left the cache valid, the later read
  // would return kModeValue + 1 and the mode query would stay unasked.
  this->driver.mlngMeasureMode = TypeParam::kModeValue + 1;
  this->driver.mblnIdentityValid = this->driver.mblnInstalledHardwareValid = true;
  this->driver.Reset();
  // The long time-out of 100 is in force only while the command goes out. Afterwards the port must
  // be back at 5, otherwise later exchanges with a silent receiver would each wait far too long.
  EXPECT_EQ(this->TimeoutAt("SYST:RES"), 100);
  EXPECT_EQ(this->port->Timeout(), 5);
  EXPECT_EQ(this->Waited(), 15);
  EXPECT_FALSE(this->TableKept());
  // A reset does not change what the receiver is, so the identity and the installed options stay
  // cached, while the measurement mode and the table are forgotten.
  EXPECT_TRUE(this->driver.mblnIdentityValid && this->driver.mblnInstalledHardwareValid);
  // The next measurement-mode read asks the receiver.
  EXPECT_EQ(TypeParam::MeasureMode(this->driver), TypeParam::kModeValue);
  // Index 1 is the reset itself, because the exchange opens with a look at the error queue, as the
  // raw scripts below spell out with their leading kErrOk.
  EXPECT_EQ(this->port->calls()[1].kind, FakePort::Call::Kind::Write);  // no answer is read
  EXPECT_TRUE(this->port->done());
}

// A failed reset must put the time-out back, skip the wait and still forget the measurement mode.
// The three scripted cases differ in who reports the failure, and a driver without a connection
// comes last.
TYPED_TEST(SharedReset, ResetFailures) {
  const VelError dropped = FakePort::Dropped();
  struct Case {
    FakePort::Script script;
    int32_t number;
    std::string source;
    std::string text;
  };
  // A refusal or a send time-out becomes kCommandFailed with Reset as its source, and both look at
  // the error queue first. A dropped link is passed on with its own number, source and text, and
  // its script has no second queue read because nothing more can be asked.
  const Case cases[] = {
      {Wire().refused("SYST:RES").s, kCommandFailed, this->Src("Reset"), "Reset failed.  Error : " + kReceiverError},
      // A time-out with no entry in the queue is reported as what happened on the link.
      {{kErrOk, FakePort::Raise("SYST:RES", FakePort::SendTimedOut()), kErrOk}, kCommandFailed, this->Src("Reset"),
       "Reset failed.  Error : " + FakePort::SendTimedOut().Description()},
      {{kErrOk, FakePort::Raise("SYST:RES", dropped)}, dropped.Number(), dropped.Source(), dropped.Description()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    this->Use(c.script);
    // The flag is set again for each case so that the check below proves this failure cleared it
    // and not an earlier one. A command that failed to complete may still have reached the
    // receiver, so the cached mode can no longer be relied on.
    this->driver.mblnMeasureModeValid = true;
    ExpectRaises([&] { this->driver.Reset(); }, c.number, c.source, c.text);
    EXPECT_EQ(this->port->Timeout(), 5);
    EXPECT_EQ(this->Waited(), 0);
    EXPECT_FALSE(this->driver.mblnMeasureModeValid);
    EXPECT_TRUE(this->port->done());
  }
  // This driver has been given no port. There is no receiver to quote, so the text ends after
  // "failed" and has no "Error :" part.
  typename TestFixture::State offline;
  ExpectRaises([&] { offline.Reset(); }, kCommandFailed, this->Src("Reset"), "Reset failed");
}

// ---------------------------------------------------------------- screen shot

TYPED_TEST(SharedInput, ScreenShotModesWithoutCaptureOrTransferSendNothing) {
  // The script is empty, so a single query would go against it. None of the four modes has the
  // capture or the transfer bit: the header flag alone, or with an unrelated bit, asks for
  // nothing, and the call still succeeds with the buffer untouched.
  this->Use(FakePort::Script{});
  for (int mode : {0, int{korIncludeHeader}, 8, 16 | korIncludeHeader}) {
    ByteArray buffer = Bytes("kept");
    EXPECT_TRUE(this->driver.ScreenShot(static_cast<KorScreenShotModes>(mode), buffer)) << mode;
    EXPECT_EQ(buffer, Bytes("kept"));
  }
  // With no reply to parse, the prefix reads "---". The stopped reads in later tests leave the
  // same mark.
  EXPECT_EQ(this->driver.Prefix().ToString(), "---");
  EXPECT_TRUE(this->port->done());
}

// The capture query doubles as the command, and its reply decides the result. "0" confirms, with
// or without quotes, while "1" gives False without raising. In the last case a transfer was also
// requested, and it must be skipped because there is no confirmed picture to fetch.
TYPED_TEST(SharedInput, ScreenShotCaptureIsConfirmedByZero) {
  const std::tuple<int, const char*, bool> cases[] = {
      {korCapture, "0", true},
      {korCapture, "\"0\"", true},
      {korCapture, "1", false},
      {korCapture | korTransfer | korIncludeHeader, "1", false},
  };
  for (const auto& [mode, answer, confirmed] : cases) {
    SCOPED_TRACE(answer);
    this->Use(Wire().ask("READ:SCREEN:BUFFER?", answer));
    ByteArray buffer = Bytes("kept");
    EXPECT_EQ(this->driver.ScreenShot(static_cast<KorScreenShotModes>(mode), buffer), confirmed);
    EXPECT_EQ(buffer, Bytes("kept"));
    EXPECT_TRUE(this->port->done());  // no "READ:BUFFER:PCX?"
  }
  // A stop during the capture: False, nothing transferred.
  this->run.Stop();
  this->UseRule(Always("0"));
  ByteArray buffer = Bytes("kept");
  EXPECT_FALSE(this->driver.ScreenShot(static_cast<KorScreenShotModes>(korCapture | korTransfer), buffer));
  EXPECT_EQ(buffer, Bytes("kept"));
  // The rule answers "0", which would confirm the capture in normal running. The False above
  // therefore comes from the stop, and the zero count shows that the transfer query was never
  // sent.
  EXPECT_EQ(Sent(*this->port, "READ:BUFFER:PCX?"), 0);
}

// The block "#15" announces one length digit and five data bytes. With the header flag the caller
// gets all 8 bytes, and without it only the 5 of data. The explicit lengths given to std::string
// are needed because the data holds a zero byte, at which a plain literal would be cut short.
TYPED_TEST(SharedInput, ScreenShotTransfersTheBlockWithOrWithoutItsHeader) {
  for (bool header : {true, false}) {
    SCOPED_TRACE(header);
    // Bytes after the block are not read.
    this->Use(Wire().ask("READ:SCREEN:BUFFER?", "0").ask("READ:BUFFER:PCX?", std::string("#15A\0C\nEtrailing", 16)));
    ByteArray buffer;
    const int mode = korCapture | korTransfer | (header ? korIncludeHeader : 0);
    EXPECT_TRUE(this->driver.ScreenShot(static_cast<KorScreenShotModes>(mode), buffer));
    EXPECT_EQ(buffer, Bytes(header ? std::string("#15A\0C\nE", 8) : std::string("A\0C\nE", 5)));
    // "#", the digit count, the length, the data.
    std::vector<int> counts;
    for (const auto& c : this->port->calls())
      if (c.kind == FakePort::Call::Kind::ReadBytes) counts.push_back(c.count);
    // The driver reads exactly what the header tells it to: one byte for "#", one for the digit
    // count 1, one for the length 5, then five. The eight letters of "trailing" therefore remain
    // pending on the port.
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 5}));
    EXPECT_EQ(this->port->pending(), 8u);
    EXPECT_TRUE(this->port->done());
  }
}

// The time-out for the image depends on the route, and on RS232 also on the baud rate, since a
// slow line needs longer. At 19200 the GPIB route gets 9 while RS232 gets 12, which shows that the
// rate alone does not decide it.
TYPED_TEST(SharedInput, ScreenShotTimeoutFollowsTheRouteAndIsPutBack) {
  const std::tuple<const char*, const char*, float> cases[] = {
      {"GPIB", "19200", 9},    {"TCP/IP", "19200", 60}, {"RS232", "1200", 60}, {"RS232", "2400", 34},
      {"RS232", "4800", 22},   {"RS232", "9600", 15},   {"RS232", "19200", 12},
      {"RS232", "38400", 5},  // a rate outside the table keeps the connection's
  };
  for (const auto& [route, baud, seconds] : cases) {
    SCOPED_TRACE(std::string(route) + " " + baud);
    this->driver.setRoute(route);
    this->SetBaud(baud);
    this->Use(Wire().ask("READ:BUFFER:PCX?", "#13xyz"));
    ByteArray buffer;
    EXPECT_TRUE(this->driver.ScreenShot(korTransfer, buffer));
    EXPECT_EQ(buffer, Bytes("xyz"));
    // The block "#13xyz" takes four reads, and all four must run under the chosen time-out, header
    // bytes included. A driver that raised it only for the data would fail here.
    EXPECT_EQ(this->BlockReadTimeouts(), std::vector<float>(4, seconds));
    EXPECT_EQ(this->port->Timeout(), 5);
    EXPECT_TRUE(this->port->done());
  }
}

// The route is judged only when the transfer is due, so the capture has already been asked for and
// confirmed when the error is raised. The caller's buffer and the time-out are left as they were.
TYPED_TEST(SharedInput, ScreenShotRefusesTheGuiRouteAfterTheCapture) {
  this->driver.setRoute("GUI");
  // No error queue on this route.
  this->Use(FakePort::Script{{"READ:SCREEN:BUFFER?", "0"}});
  ByteArray buffer = Bytes("kept");
  ExpectRaises([&] { this->driver.ScreenShot(static_cast<KorScreenShotModes>(korCapture | korTransfer), buffer); },
               kBadRemoteControlPort, this->Src("ScreenShot"), "Remote Control Port does not support operation");
  EXPECT_EQ(buffer, Bytes("kept"));
  EXPECT_EQ(this->port->Timeout(), 5);
  EXPECT_TRUE(this->port->done());
}

TYPED_TEST(SharedInput, ScreenShotMalformedBlocksFailAndLeaveTheBufferAndTimeout) {
  // In turn the cases have no "#", a digit count of 0, a digit count that is a letter, a length
  // that is not a number, and a length of zero written with one and with three digits. In the
  // last, the first 9 is the digit count and the nine that follow are the length 999999999. It is
  // refused on the announcement alone, so that no buffer of that size is requested.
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
    this->UseRule([block = block](const std::string& cmd) -> std::optional<std::string> {
      // The error queue is kept empty so that the failure text is the driver's own. An entry in
      // the queue would add the receiver's words to it.
      if (cmd == "SYST:ERR?") return kNoErrorText();
      if (cmd == "READ:BUFFER:PCX?") return block;
      return std::nullopt;
    });
    // The buffer is filled beforehand because a failed shot must not hand over a partial image or
    // an emptied buffer.
    ByteArray buffer = Bytes("kept");
    ExpectRaises([&] { this->driver.ScreenShot(static_cast<KorScreenShotModes>(korTransfer | korIncludeHeader), buffer); },
                 kQueryFailed, this->Src("ScreenShot"), text);
    EXPECT_EQ(buffer, Bytes("kept"));
    EXPECT_EQ(this->port->Timeout(), 5);
  }
}

// One buffer goes through all the failures and is checked at the very end, so none of them may
// touch it. In the first, five bytes are announced and only two arrive before the link drops.
TYPED_TEST(SharedInput, ScreenShotFailuresOfTheTransfers) {
  ByteArray buffer = Bytes("kept");
  // The link drops in the middle of the image.
  this->Use(FakePort::Script{kErrOk, {"READ:BUFFER:PCX?", "#15AB"}, FakePort::Raise(std::nullopt, FakePort::Dropped())});
  const VelError dropped = FakePort::Dropped();
  ExpectRaises([&] { this->driver.ScreenShot(korTransfer, buffer); }, dropped.Number(), dropped.Source(),
               dropped.Description());
  EXPECT_EQ(buffer, Bytes("kept"));
  EXPECT_EQ(this->port->Timeout(), 5);
  EXPECT_TRUE(this->port->done());

  // The receiver's refusal of the capture is wrapped as kQueryFailed with its words added. A
  // dropped link, before or during the transfer, keeps its own number and source, so a caller can
  // tell the two apart.
  this->Use(Wire().refused("READ:SCREEN:BUFFER?"));
  ExpectRaises([&] { this->driver.ScreenShot(korCapture, buffer); }, kQueryFailed, this->Src("ScreenShot"),
               "Get ScreenShot failed.  Error : " + kReceiverError);
  this->Use(FakePort::Script{kErrOk, FakePort::Raise("READ:BUFFER:PCX?", dropped)});
  ExpectRaises([&] { this->driver.ScreenShot(korTransfer, buffer); }, dropped.Number(), dropped.Source(),
               dropped.Description());
  EXPECT_EQ(this->port->Timeout(), 5);
  // A stop while the block is read: the read delivers nothing, and the shot fails.
  this->run.Stop();
  this->Use(FakePort::Script{kErrOk, FakePort::Raise("READ:BUFFER:PCX?", FakePort::TimedOut())});
  ExpectRaises([&] { this->driver.ScreenShot(korTransfer, buffer); }, kQueryFailed, this->Src("ScreenShot"),
               "Get ScreenShot failed");
  EXPECT_EQ(this->port->Timeout(), 5);
  // The stop is lifted before the last case, so that the failure there comes from the absent port
  // and not from a stop still in force.
  this->run.Reset();
  typename TestFixture::State offline;
  ExpectRaises([&] { offline.ScreenShot(korTransfer, buffer); }, kQueryFailed, this->Src("ScreenShot"),
               "Get ScreenShot failed");
  EXPECT_EQ(buffer, Bytes("kept"));
}

TYPED_TEST(SharedInput, ScreenShotReadsALargeImageInSlices) {
  // An image of 40000 bytes is too long for one read. The bytes step by 7, which passes through
  // all 256 values before repeating, and the first slice of 32767 is not a multiple of 256. Data
  // stored at the wrong offset or a slice taken twice would therefore show up in the comparison.
  std::string image(40000, '\0');
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7);
  this->Use(Wire().ask("READ:BUFFER:PCX?", "#540000" + image));
  ByteArray buffer;
  EXPECT_TRUE(this->driver.ScreenShot(korTransfer, buffer));
  EXPECT_EQ(buffer, Bytes(image));
  std::vector<int> counts;
  for (const auto& c : this->port->calls())
    if (c.kind == FakePort::Call::Kind::ReadBytes) counts.push_back(c.count);
  // The header takes reads of 1, 1 and 5 bytes, the last for the digits "40000". The data then
  // comes as 32767 and the remaining 7233. The final read must ask only for the remainder, since a
  // full slice would wait for bytes that never come.
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 5, 32767, 40000 - 32767}));
  EXPECT_TRUE(this->port->done());
}

// ---------------------------------------------------------------- input route

TYPED_TEST(SharedInput, InputPortLetSendsTheRouteWaitsAndThenTheImpedance) {
  // A null impedance means that no second command may go out. The impedance is sent only when the
  // port names one and the option KOR-P8 is installed. Without the option a 75 or 50 ohm port is
  // accepted and sets the plain RF route, and KOR-S7 alone does not count.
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
    this->Use(w);
    this->Options(options);
    this->MarkTable();
    this->driver.setInputPort(value);
    // The wait is 1 whether or not an impedance follows, and the table is forgotten in both cases
    // because the input has changed.
    EXPECT_EQ(this->Waited(), 1);
    EXPECT_FALSE(this->TableKept());
    EXPECT_TRUE(this->port->done());
  }
}

TYPED_TEST(SharedInput, InputPortLetRefusalsAndFailures) {
  this->Use(FakePort::Script{});
  this->MarkTable();
  // The value is checked before anything is sent, so a refusal leaves both the receiver and the
  // table alone.
  for (int value : {3, 0, 129, -2}) {
    ExpectRaises([&] { this->driver.setInputPort(static_cast<KorInputPorts>(value)); }, kInvalid, this->Src("InputPort"),
                 "Invalid Property Value (InputPort = " + std::to_string(value) + ")");
  }
  EXPECT_TRUE(this->TableKept());
  EXPECT_TRUE(this->port->done());

  // The impedance refused: the route has gone out and the echo pattern is forgotten.
  this->Use(Wire().cmd("ROUT:ISEL RF").refused("INP:ATT:IMP O75"));
  // The option is needed here, because without it the impedance command would not be sent and
  // could not be refused.
  this->Options("KOR-P8");
  ExpectRaises([&] { this->driver.setInputPort(korReceiver75ohm); }, kCommandFailed, this->Src("InputPort"),
               "Let InputPort failed.  Error : " + kReceiverError);
  EXPECT_FALSE(this->TableKept());
  EXPECT_TRUE(this->port->done());

  // The option read fails: a failed let, nothing sent.
  this->driver.mblnInstalledHardwareValid = false;
  this->Use(FakePort::Script{kErrOk, FakePort::Raise("READ:INFO:DATA?", FakePort::Dropped())});
  ExpectRaises([&] { this->driver.setInputPort(korReceiver50ohm); }, kCommandFailed, this->Src("InputPort"),
               "Let InputPort failed");
  EXPECT_TRUE(this->port->done());
}

TYPED_TEST(SharedInput, InputPortGetAsksForTheImpedanceOnlyWithTheOption) {
  struct Case {
    const char* options;
    Wire wire;
    KorInputPorts result;
  };
  // The impedance question follows only an "RF" reply on a receiver with KOR-P8. "DEM" and "IF"
  // settle the answer at once, and without the option "RF" gives the plain receiver port. A quoted
  // reply reads the same as a bare one.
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
    this->Use(c.wire);
    this->Options(c.options);
    EXPECT_EQ(this->driver.InputPort(), c.result);
    EXPECT_TRUE(this->port->done());
  }
}

TYPED_TEST(SharedInput, InputPortGetUnrecognisedRepliesStopAndFailure) {
  // Replies must match as whole words. "RFX" starts with "RF" and "O750" with "O75", yet both are
  // refused, and the error quotes what arrived.
  const std::tuple<const char*, Wire, const char*> cases[] = {
      {"", Wire().unread("ROUTE:ISELECT?", "RFX"), "RFX"},
      {"KOR-P8", Routed("RF").unread("INPUT:ATTENUATION:IMP?", "O750"), "O750"},
  };
  for (const auto& [options, wire, quoted] : cases) {
    SCOPED_TRACE(quoted);
    this->Use(wire);
    this->Options(options);
    // This text has two spaces before the bracket, where the one for a refused let has a single
    // space. The comparison is exact, so the two must not be merged.
    ExpectRaises([&] { this->driver.InputPort(); }, kInvalid, this->Src("InputPort"),
                 std::string("Invalid Property Value  (InputPort = ") + quoted + ")");
    EXPECT_TRUE(this->port->done());
  }
  this->Use(Wire().refused("ROUTE:ISELECT?"));
  ExpectRaises([&] { this->driver.InputPort(); }, kQueryFailed, this->Src("InputPort"),
               "Get InputPort failed.  Error : " + kReceiverError);
  this->run.Stop();
  // The rule would answer "DEM", but under a stop the read gives 0, which is not the demodulator
  // port. Route guards that still test the port during a stop depend on this.
  this->UseRule(Always("DEM"));
  EXPECT_EQ(static_cast<int>(this->driver.InputPort()), 0);
  EXPECT_EQ(this->driver.Prefix().ToString(), "---");
}

// ---------------------------------------------------------------- attenuation

TYPED_TEST(SharedInput, ReceiverAttenuatorLet) {
  // A fixed step first turns the automatic off and then sends its number, so korAtten20 takes two
  // commands, while korAttenAuto takes one. Values are not checked against the list: 7 goes out as
  // it is.
  const std::tuple<KorInputAttenuations, const char*, Wire, std::vector<std::string>> cases[] = {
      {korAtten20, "", this->Receiver("RF"), {"INPUT:ATTENUATION:AUTO OFF", "INPUT:ATTENUATION 20"}},
      {korAttenAuto, "", this->Receiver("RF"), {"INPUT:ATTENUATION:AUTO ON"}},
      {korAtten00, "KOR-P8", this->Receiver("RF", "O75"), {"INPUT:ATTENUATION:AUTO OFF", "INPUT:ATTENUATION 0"}},
      // Not a member: the receiver judges it.
      {static_cast<KorInputAttenuations>(7), "", this->Receiver("RF"), {"INPUT:ATTENUATION:AUTO OFF", "INPUT:ATTENUATION 7"}},
  };
  for (const auto& [value, options, route, commands] : cases) {
    SCOPED_TRACE(value);
    // The route script is copied before the commands are added, because the table's entry is
    // const.
    Wire w = route;
    for (const auto& c : commands) w.cmd(c);
    this->Use(w);
    this->Options(options);
    this->MarkTable();
    this->driver.setInputAttenuation_Receiver(value);
    EXPECT_FALSE(this->TableKept());
    EXPECT_EQ(this->Waited(), 0);
    EXPECT_TRUE(this->port->done());
  }
  // The second command refused: the echo pattern flag stays.
  this->Use(this->Receiver("RF").cmd("INPUT:ATTENUATION:AUTO OFF").refused("INPUT:ATTENUATION 25"));
  this->Options("");
  this->MarkTable();
  // The call uses the older name, but the error names InputAttenuation_Receiver, which does the
  // work. The table is still kept although the first command went through, so it is forgotten only
  // after both succeed. InputPort differs: it has already forgotten the table when its second
  // command fails.
  ExpectRaises([&] { this->driver.setInputAttenuation(korAtten25); }, kCommandFailed, this->Src("InputAttenuation_Receiver"),
               "Let InputAttenuation_Receiver failed.  Error : " + kReceiverError);
  EXPECT_TRUE(this->TableKept());
  EXPECT_TRUE(this->port->done());
}

TYPED_TEST(SharedInput, ReceiverAttenuatorGet) {
  struct Case {
    Wire wire;
    KorInputAttenuations result;
  };
  // The automatic state is asked for first. "ON" or "1" ends the read, and only after "OFF" or "0"
  // is the number requested and matched to a step, with quotes removed.
  const Case cases[] = {
      {this->Receiver("RF").ask("INPUT:ATTENUATION:AUTO?", "ON"), korAttenAuto},
      {this->Receiver("RF").ask("INPUT:ATTENUATION:AUTO?", "1"), korAttenAuto},
      {this->Receiver("RF").ask("INPUT:ATTENUATION:AUTO?", "OFF").ask("INPUT:ATTENUATION?", "25"), korAtten25},
      {this->Receiver("RF").ask("INPUT:ATTENUATION:AUTO?", "0").ask("INPUT:ATTENUATION?", "\"55\""), korAtten55},
      {this->Receiver("RF").ask("INPUT:ATTENUATION:AUTO?", "0").ask("INPUT:ATTENUATION?", "0"), korAtten00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    this->Use(c.wire);
    this->Options("");
    EXPECT_EQ(this->driver.InputAttenuation_Receiver(), c.result);
    EXPECT_TRUE(this->port->done());
  }
  // The older name reads the same.
  this->Use(this->Receiver("RF").ask("INPUT:ATTENUATION:AUTO?", "0").ask("INPUT:ATTENUATION?", "15"));
  this->Options("");
  EXPECT_EQ(this->driver.InputAttenuation(), korAtten15);
  EXPECT_TRUE(this->port->done());
  // The value alone, also while the attenuator is automatic.
  this->Use(Routed("RF", "O50").ask("INPUT:ATTENUATION?", "30"));
  this->Options("KOR-P8");
  // This member skips the automatic query and reads the route in all families, hence Routed above
  // and not Receiver. With KOR-P8 the route read includes the impedance.
  EXPECT_EQ(this->driver.InputAttenuationValue(), korAtten30);
  EXPECT_TRUE(this->port->done());
}

TYPED_TEST(SharedInput, ReceiverAttenuatorUnrecognisedAndFailedReads) {
  using State = typename TestFixture::State;
  // The query text is kept in one place because most of the cases below begin with it.
  const std::string auto0 = "INPUT:ATTENUATION:AUTO?";
  struct Case {
    Wire wire;
    std::function<void(State&)> read;
    int32_t number;
    std::string source;
    std::string text;
  };
  const auto receiver = [](State& d) { d.InputAttenuation_Receiver(); };
  const auto value = [](State& d) { d.InputAttenuationValue_Receiver(); };
  // Two kinds of failure are kept apart. A number that is no step, such as 60 or "<52", is refused
  // as kInvalid with the reply quoted. A reply that gives no usable number, such as "5x" or 50000,
  // fails as kQueryFailed without a quotation.
  const Case cases[] = {
      {this->Receiver("RF").unread(auto0, "ONX"), receiver, kInvalid, this->Src("InputAttenuation_Receiver"),
       "Device reported an unrecognised attenuator setting (ONX)"},
      // A number between the steps is asked for again; the last one is refused in the words.
      {this->Receiver("RF").ask(auto0, "OFF").unread("INPUT:ATTENUATION?", "60"), receiver, kInvalid,
       this->Src("InputAttenuation_Receiver"), "Device reported an unrecognised attenuator setting (60)"},
      {Routed("RF").unread("INPUT:ATTENUATION?", "<52"), value, kInvalid, this->Src("InputAttenuationValue_Receiver"),
       "Device reported an unrecognised attenuator setting (<52)"},
      {Routed("RF").unread("INPUT:ATTENUATION?", "5x"), value, kQueryFailed,
       this->Src("InputAttenuationValue_Receiver"),
       "Get InputAttenuationValue_Receiver failed"},
      {this->Receiver("RF").ask(auto0, "0").unread("INPUT:ATTENUATION?", "50000"), receiver, kQueryFailed,
       this->Src("InputAttenuation_Receiver"), "Get InputAttenuation_Receiver failed"},
      {this->Receiver("RF").refused(auto0), [](State& d) { d.InputAttenuation(); }, kQueryFailed,
       this->Src("InputAttenuation_Receiver"), "Get InputAttenuation_Receiver failed.  Error : " + kReceiverError},
      // An error of the route read itself comes from InputPort.
      {Wire().refused("ROUTE:ISELECT?"), value, kQueryFailed, this->Src("InputPort"),
       "Get InputPort failed.  Error : " + kReceiverError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    this->Use(c.wire);
    this->Options("");
    ExpectRaises([&] { c.read(this->driver); }, c.number, c.source, c.text);
    EXPECT_TRUE(this->port->done());
  }
}

// Each member is called on a route it does not serve and must raise kBadInputPort under its
// current name, so the older names InputAttenuation and InputAttenuationValue report the _Receiver
// forms.
TYPED_TEST(SharedInput, RouteGuardsRefuseTheWrongRouteBeforeSendingAnything) {
  using State = typename TestFixture::State;
  struct Case {
    const char* member;
    const char* route;
    std::function<void(State&)> call;
  };
  const Case cases[] = {
      {"InputAttenuation_Receiver", "DEM", [](State& d) { d.setInputAttenuation_Receiver(korAtten10); }},
      {"InputAttenuation_Receiver", "IF", [](State& d) { d.InputAttenuation_Receiver(); }},
      {"InputAttenuation_Receiver", "IF", [](State& d) { d.InputAttenuation(); }},
      {"InputAttenuationValue_Receiver", "DEM", [](State& d) { d.InputAttenuationValue(); }},
      {"InputAttenuationMode_Receiver", "DEM", [](State& d) { d.setInputAttenuationMode_Receiver(korRxAttenLoNoise); }},
      {"InputAttenuationMode_Receiver", "IF", [](State& d) { d.InputAttenuationMode_Receiver(); }},
      {"InputAttenuation_Demod", "RF", [](State& d) { d.setInputAttenuation_Demod(korDemodAttenAuto); }},
      // The route guard comes before the value check.
      {"InputAttenuation_Demod", "RF", [](State& d) { d.setInputAttenuation_Demod(static_cast<KorDemodAttenuations>(5)); }},
      {"InputAttenuation_Demod", "IF", [](State& d) { d.InputAttenuation_Demod(); }},
      {"InputAttenuationValue_Demod", "RF", [](State& d) { d.InputAttenuationValue_Demod(); }},
  };
  for (const auto& c : cases) {
    // A family whose receiver attenuator takes any route has no guard on it.
    if (!TypeParam::kAttenuatorChecksRoute && std::string(c.member) == "InputAttenuation_Receiver") continue;
    SCOPED_TRACE(std::string(c.member) + " on " + c.route);
    // Only the route reply is scripted, so a member that sent its own command before testing the
    // route would go against the script.
    this->Use(Routed(c.route));
    this->Options("");
    // The demodulator state is refused on older firmware before its route is read. With 5.05 in
    // place the refusal can come only from the route.
    this->Firmware("5.05");
    ExpectRaises([&] { c.call(this->driver); }, kBadInputPort, this->Src(c.member),
                 "Wrong input port selected");
    EXPECT_TRUE(this->port->done());
  }
}

// Under a stop the members fall into two groups. Some skip the route guard and carry on, while
// others still test the route, which then reads as 0 and matches no input, so they raise.
TYPED_TEST(SharedInput, DuringAStopSomeGuardsPassAndOthersRefuse) {
  this->run.Stop();
  this->Firmware("5.05");
  this->Options("");
  // Skipped: straight to the member's own commands.
  this->Use(Wire().cmd("INPUT:ATTENUATION:AUTO OFF").cmd("INPUT:ATTENUATION 15"));
  this->driver.setInputAttenuation_Receiver(korAtten15);
  EXPECT_TRUE(this->port->done());
  this->Use(Wire().cmd("INPUT:ATTENUATION:DEM MNHI"));
  this->driver.setInputAttenuation_Demod(korDemodManualHigh);
  EXPECT_TRUE(this->port->done());
  this->UseRule(Always("ON"));
  // The rule answers "ON", which would mean automatic in normal running, but a stopped read
  // returns korAtten00. The zero count below covers the three reads, none of which asked for the
  // route.
  EXPECT_EQ(this->driver.InputAttenuation_Receiver(), korAtten00);
  EXPECT_EQ(this->driver.InputAttenuationValue_Receiver(), korAtten00);
  EXPECT_EQ(static_cast<int>(this->driver.InputAttenuation_Demod()), 0);
  EXPECT_EQ(Sent(*this->port, "ROUTE:ISELECT?"), 0);
  // Tested whatever the stop: the route reads 0 during a stop.
  const std::pair<const char*, std::function<void()>> refused[] = {
      {"InputAttenuationMode_Receiver", [&] { this->driver.setInputAttenuationMode_Receiver(korRxAttenNormal); }},
      {"InputAttenuationMode_Receiver", [&] { this->driver.InputAttenuationMode_Receiver(); }},
      {"InputAttenuationValue_Demod", [&] { this->driver.InputAttenuationValue_Demod(); }},
  };
  for (const auto& [member, call] : refused) {
    SCOPED_TRACE(member);
    // "RF" would satisfy the two receiver members in normal running, so their refusal shows that
    // the reply is ignored during a stop. The route is asked for exactly once and not retried.
    this->UseRule(Always("RF"));
    ExpectRaises(call, kBadInputPort, this->Src(member), "Wrong input port selected");
    EXPECT_EQ(Sent(*this->port, "ROUTE:ISELECT?"), 1);
  }
}

TYPED_TEST(SharedInput, AttenuationModeCommandsDependOnTheRoute) {
  // The same mode is worded differently by the two command sets: korRxAttenNormal goes out as
  // "IGN" without KOR-P8 and as "NORM" on the other command with it. The lowest-distortion mode
  // appears only in the first set.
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
    this->Use(w.cmd(command));
    this->Options(options);
    this->MarkTable();
    this->driver.setInputAttenuationMode_Receiver(value);
    // Changing the mode keeps the table, whereas changing the attenuation itself forgets it.
    EXPECT_TRUE(this->TableKept());
    EXPECT_TRUE(this->port->done());
  }
  // Which values are valid depends on the receiver's command set, so the route is read before the
  // value is judged. korRxAttenLowestDistn is valid without the option and refused with it.
  const std::tuple<int, const char*, Wire> refused[] = {
      {korRxAttenLowestDistn, "KOR-P8", Routed("RF", "O50")},
      {4, "", Routed("RF")},
      {-1, "KOR-P8", Routed("RF", "O75")},
  };
  for (const auto& [value, options, route] : refused) {
    SCOPED_TRACE(value);
    this->Use(route);
    this->Options(options);
    ExpectRaises([&] { this->driver.setInputAttenuationMode_Receiver(static_cast<KorRxAttenModes>(value)); }, kInvalid,
                 this->Src("InputAttenuationMode_Receiver"), "Invalid Property Value (" + std::to_string(value) + ")");
    EXPECT_TRUE(this->port->done());
  }
}

TYPED_TEST(SharedInput, AttenuationModeReadsEitherCommandSetsWords) {
  // The option decides which query is sent, but not which words are understood: "NORM" is accepted
  // from the first query and "IGN" from the second.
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
    // An empty option text starts with the terminating zero, so it selects the MODE query. The
    // reads use the short spelling of the command, while the write without the option uses the
    // long one.
    this->Use(w.ask(*options ? "INP:ATT:REC?" : "INP:ATT:MODE?", reply));
    this->Options(options);
    EXPECT_EQ(this->driver.InputAttenuationMode_Receiver(), mode);
    EXPECT_TRUE(this->port->done());
  }
  this->Use(Routed("RF").unread("INP:ATT:MODE?", "LOW"));
  this->Options("");
  ExpectRaises([&] { this->driver.InputAttenuationMode_Receiver(); }, kInvalid, this->Src("InputAttenuationMode_Receiver"),
               "Device reported an unrecognised demod attenuator setting (LOW)");
}

TYPED_TEST(SharedInput, DemodulatorAttenuation) {
  // The same four words serve the write and the read, so each value is sent and then read back
  // from its own word. Neither direction waits, and the write keeps the table.
  const std::pair<KorDemodAttenuations, const char*> words[] = {
      {korDemodAttenAuto, "AUTO"},
      {korDemodManualLowAtten, "MNLW"},
      {korDemodManualLowPreamp, "MNLE"},
      {korDemodManualHigh, "MNHI"},
  };
  for (const auto& [value, word] : words) {
    SCOPED_TRACE(word);
    this->Use(Routed("DEM").cmd(std::string("INPUT:ATTENUATION:DEM ") + word));
    this->MarkTable();
    this->driver.setInputAttenuation_Demod(value);
    EXPECT_TRUE(this->TableKept());
    EXPECT_EQ(this->Waited(), 0);
    EXPECT_TRUE(this->port->done());
    this->Use(Routed("DEM").ask("INPUT:ATTENUATION:DEM?", word));
    EXPECT_EQ(this->driver.InputAttenuation_Demod(), value);
    EXPECT_TRUE(this->port->done());
  }
  for (int value : {0, 5}) {
    // The value is checked after the route guard, so the route must be scripted even for a value
    // that will be refused.
    this->Use(Routed("DEM"));
    ExpectRaises([&] { this->driver.setInputAttenuation_Demod(static_cast<KorDemodAttenuations>(value)); }, kInvalid,
                 this->Src("InputAttenuation_Demod"),
                 "Invalid Property Value (InputAttenuation_Demod = " + std::to_string(value) + ")");
    EXPECT_TRUE(this->port->done());
  }
  this->Use(Routed("DEM").unread("INPUT:ATTENUATION:DEM?", "AUTO2"));
  ExpectRaises([&] { this->driver.InputAttenuation_Demod(); }, kInvalid, this->Src("InputAttenuation_Demod"),
               "Device reported an unrecognised demod attenuator setting (AUTO2)");
}

TYPED_TEST(SharedInput, DemodulatorAttenuationStateNeedsFirmware505) {
  this->Options("");
  // Below 5.05: refused before the route is read.
  for (const char* firmware : {"5.04", "4.99 (beta)", "x5.10"}) {
    SCOPED_TRACE(firmware);
    this->Use(FakePort::Script{});
    this->Firmware(firmware);
    ExpectRaises([&] { this->driver.InputAttenuationValue_Demod(); }, kNotAvailable, this->Src("InputAttenuationValue_Demod"),
                 "InputAttenuationValue_Demod is not supported by current firmware.");
    EXPECT_TRUE(this->port->done());
  }
  // Replies from 10 upwards are the automatic counterparts of 0 to 2. Thus 0 is the low preamp
  // state set by hand and 10 is the same state chosen automatically. The gap between 2 and 10 is
  // not filled, and 3 is refused below.
  const std::pair<const char*, KorDemodAttenVals> states[] = {
      {"0", korDAVManualLowPreamp}, {"1", korDAVManualLowAtten}, {"2", korDAVManualHigh},
      {"10", korDAVAutoLowPreamp},  {"11", korDAVAutoLowAtten},  {"12", korDAVAutoHigh},
  };
  for (const auto& [reply, state] : states) {
    SCOPED_TRACE(reply);
    this->Use(Routed("DEM").ask("INPUT:ATTENUATION:DEM:VAL?", reply));
    this->Firmware("5.10");
    EXPECT_EQ(this->driver.InputAttenuationValue_Demod(), state);
    EXPECT_TRUE(this->port->done());
  }
  this->Use(Routed("DEM").unread("INPUT:ATTENUATION:DEM:VAL?", "3"));
  // 5.05 is the lowest version let through, so this case also covers the limit itself.
  this->Firmware("5.05");
  ExpectRaises([&] { this->driver.InputAttenuationValue_Demod(); }, kInvalid, this->Src("InputAttenuationValue_Demod"),
               "Device reported an unrecognised demod attenuator setting (3)");
  // An error of the firmware read reaches the caller as it is.
  this->driver.mblnIdentityValid = false;
  this->Use(Wire().refused("*IDN?"));
  ExpectRaises([&] { this->driver.InputAttenuationValue_Demod(); }, kQueryFailed,
               this->Src("IDriverIdentify_FirmwareVersion"), "Get FirmwareVersion failed");
  EXPECT_TRUE(this->port->done());
}

// ---------------------------------------------------------------- reference, level unit

TYPED_TEST(SharedReference, ReferenceSource) {
  // The external reference goes out whatever the options say.
  this->Options("KOR-P8");
  this->Use(Wire().cmd("SENS:REF EXT").cmd("SENS:REF INT"));
  this->driver.setSetup10MhzRef(korExternal);
  this->driver.setSetup10MhzRef(korInternal);
  EXPECT_TRUE(this->port->done());
  for (int value : {2, -1}) {
    ExpectRaises([&] { this->driver.setSetup10MhzRef(static_cast<KorReferenceSources>(value)); }, kInvalid,
                 this->Src("Setup10MhzRef"), "Invalid Property Value");
  }

  // The read leaves the parts of the previous reply as they were.
  this->driver.ParseResponse("<5 (dB)");
  this->Use(Wire().ask("SENS:REF?", "EXT").ask("SENS:REF?", "INT").unread("SENS:REF?", "EXTERNAL"));
  EXPECT_EQ(this->driver.Setup10MhzRef(), korExternal);
  EXPECT_EQ(this->driver.Setup10MhzRef(), korInternal);
  ExpectRaises([&] { this->driver.Setup10MhzRef(); }, kInvalid, this->Src("Setup10MhzRef"),
               "Device reported an unrecognised equalizer setting (EXTERNAL)");
  EXPECT_EQ(this->driver.Prefix().ToString(), "<");
  EXPECT_EQ(this->driver.Postfix().ToString(), "(dB)");
  EXPECT_EQ(this->driver.ResponseString().ToString(), "<5 (dB)");
  EXPECT_TRUE(this->port->done());

  this->run.Stop();
  this->UseRule(Always("EXT"));
  // The rule says "EXT", but a stopped read gives korInternal, so this result alone does not show
  // that the receiver uses its own reference.
  EXPECT_EQ(this->driver.Setup10MhzRef(), korInternal);
}

TYPED_TEST(SharedLevelUnit, LevelUnit) {
  const std::pair<KorSetupLevelUnits, const char*> units[] = {
      {korDBMV, "DBMV"}, {korDBPW, "DBPW"}, {korDBUW, "DBUW"}, {korDBM, "DBM"}, {korDBUV, "DBUV"}, {korMV, "MV"},
  };
  for (const auto& [unit, word] : units) {
    SCOPED_TRACE(word);
    // The write and the read share one word, so each unit is checked as a round trip in a single
    // script.
    this->Use(Wire().cmd(std::string("UNIT:LEVEL:POWER ") + word).ask("UNIT:LEVEL:POWER?", word));
    this->driver.setSetupLevelUnit(unit);
    EXPECT_EQ(this->driver.SetupLevelUnit(), unit);
    EXPECT_TRUE(this->port->done());
  }
  this->Use(FakePort::Script{});
  // 6 and -1 are not units. They are refused before sending, as the empty script requires.
  for (int value : {6, -1}) {
    ExpectRaises([&] { this->driver.setSetupLevelUnit(static_cast<KorSetupLevelUnits>(value)); }, kInvalid,
                 this->Src("SetupLevelUnit"), "Invalid property value (SetupLevelUnit = " + std::to_string(value) + ")");
  }
  EXPECT_TRUE(this->port->done());
  // A reply that only contains a unit is not taken for one: at every try it reads as dBmV, and
  // the read says what came.
  this->UseRule(Always("DBMW"));
  EXPECT_EQ(this->driver.SetupLevelUnit(), korDBMV);
  // "DBMW" contains "DBM" but is no unit, so the query goes out 11 times before the driver settles
  // for korDBMV. A caller cannot tell this from a true dBmV by the value alone; the prefix "---"
  // is the difference.
  EXPECT_EQ(Sent(*this->port, "UNIT:LEVEL:POWER?"), 11);
  EXPECT_EQ(this->driver.Prefix().ToString(), "---");
  this->run.Stop();
  this->UseRule(Always("MV"));
  EXPECT_EQ(this->driver.SetupLevelUnit(), korDBMV);
}

// ---------------------------------------------------------------- clock

TYPED_TEST(SharedInput, ClockWritesSendNumbersJoinedByCommas) {
  // A date value counts days, with the time as its fraction: 9:05:03 is 32703 of 86400 seconds.
  // The day part is ignored, and the numbers go out without leading zeros, as in "9,5,3".
  const std::pair<double, const char*> times[] = {
      {TimeSerial(23, 59, 59), "SYST:Time 23,59,59"},
      {0, "SYST:Time 0,0,0"},
      {DateSerial(2004, 5, 27) + TimeSerial(9, 5, 3), "SYST:Time 9,5,3"},
  };
  for (const auto& [value, command] : times) {
    this->Use(Wire().cmd(command));
    this->driver.setSetupTime(value);
    EXPECT_TRUE(this->port->done());
  }
  // The year is cut to two digits and padded, so 2005 gives "05" and 1999 gives "99", while month
  // and day are not padded. A time of 23:00 must not round the date up to the next day.
  const std::pair<double, const char*> dates[] = {
      {DateSerial(2005, 1, 1), "SYST:DATE 05,1,1"},
      {DateSerial(2004, 5, 27) + TimeSerial(23, 0, 0), "SYST:DATE 04,5,27"},
      {DateSerial(2010, 12, 31), "SYST:DATE 10,12,31"},
      {DateSerial(1999, 10, 9), "SYST:DATE 99,10,9"},
  };
  for (const auto& [value, command] : dates) {
    this->Use(Wire().cmd(command));
    this->driver.setSetupDate(value);
    EXPECT_TRUE(this->port->done());
  }
  // A value that is no date goes nowhere.
  this->Use(FakePort::Script{});
  // Neither a NaN nor a number of days far beyond the calendar can be split into fields, so the
  // let fails before anything is sent.
  ExpectRaises([&] { this->driver.setSetupTime(kNaN); }, kCommandFailed, this->Src("SetupTime"), "Let SetupTime failed");
  ExpectRaises([&] { this->driver.setSetupDate(1e12); }, kCommandFailed, this->Src("SetupDate"), "Let SetupDate failed");
  EXPECT_TRUE(this->port->done());
  this->Use(Wire().refused("SYST:Time 1,2,3"));
  ExpectRaises([&] { this->driver.setSetupTime(TimeSerial(1, 2, 3)); }, kCommandFailed, this->Src("SetupTime"),
               "Let SetupTime failed.  Error : " + kReceiverError);
}

TYPED_TEST(SharedInput, ClockReads) {
  // Fields are split at the commas, and spaces and quotes are dropped. A fraction is cut off and
  // not rounded, so "14.7" is hour 14.
  const std::pair<const char*, double> times[] = {
      {"14,30,5", TimeSerial(14, 30, 5)},
      {"\"14,30,5\"", TimeSerial(14, 30, 5)},
      {"14.7, 30 ,5,99", TimeSerial(14, 30, 5)},  // fractions dropped, further fields ignored
      {"0,0,0", 0},
  };
  for (const auto& [reply, value] : times) {
    SCOPED_TRACE(reply);
    this->Use(Wire().ask("SYST:TIME?", reply));
    // Times are fractions of a day, so the comparison allows for rounding in the last digits.
    // Dates are whole numbers and are compared exactly below.
    EXPECT_DOUBLE_EQ(this->driver.SetupTime(), value);
    EXPECT_TRUE(this->port->done());
  }
  // A two-digit year is placed in a century: 29 becomes 2029 and 99 becomes 1999. A four-digit
  // year is taken as it stands.
  const std::pair<const char*, double> dates[] = {
      {"04,5,27", DateSerial(2004, 5, 27)},
      {"2004,5,27", DateSerial(2004, 5, 27)},
      {"99,12,31", DateSerial(1999, 12, 31)},
      {"29,1,1", DateSerial(2029, 1, 1)},
  };
  for (const auto& [reply, value] : dates) {
    SCOPED_TRACE(reply);
    this->Use(Wire().ask("SYST:DATE?", reply));
    EXPECT_EQ(this->driver.SetupDate(), value);
    EXPECT_TRUE(this->port->done());
  }
  // These replies have too few fields, a field that is no number, nothing at all, or numbers
  // outside what a time or date can hold. All of them fail as a query, without quoting the reply.
  const std::tuple<const char*, const char*, const char*> failures[] = {
      {"SetupTime", "SYST:TIME?", "14,30"}, {"SetupTime", "SYST:TIME?", "14,x,5"},
      {"SetupTime", "SYST:TIME?", ""},      {"SetupTime", "SYST:TIME?", "99999,0,0"},
      {"SetupDate", "SYST:DATE?", "5,13"},  {"SetupDate", "SYST:DATE?", "20000,1,1"},
      {"SetupDate", "SYST:DATE?", "-5,1,1"},
  };
  for (const auto& [member, query, reply] : failures) {
    SCOPED_TRACE(reply);
    this->Use(Wire().unread(query, reply));
    // The name is copied into a std::string so that the comparison is by text; two const char
    // pointers would be compared by address. A structured binding is also captured portably this
    // way, under a name of its own.
    ExpectRaises([&, member = std::string(member)] { member == "SetupTime" ? this->driver.SetupTime() : this->driver.SetupDate(); },
                 kQueryFailed, this->Src(member), std::string("Get ") + member + " failed");
    EXPECT_TRUE(this->port->done());
  }
  this->run.Stop();
  this->UseRule(Always("14,30,5"));
  // Under a stop both reads return 0 without raising. For the time, 0 is also a true midnight, as
  // the "0,0,0" case above shows, so a caller has to look at the stop or at the "---" prefix to
  // tell them apart.
  EXPECT_EQ(this->driver.SetupTime(), 0);
  EXPECT_EQ(this->driver.SetupDate(), 0);
  EXPECT_EQ(this->driver.Prefix().ToString(), "---");
}

}  // namespace
}  // namespace vel::test
