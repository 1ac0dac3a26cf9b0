// clsKorCx settings against the scripted port: mode and measurement mode, tuning,
// demodulator settings, filters, identity and installed options.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <tuple>

#include "platform/error/ErrorService.h"
#include "platform/eventlog/ChronelLog.h"
#include "platform/trasso/Trasso.h"
#include "platform/win/Locale.h"
#include "tests/driver/CxSettingsFixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::cx;

// ---------------------------------------------------------------- mode

TEST_F(CxSettings, ModeAtscSwitchesUnderTenSecondsAndInvalidatesTheCaches) {
  // The script holds one command and one query. The reply NORM is used further down, when the mode
  // switch has dropped the stored measurement mode and the driver has to ask for it.
  Use(Wire().cmd("SYST:MODE ATSC").ask("SENS:ATSC:MEAS?", "NORM"));
  // The flags are raised by hand, so the checks after the switch show that setMode cleared them
  // and not that they had been false from the start.
  driver.mblnGhostPatternValid = driver.mblnMeasureModeValid = driver.mblnInstalledHardwareValid = true;
  driver.mblnIdentityValid = true;
  driver.setMode(korATSC);
  // Three separate times: the 10 s time-out in force while the command is out, the connection's
  // own 5 s put back afterwards, and the 10 s pause given to the receiver once it has taken the
  // command.
  EXPECT_EQ(TimeoutAt("SYST:MODE ATSC"), 10);
  EXPECT_EQ(port->Timeout(), 5);
  EXPECT_EQ(Waited(), 10);
  EXPECT_FALSE(driver.mblnGhostPatternValid);
  EXPECT_FALSE(driver.mblnMeasureModeValid);
  EXPECT_FALSE(driver.mblnInstalledHardwareValid);
  EXPECT_TRUE(driver.mblnIdentityValid);  // the identity survives a mode switch
  // The measurement mode is asked of the receiver again.
  EXPECT_EQ(driver.MeasureMode(), korNORM);
  EXPECT_TRUE(port->done());
}

// Validation comes first in setMode: a refused value leaves the port untouched and the three cache
// flags standing, so a bad argument costs no rereading later.
TEST_F(CxSettings, ModeRefusesEveryOtherValueBeforeAnythingIsSent) {
  Use(FakePort::Script{});
  driver.mblnGhostPatternValid = driver.mblnMeasureModeValid = driver.mblnInstalledHardwareValid = true;
  // The text names a mode where the number has a name (13 gives DVBT, 15 gives NTSC) and otherwise
  // prints the bare number, as for 0, 16 and -3. The casts let numbers that name no mode through
  // the enumeration type.
  const std::pair<int, const char*> cases[] = {
      {13, "Invalid property value (Mode = DVBT)"}, {1, "Invalid property value (Mode = NYQI)"},
      {15, "Invalid property value (Mode = NTSC)"}, {0, "Invalid property value (Mode = 0)"},
      {16, "Invalid property value (Mode = 16)"},   {-3, "Invalid property value (Mode = -3)"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(value);
    ExpectRaises([&] { driver.setMode(static_cast<KorModes>(value)); }, kInvalid, "clsKorCx.Mode", text);
  }
  // Contrast with a refusal by the receiver, where the measurement mode flag is already gone: here
  // the value is rejected before the clearing step.
  EXPECT_TRUE(driver.mblnGhostPatternValid && driver.mblnMeasureModeValid && driver.mblnInstalledHardwareValid);
  EXPECT_TRUE(port->done());
}

// The failure path has to undo the longer time-out, or later commands on this port would run under
// 10 s in place of 5 s. The settling pause belongs to a switch that took place, so nothing is
// waited here.
TEST_F(CxSettings, ModeRefusedByTheReceiverRestoresTheTimeoutAndDoesNotWait) {
  Use(Wire().refused("SYST:MODE ATSC"));
  driver.mblnMeasureModeValid = true;
  ExpectRaises([&] { driver.setMode(korATSC); }, kCommandFailed, "clsKorCx.Mode",
               "Let Mode failed.  Error : " + kReceiverError);
  EXPECT_EQ(port->Timeout(), 5);
  EXPECT_EQ(Waited(), 0);
  EXPECT_FALSE(driver.mblnMeasureModeValid);  // cleared before the command went out
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- measurement mode

TEST_F(CxSettings, MeasureModeWaitsEachModesSettlingTimeAndKeepsTheMode) {
  // Each row gives the mode, its word on the wire and the pause in seconds after the command. A 0
  // means the let returns at once, as for CCDF, APH, AGD and EPAT; the SP modes need the longest
  // pause, 10 s.
  const std::tuple<KorMeasureModes, const char*, double> cases[] = {
      {korNORM, "NORM", 5}, {korPAR, "PAR", 9},    {korCCDF, "CCDF", 0}, {korSP_2, "SP_2", 10},
      {korCDI, "CDI", 3},   {korSP_1, "SP_1", 10}, {korSP_3, "SP_3", 10}, {korAPH, "APH", 0},
      {korAGD, "AGD", 0},   {korPOL, "POL", 3},    {korADIS, "ADIS", 3}, {korEPAT, "EPAT", 0},
      {korEYEM, "EYEM", 3}, {korHIST, "HIST", 3},  {korHII, "HII", 3},   {korHIQ, "HIQ", 3},
      {korPV, "PV", 3},     {korAJIT, "AJIT", 3},  {korPJIT, "PJIT", 3}, {korCENV, "CENV", 3},
  };
  // One driver goes through all rows, so each mode is set while the previous one is still stored.
  // A let that failed to replace the stored mode would show up as the mode of the row before.
  for (const auto& [mode, word, wait] : cases) {
    SCOPED_TRACE(word);
    const std::string command = std::string("SENS:ATSC:MEAS ") + word;
    Use(Wire().cmd(command));
    driver.setMeasureMode(mode);
    // The waited time has to count from this row alone: after NORM (5) and PAR (9) a running total
    // would read 14 and the comparison would fail.
    EXPECT_EQ(Waited(), wait);
    // The 100 s time-out covers the command itself and is the same for each mode, whatever its
    // settling time. It must be back at 5 s when the let returns.
    EXPECT_EQ(TimeoutAt(command), 100);
    EXPECT_EQ(port->Timeout(), 5);
    // Served from the copy: no traffic.
    EXPECT_EQ(driver.MeasureMode(), mode);
    EXPECT_TRUE(port->done());
  }
}

TEST_F(CxSettings, MeasureModeRefusesUndefinedAndOutOfRange) {
  Use(FakePort::Script{});
  // One value below and one above the range. The message prints the number, not a word, and the
  // empty script shows that nothing reached the receiver.
  for (int value : {-1, 20}) {
    ExpectRaises([&] { driver.setMeasureMode(static_cast<KorMeasureModes>(value)); }, kInvalid,
                 "clsKorCx.MeasureMode", "Invalid property value (MeasureMode = " + std::to_string(value) + ")");
  }
  EXPECT_TRUE(port->done());
}

TEST_F(CxSettings, MeasureModeGetFillsTheCopy) {
  // A single reply is scripted for two reads. The second read therefore has to come from the copy
  // that the first one filled.
  Use(Wire().ask("SENS:ATSC:MEAS?", "PJIT"));
  EXPECT_EQ(driver.MeasureMode(), korPJIT);
  // Only the let names a time-out: the query runs under the connection's.
  EXPECT_EQ(TimeoutAt("SENS:ATSC:MEAS?"), 5);
  EXPECT_TRUE(driver.mblnMeasureModeValid);
  EXPECT_EQ(driver.MeasureMode(), korPJIT);  // the second read sends nothing
  EXPECT_TRUE(port->done());
}

// Zero is read as an undefined mode, not as an error, but it is not accepted at once: the first
// query and ten repeats make 11 sends, with one second between tries making 10 s. The result is
// then stored like any other, so the next read would not go through the retries again.
TEST_F(CxSettings, MeasureModeReplyZeroIsUndefinedAfterTheRetries) {
  UseRule(Always("0"));
  EXPECT_EQ(driver.MeasureMode(), korUndefined);
  EXPECT_EQ(Sent(*port, "SENS:ATSC:MEAS?"), 11);
  EXPECT_EQ(Waited(), 10);
  EXPECT_TRUE(driver.mblnMeasureModeValid);
}

TEST_F(CxSettings, MeasureModeUnknownReplyStopAndFailedLetLeaveTheCopyInvalid) {
  // Unlike "0", a word that belongs to no mode raises an error that quotes the reply, and the copy
  // stays invalid so that a later read asks afresh.
  UseRule(Always("XYZ"));
  ExpectRaises([&] { driver.MeasureMode(); }, kInvalid, "clsKorCx.MeasureMode",
               "Device reported an unrecognised measurement mode (XYZ)");
  EXPECT_FALSE(driver.mblnMeasureModeValid);

  Use(Wire().ask("SENS:ATSC:MEAS?", "PJIT"));
  // With the run stopped, the read gives korNORM although the script would answer PJIT. The copy
  // must stay invalid, or this default would be served as the receiver's mode after the stop; the
  // "---" prefix is what tells the caller that no reading was made.
  run.Stop();
  EXPECT_EQ(driver.MeasureMode(), korNORM);
  EXPECT_FALSE(driver.mblnMeasureModeValid);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  // The stop has to be lifted before the next part, which needs its command to go out and be
  // refused.
  run.Reset();

  Use(Wire().refused("SENS:ATSC:MEAS CDI"));
  // Set by hand because the reads above left it false. The let clears it before sending, so after
  // a refusal the mode counts as unknown and is asked for again.
  driver.mblnMeasureModeValid = true;
  ExpectRaises([&] { driver.setMeasureMode(korCDI); }, kCommandFailed, "clsKorCx.MeasureMode",
               "Let MeasureMode failed.  Error : " + kReceiverError);
  EXPECT_FALSE(driver.mblnMeasureModeValid);
  EXPECT_EQ(port->Timeout(), 5);
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- tuning

struct TuningLet {
  // The name after "clsKorCx." in the source of a raised error. The bounds test joins the two to
  // check which member refused the value.
  const char* member;
  // Calls one setter on the driver passed in, so that three setters with the same shape can share
  // one table.
  std::function<void(clsKorCx&, double)> let;
};
// The tables below hold pointers to these three objects, which works because they live at
// namespace scope and outlast every test.
const TuningLet kCentre{"RfCenterFrequency", [](clsKorCx& d, double v) { d.setRfCenterFrequency(v); }};
const TuningLet kPilot{"RfPilotFrequency", [](clsKorCx& d, double v) { d.setRfPilotFrequency(v); }};
const TuningLet kSymbolRate{"StatusSymbolRate", [](clsKorCx& d, double v) { d.setStatusSymbolRate(v); }};

TEST_F(CxSettings, TuningCommandsRoundToOneDecimalWithAPoint) {
  // Values are rounded to one decimal and a whole result is sent without one: 10762237.84 becomes
  // 10762237.8, 473000000.06 becomes 473000000.1 and 42000000 stays as it is. The rows also hold
  // the accepted ends of the ranges, such as 3000000 and 1000000000 for the pilot. The two spaces
  // after SYMBOLRATE:VALUE are part of the expected command.
  const std::tuple<const TuningLet*, double, const char*, double> cases[] = {
      {&kPilot, 213000000, "SENS:ATSC:FREQUENCY:PILOT 213000000", 0},
      {&kSymbolRate, 10762237.84, "SENSE:ATSC:SYMBOLRATE:VALUE  10762237.8", 1},
      {&kCentre, 10000000009.0, "SENS:FREQ:CENT 10000000009", 0},
      {&kCentre, 42000000, "SENS:FREQ:CENT 42000000", 0},
      {&kCentre, 473000000.06, "SENS:FREQ:CENT 473000000.1", 0},
      {&kPilot, 3000000, "SENS:ATSC:FREQUENCY:PILOT 3000000", 0},
      {&kPilot, 1000000000, "SENS:ATSC:FREQUENCY:PILOT 1000000000", 0},
      {&kSymbolRate, 2000000, "SENSE:ATSC:SYMBOLRATE:VALUE  2000000", 1},
      {&kSymbolRate, 11000000, "SENSE:ATSC:SYMBOLRATE:VALUE  11000000", 1},
  };
  for (const auto& [member, value, command, wait] : cases) {
    SCOPED_TRACE(command);
    Use(Wire().cmd(command));
    // Raised anew in each pass, since the pass before has just cleared it. A successful tuning
    // makes the stored echo pattern out of date.
    driver.mblnGhostPatternValid = true;
    member->let(driver, value);
    EXPECT_FALSE(driver.mblnGhostPatternValid);
    // The symbol rate is followed by a pause of 1 s; the two frequencies are not followed by any.
    EXPECT_EQ(Waited(), wait);
    EXPECT_EQ(port->Timeout(), 5);
    EXPECT_TRUE(port->done());
  }
}

TEST_F(CxSettings, TuningBoundsAreRefusedBeforeAnythingIsSent) {
  // The symbol rate message names the range and not the value, so too low, too high and not a
  // number share one text.
  const std::string symbolText = "Specified symbol rate is outside the range 2 Msymb/s to 11 Msymb/s";
  // These values lie 1 Hz, or one symbol per second, outside the values accepted in the test
  // above: the centre frequency takes 10000000009 and refuses 10000000010. NaN compares false with
  // everything, so a check that asks only whether the value is below or above a limit would let it
  // pass.
  const std::tuple<const TuningLet*, double, std::string> cases[] = {
      {&kCentre, 41999999, "Invalid property value (RfCenterFrequency = 41999999 Hz)"},
      {&kCentre, 10000000010.0, "Invalid property value (RfCenterFrequency = 10000000010 Hz)"},
      {&kPilot, 2999999, "Invalid property value (RfPilotFrequency = 2999999 Hz)"},
      {&kPilot, 1000000001, "Invalid property value (RfPilotFrequency = 1000000001 Hz)"},
      {&kSymbolRate, 1999999, symbolText},
      {&kSymbolRate, 11000001, symbolText},
      {&kSymbolRate, kNaN, symbolText},
  };
  Use(FakePort::Script{});
  driver.mblnGhostPatternValid = true;
  for (const auto& [member, value, text] : cases) {
    SCOPED_TRACE(text);
    ExpectRaises([&] { member->let(driver, value); }, kInvalid, std::string("clsKorCx.") + member->member, text);
  }
  // Not a number is refused as well, whatever its text.
  for (const TuningLet* member : {&kCentre, &kPilot}) {
    // Caught by hand because the text is left open here, while ExpectRaises wants an exact one.
    // ADD_FAILURE does not end the test, so the second member is still tried if the first one
    // accepts NaN.
    try {
      member->let(driver, kNaN);
      ADD_FAILURE() << member->member << " took NaN";
    } catch (const VelError& e) {
      EXPECT_EQ(e.Number(), kInvalid);
    }
  }
  // Ten refusals later the flag still stands: a value that never reached the receiver has changed
  // nothing about the echo pattern.
  EXPECT_TRUE(driver.mblnGhostPatternValid);
  EXPECT_TRUE(port->done());
}

TEST_F(CxSettings, TuningReadsTheNumberAndFailsWithTheReceiversText) {
  Use(Wire()
          .ask("SENS:FREQ:CENT?", "473000000")
          .ask("SENS:ATSC:FREQUENCY:PILOT?", "<470309440.5 (x)")
          .ask("SENSE:ATSC:SYMBOLRATE:VALUE?", "10762237.8")
          .refused("SENS:ATSC:FREQUENCY:PILOT 213000000"));
  EXPECT_EQ(driver.RfCenterFrequency(), 473000000);
  // The reply "<470309440.5 (x)" is taken apart: the leading sign goes to Prefix(), the number is
  // returned and the text after it is dropped.
  EXPECT_EQ(driver.RfPilotFrequency(), 470309440.5);
  // Checked before the next query because the prefix is kept on the driver, not returned together
  // with the number.
  EXPECT_EQ(driver.Prefix().ToString(), "<");
  EXPECT_EQ(driver.StatusSymbolRate(), 10762237.8);
  driver.mblnGhostPatternValid = true;
  ExpectRaises([&] { driver.setRfPilotFrequency(213000000); }, kCommandFailed, "clsKorCx.RfPilotFrequency",
               "Let RfPilotFrequency failed.  Error : " + kReceiverError);
  EXPECT_TRUE(driver.mblnGhostPatternValid);  // a failed tuning leaves the flag
  EXPECT_TRUE(port->done());
}

TEST_F(CxSettings, TuningGetOfDashesIsZeroAfterTheRetriesAndAStopIsZero) {
  // A reply of dashes is retried like any unusable one, 11 sends in all, and then gives 0 without
  // an error. A caller has to look at the prefix to tell this 0 from a reading.
  UseRule(Always("---"));
  EXPECT_EQ(driver.StatusSymbolRate(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  EXPECT_EQ(Sent(*port, "SENSE:ATSC:SYMBOLRATE:VALUE?"), 11);

  // The receiver would answer properly this time, so the 0 and the dashes come from the stop
  // alone.
  UseRule(Always("473000000"));
  run.Stop();
  EXPECT_EQ(driver.RfCenterFrequency(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
}

// The order inside the let matters. Window events run during the pause, and code called from them
// would still find the old echo pattern marked valid if the flag were cleared only afterwards.
TEST_F(CxSettings, SymbolRateClearsTheEchoPatternFlagBeforeItsWait) {
  Use(Wire().cmd("SENSE:ATSC:SYMBOLRATE:VALUE  10762237.8"));
  driver.mblnGhostPatternValid = true;
  std::vector<bool> during;  // the flag while the wait lets window events run
  // The hook runs whenever the wait pumps events and notes the flag as an event handler would see
  // it at that moment.
  SetPumpEvents([&] { during.push_back(driver.mblnGhostPatternValid); });
  driver.setStatusSymbolRate(10762237.84);
  // The hook refers to a local vector, so it has to be removed before the test ends and that
  // vector is gone.
  SetPumpEvents(nullptr);
  // Without this check the loop below would pass on an empty list, that is, if the wait had pumped
  // no events at all.
  ASSERT_FALSE(during.empty());
  for (bool valid : during) EXPECT_FALSE(valid);
  EXPECT_EQ(Waited(), 1);
  EXPECT_TRUE(port->done());
}

TEST_F(CxSettings, CommandsKeepThePointWhateverTheUsersDecimalCharacter) {
  // From here to the end of the test the user's decimal character is a comma. Commands must not
  // follow it: a receiver expecting 473000000.1 would be sent 473000000,1.
  ScopedLocaleDecimal comma(",");
  Use(Wire()
          .cmd("SENS:FREQ:CENT 473000000.1")
          .cmd("SENSE:ATSC:SYMBOLRATE:VALUE  10762237.8")
          .cmd("SENSE:ATSC:FILTER:REJECTION:VC 1750000.5")
          .ask("SENSE:ATSC:FILTER:REJECTION:VC?", "1750000.5"));
  driver.setRfCenterFrequency(473000000.06);
  driver.setStatusSymbolRate(10762237.84);
  driver.setStatusRejFilterNotchFreq(1750000.5);
  // The way back obeys the same rule: the point in the reply is read as a decimal point although
  // the user's character is a comma.
  EXPECT_EQ(driver.StatusRejFilterNotchFreq(), 1750000.5);
  EXPECT_TRUE(port->done());
  // Messages are the user's: they take the user's decimal character.
  ExpectRaises([&] { driver.setRfPilotFrequency(2999999.5); }, kInvalid, "clsKorCx.RfPilotFrequency",
               "Invalid property value (RfPilotFrequency = 2999999,5 Hz)");
}

// ---------------------------------------------------------------- demodulator

using Setter = std::function<void(clsKorCx&, int)>;

TEST_F(CxSettings, DemodulatorLetsSendTheirWords) {
  // The setters take different enumerations, so each is wrapped to accept an int and cast it,
  // which lets one table serve them all. The integration length goes out as a number (5 gives INT
  // 5, korBer1000 gives INT 1000), and the external setting goes out as 0; the other members send
  // a word.
  const std::tuple<Setter, int, const char*> cases[] = {
      {[](clsKorCx& d, int v) { d.setSpecFuncLoopAgc(KorSpecFuncLoopAgcs(v)); }, korLasFast, "SENSE:ATSC:AGC FAST"},
      {[](clsKorCx& d, int v) { d.setSpecFuncLoopBandwidth(KorSpecFuncLoopBandwidths(v)); }, korLbsLo,
       "SENSE:ATSC:CFLB LO"},
      {[](clsKorCx& d, int v) { d.setSpecFuncLoopBaudBandwidth(KorSpecFuncLoopBandwidths(v)); }, korLbsHi,
       "SENSE:ATSC:BRLB HI"},
      {[](clsKorCx& d, int v) { d.setSpecFuncMinBerIntegration(KorSpecFuncMinBerIntegrations(v)); }, 5,
       "SENS:ATSC:BER:INT 5"},
      {[](clsKorCx& d, int v) { d.setSpecFuncMinBerIntegration(KorSpecFuncMinBerIntegrations(v)); }, korBerEXT,
       "SENS:ATSC:BER:INT 0"},
      {[](clsKorCx& d, int v) { d.setSpecFuncMinBerIntegration(KorSpecFuncMinBerIntegrations(v)); }, korBer1000,
       "SENS:ATSC:BER:INT 1000"},
      {[](clsKorCx& d, int v) { d.setSpecFuncEqualizerMode(KorSpecFuncEqualizerModes(v)); }, korEquModeReal,
       "SENS:ATSC:EQU:MODE REAL"},
      {[](clsKorCx& d, int v) { d.setSpecFuncEqualizerAdaptation(KorSpecFuncEqualizerAdaptations(v)); },
       korEquAdapMed, "SENS:ATSC:EQU:ADAP MED"},
      {[](clsKorCx& d, int v) { d.setSpecFuncFreqRfFixed(KorSpecFuncFreqRfFixed(v)); }, korRfFixedPilot,
       "SENS:ATSC:FIX:FREQ PIL"},
      {[](clsKorCx& d, int v) { d.setSpecFuncFreqSidePos(KorSpecFuncFreqSidePos(v)); }, korSidePosInv,
       "SENS:ATSC:SID:POS INV"},
  };
  for (const auto& [let, value, command] : cases) {
    SCOPED_TRACE(command);
    Use(Wire().cmd(command));
    driver.mblnGhostPatternValid = true;
    let(driver, value);
    EXPECT_TRUE(driver.mblnGhostPatternValid);  // only the equaliser clears it
    EXPECT_EQ(Waited(), 0);
    EXPECT_TRUE(port->done());
  }
  // The equaliser stands apart from the table because its let does clear the echo pattern flag,
  // which the loop above asserts must survive.
  Use(Wire().cmd("SENS:ATSC:EQU FREEZE"));
  driver.mblnGhostPatternValid = true;
  driver.setSpecFuncEqualizer(korEqualizerFreeze);
  EXPECT_FALSE(driver.mblnGhostPatternValid);
  EXPECT_TRUE(port->done());
}

TEST_F(CxSettings, DemodulatorLetsRefuseValuesOutsideTheirEnumerations) {
  // Member name and message are separate columns because they do not follow one pattern:
  // SpecFuncEqualizerMode reports itself as "Equalizer Mode", and SpecFuncEqualizer gives a fixed
  // text without the value.
  const std::tuple<Setter, int, const char*, const char*> cases[] = {
      {[](clsKorCx& d, int v) { d.setSpecFuncLoopAgc(KorSpecFuncLoopAgcs(v)); }, 2, "SpecFuncLoopAgc",
       "Invalid property value (SpecFuncLoopAgc = 2)"},
      {[](clsKorCx& d, int v) { d.setSpecFuncLoopBandwidth(KorSpecFuncLoopBandwidths(v)); }, 3,
       "SpecFuncLoopBandwidth", "Invalid property value (SpecFuncLoopBandwidth = 3)"},
      {[](clsKorCx& d, int v) { d.setSpecFuncLoopBaudBandwidth(KorSpecFuncLoopBandwidths(v)); }, -1,
       "SpecFuncLoopBaudBandwidth", "Invalid property value (SpecFuncLoopBaudBandwidth = -1)"},
      {[](clsKorCx& d, int v) { d.setSpecFuncEqualizer(KorSpecFuncEqualizers(v)); }, 3, "SpecFuncEqualizer",
       "Invalid Property Value"},
      {[](clsKorCx& d, int v) { d.setSpecFuncEqualizer(KorSpecFuncEqualizers(v)); }, -1, "SpecFuncEqualizer",
       "Invalid Property Value"},
      {[](clsKorCx& d, int v) { d.setSpecFuncEqualizerMode(KorSpecFuncEqualizerModes(v)); }, 2,
       "SpecFuncEqualizerMode", "Invalid property value (Equalizer Mode = 2)"},
      {[](clsKorCx& d, int v) { d.setSpecFuncEqualizerAdaptation(KorSpecFuncEqualizerAdaptations(v)); }, 5,
       "SpecFuncEqualizerAdaptation", "Invalid property value (Equalizer Adaptation = 5)"},
      {[](clsKorCx& d, int v) { d.setSpecFuncFreqRfFixed(KorSpecFuncFreqRfFixed(v)); }, 2, "SpecFuncFreqRfFixed",
       "Invalid property value (RF Fixed = 2)"},
      {[](clsKorCx& d, int v) { d.setSpecFuncFreqSidePos(KorSpecFuncFreqSidePos(v)); }, 7, "SpecFuncFreqSidePos",
       "Invalid property value (Sideband Position = 7)"},
  };
  Use(FakePort::Script{});
  driver.mblnGhostPatternValid = true;
  for (const auto& [let, value, member, text] : cases) {
    SCOPED_TRACE(text);
    ExpectRaises([&] { let(driver, value); }, kInvalid, std::string("clsKorCx.") + member, text);
  }
  // Checked after SpecFuncEqualizer was refused twice as well, so the one let that clears this
  // flag does so only for a value it accepts.
  EXPECT_TRUE(driver.mblnGhostPatternValid);
  EXPECT_TRUE(port->done());
}

using Getter = std::function<int(clsKorCx&)>;
// These getters turn their different enumerations into int, so that the tests for good replies,
// bad replies and a stopped run can put them in one table or list.
const Getter kAgc = [](clsKorCx& d) { return int(d.SpecFuncLoopAgc()); };
const Getter kLoopBw = [](clsKorCx& d) { return int(d.SpecFuncLoopBandwidth()); };
const Getter kBaudBw = [](clsKorCx& d) { return int(d.SpecFuncLoopBaudBandwidth()); };
const Getter kBer = [](clsKorCx& d) { return int(d.SpecFuncMinBerIntegration()); };
const Getter kEqu = [](clsKorCx& d) { return int(d.SpecFuncEqualizer()); };
const Getter kEquMode = [](clsKorCx& d) { return int(d.SpecFuncEqualizerMode()); };
const Getter kEquAdap = [](clsKorCx& d) { return int(d.SpecFuncEqualizerAdaptation()); };
const Getter kRfFixed = [](clsKorCx& d) { return int(d.SpecFuncFreqRfFixed()); };
const Getter kSidePos = [](clsKorCx& d) { return int(d.SpecFuncFreqSidePos()); };

TEST_F(CxSettings, DemodulatorGetsMapTheReceiversWords) {
  // Replies are matched as whole words with quotation marks taken off, so "OFF" in quotes still
  // gives korEqualizerOff. Freeze is answered as FRE although the let sends FREEZE, so the words
  // for reading and writing differ.
  const std::tuple<Getter, const char*, const char*, int> cases[] = {
      {kAgc, "SENSE:ATSC:AGC?", "FAST", korLasFast},
      {kLoopBw, "SENSE:ATSC:CFLB?", "HI", korLbsHi},
      {kBaudBw, "SENSE:ATSC:BRLB?", "MED", korLbsMed},
      {kBer, "SENSE:ATSC:BER:INTEGRATION?", "100", 100},
      {kBer, "SENSE:ATSC:BER:INTEGRATION?", "1000", 1000},
      {kEqu, "SENSE:ATSC:EQU?", "FRE", korEqualizerFreeze},
      {kEqu, "SENSE:ATSC:EQU?", "\"OFF\"", korEqualizerOff},
      {kEquMode, "SENS:ATSC:EQU:MODE?", "REAL", korEquModeReal},
      {kEquAdap, "SENS:ATSC:EQU:ADAP?", "FAST", korEquAdapFast},
      {kRfFixed, "SENS:ATSC:FIX:FREQ?", "CENT", korRfFixedCenter},
      {kRfFixed, "SENS:ATSC:FIX:FREQ?", "PIL", korRfFixedPilot},
      {kSidePos, "SENS:ATSC:SID:POS?", "INV", korSidePosInv},
  };
  for (const auto& [get, query, reply, result] : cases) {
    SCOPED_TRACE(std::string(query) + " " + reply);
    Use(Wire().ask(query, reply));
    EXPECT_EQ(get(driver), result);
    EXPECT_TRUE(port->done());
  }
  // Neither is an exact word: each is asked again, and the next reply gives the value.
  Use(Wire().ask("SENSE:ATSC:CFLB?", "LOW").ask("SENSE:ATSC:CFLB?", "HI"));
  // LOW contains the word LO, so a search inside the reply would have returned korLbsLo here. The
  // result HI proves that the first reply was passed over.
  EXPECT_EQ(kLoopBw(driver), korLbsHi);
  Use(Wire().ask("SENSE:ATSC:BRLB?", "MEDIUM").ask("SENSE:ATSC:BRLB?", "MED"));
  EXPECT_EQ(kBaudBw(driver), korLbsMed);
  // MEDIUM and MED would both lead to korLbsMed, so the value alone proves nothing for the second
  // case. The used-up script shows that the question was asked twice.
  EXPECT_TRUE(port->done());
}

TEST_F(CxSettings, DemodulatorGetsReportUnrecognisedReplies) {
  // The error number is a column of its own because SpecFuncEqualizer raises kInvalid where the
  // others raise kQueryFailed. Both integration replies contain an expected word, "1" in "1x" and
  // "1000" in "100000", and are still refused because the whole reply has to match.
  const std::tuple<Getter, const char*, const char*, int32_t, std::string, std::string> cases[] = {
      // "FREEZE" holds the expected word "FRE" but is no exact word.
      {kEqu, "SENSE:ATSC:EQU?", "FREEZE", kInvalid, "SpecFuncEqualizer",
       "Device reported an unrecognised equalizer setting (FREEZE)"},
      {kEquMode, "SENS:ATSC:EQU:MODE?", "X", kQueryFailed, "SpecFuncEqualizerMode",
       "Device reported an unrecognised equalizer mode ( X )"},
      {kEquAdap, "SENS:ATSC:EQU:ADAP?", "\"VERY FAST\"", kQueryFailed, "SpecFuncEqualizerAdaptation",
       "Device reported an unrecognised equalizer Adaptation ( \"VERY FAST\" )"},
      {kRfFixed, "SENS:ATSC:FIX:FREQ?", "CENTER", kQueryFailed, "SpecFuncFreqRfFixed",
       "Device reported an unrecognised RF fixed ( CENTER )"},
      {kSidePos, "SENS:ATSC:SID:POS?", "NORMAL", kQueryFailed, "SpecFuncFreqSidePos",
       "Device reported an unrecognised sideband position ( NORMAL )"},
      {kBer, "SENSE:ATSC:BER:INTEGRATION?", "1x", kQueryFailed, "SpecFuncMinBerIntegration",
       "Get SpecFuncMinBerIntegration failed"},
      {kBer, "SENSE:ATSC:BER:INTEGRATION?", "100000", kQueryFailed, "SpecFuncMinBerIntegration",
       "Get SpecFuncMinBerIntegration failed"},
  };
  for (const auto& [get, query, reply, number, member, text] : cases) {
    SCOPED_TRACE(text);
    Use(Wire().unread(query, reply));
    ExpectRaises([&] { get(driver); }, number, "clsKorCx." + member, text);
    EXPECT_TRUE(port->done());
  }
  // Only dashes: asked again up to the limit, then the last reply is reported.
  UseRule(Always("---"));
  // Dashes do not turn into a default here as they do for the tuning reads: after 11 tries the
  // mode read raises an error that quotes them.
  ExpectRaises([&] { driver.SpecFuncEqualizerMode(); }, kQueryFailed, "clsKorCx.SpecFuncEqualizerMode",
               "Device reported an unrecognised equalizer mode ( --- )");
  EXPECT_EQ(Sent(*port, "SENS:ATSC:EQU:MODE?"), 11);
}

TEST_F(CxSettings, BerIntegrationReplyZeroIsExternalAfterTheRetries) {
  // "0" holds none of the expected words "1,10,100,1000".
  UseRule(Always("0"));
  // The external setting is therefore a slow read: the reply is correct but matches no expected
  // word, so all 11 tries and the 10 s between them are spent before 0 is accepted.
  EXPECT_EQ(driver.SpecFuncMinBerIntegration(), korBerEXT);
  EXPECT_EQ(Sent(*port, "SENSE:ATSC:BER:INTEGRATION?"), 11);
  EXPECT_EQ(Waited(), 10);
}

TEST_F(CxSettings, OnTheGuiRouteARefusedLetStillReadsTheReceiversText) {
  driver.setRoute("GUI");
  // Written out by hand because the exchange differs on this route: the command comes first,
  // without the kErrOk entry that opens the other hand-written scripts, and SYST:ERR? is asked
  // only after the command has failed.
  Use(FakePort::Script{FakePort::Raise("SENS:ATSC:SID:POS INV", FakePort::Error(trasso::kErrDeviceError, "x")),
                       {"SYST:ERR?", kReceiverError}});
  ExpectRaises([&] { driver.setSpecFuncFreqSidePos(korSidePosInv); }, kCommandFailed,
               "clsKorCx.SpecFuncFreqSidePos", "Let SpecFuncFreqSidePos failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());
}

TEST_F(CxSettings, DemodulatorGetsDuringAStopAndARefusedLet) {
  run.Stop();
  // The reply "1" would be a valid integration length, so the 0 from that getter shows that the
  // reply was not used. The prefix is checked inside the loop because each getter has to set the
  // dashes itself.
  for (const Getter& get : {kAgc, kLoopBw, kBaudBw, kBer, kEqu, kEquMode, kEquAdap, kRfFixed, kSidePos}) {
    UseRule(Always("1"));
    EXPECT_EQ(get(driver), 0);
    EXPECT_EQ(driver.Prefix().ToString(), "---");
  }
  // The lets below must reach the receiver and be refused by it, which calls for a running state
  // again.
  run.Reset();
  Use(Wire().refused("SENS:ATSC:SID:POS NORM").refused("SENS:ATSC:EQU ON"));
  ExpectRaises([&] { driver.setSpecFuncFreqSidePos(korSidePosNorm); }, kCommandFailed,
               "clsKorCx.SpecFuncFreqSidePos", "Let SpecFuncFreqSidePos failed.  Error : " + kReceiverError);
  // The equaliser clears the flag after success only, so a refusal has to leave it standing: the
  // receiver still works with the old setting.
  driver.mblnGhostPatternValid = true;
  ExpectRaises([&] { driver.setSpecFuncEqualizer(korEqualizerOn); }, kCommandFailed, "clsKorCx.SpecFuncEqualizer",
               "Let SpecFuncEqualizer failed.  Error : " + kReceiverError);
  EXPECT_TRUE(driver.mblnGhostPatternValid);
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- filters

TEST_F(CxSettings, SawFilterWriteTreatsTheDeviceErrorAsDone) {
  Use(Wire().cmd("SENSE:ATSC:FILTER:SAW MHZ7"));
  driver.mblnGhostPatternValid = true;
  driver.setStatusSawFilterBW(korSaw7MHz);
  EXPECT_FALSE(driver.mblnGhostPatternValid);
  EXPECT_TRUE(port->done());

  // Refused with the device error: done, flag cleared, no error text read.
  FakePort::Script deviceError = {kErrOk, FakePort::Raise("SENSE:ATSC:FILTER:SAW MHZ2",
                                                          FakePort::Error(trasso::kErrDeviceError, "x"))};
  // The script ends with the refused write, so there is no entry to answer a query for the error
  // text. The let has to return normally and treat the filter as changed.
  Use(deviceError);
  driver.mblnGhostPatternValid = true;
  driver.setStatusSawFilterBW(korSaw2MHz);
  EXPECT_FALSE(driver.mblnGhostPatternValid);
  EXPECT_TRUE(port->done());

  // The tolerance covers the device error alone. Any other port error, here a reply that was too
  // long, is a failure: the receiver's error text is fetched and the flag stays, since the write
  // did not count.
  FakePort::Script tooLong = {kErrOk,
                              FakePort::Raise("SENSE:ATSC:FILTER:SAW MHZ8",
                                              FakePort::Error(trasso::kErrReplyTooLong, "x")),
                              {"SYST:ERR?", kReceiverError}};
  Use(tooLong);
  driver.mblnGhostPatternValid = true;
  ExpectRaises([&] { driver.setStatusSawFilterBW(korSaw8MHz); }, kCommandFailed, "clsKorCx.StatusSawFilterBW",
               "Let StatusSawFilterBW failed.  Error : " + kReceiverError);
  EXPECT_TRUE(driver.mblnGhostPatternValid);
  EXPECT_TRUE(port->done());
}

TEST_F(CxSettings, FilterWritesRefuseValuesOutsideTheirRanges) {
  // The lambdas already hold driver and value, so they can be handed to ExpectRaises as they are.
  // The notch values lie 0.1 Hz outside 1666000 to 1834000, whose two ends the next test sends
  // successfully.
  const std::tuple<std::function<void()>, const char*, std::string> cases[] = {
      {[&] { driver.setStatusSawFilterBW(KorStatusSawFilterBWs(3)); }, "StatusSawFilterBW",
       "Invalid property value (Filter Bandwidth = 3)"},
      {[&] { driver.setStatusSawFilterBW(KorStatusSawFilterBWs(-1)); }, "StatusSawFilterBW",
       "Invalid property value (Filter Bandwidth = -1)"},
      {[&] { driver.setStatusRejFilter(KorSwitchStates(2)); }, "StatusRejFilter", "StatusRejFilter value out of range"},
      {[&] { driver.setStatusRejFilterNotchWidth(KorStatusRejFilterNotchWidths(4)); }, "StatusRejFilterNotchWidth",
       "StatusRejFilterNotchWidth value out of range"},
      {[&] { driver.setStatusRejFilterNotchFreq(1665999.9); }, "StatusRejFilterNotchFreq",
       "StatusRejFilterNotchFreq value out of range"},
      {[&] { driver.setStatusRejFilterNotchFreq(1834000.1); }, "StatusRejFilterNotchFreq",
       "StatusRejFilterNotchFreq value out of range"},
      {[&] { driver.setStatusRejFilterNotchFreq(kNaN); }, "StatusRejFilterNotchFreq",
       "StatusRejFilterNotchFreq value out of range"},
  };
  Use(FakePort::Script{});
  driver.mblnGhostPatternValid = true;
  for (const auto& [let, member, text] : cases) {
    SCOPED_TRACE(text);
    ExpectRaises(let, kInvalid, std::string("clsKorCx.") + member, text);
  }
  EXPECT_TRUE(driver.mblnGhostPatternValid);
  EXPECT_TRUE(port->done());
}

TEST_F(CxSettings, FilterWritesSendTheirWordsAndTheNotchWithAPoint) {
  // All six writes share one script, so their order below has to match it. Both ends of the notch
  // range go out without a decimal, and 1750000.5 keeps its point.
  Use(Wire()
          .cmd("SENSE:ATSC:FILTER:SAW OFF")
          .cmd("SENSE:ATSC:FILTER:REJECTION ON")
          .cmd("SENSE:ATSC:FILTER:REJECTION:BW K1")
          .cmd("SENSE:ATSC:FILTER:REJECTION:VC 1666000")
          .cmd("SENSE:ATSC:FILTER:REJECTION:VC 1834000")
          .cmd("SENSE:ATSC:FILTER:REJECTION:VC 1750000.5"));
  driver.setStatusSawFilterBW(korSawOFF);
  driver.setStatusRejFilter(korOn);
  driver.setStatusRejFilterNotchWidth(kor1kHz);
  driver.setStatusRejFilterNotchFreq(1666000);
  driver.setStatusRejFilterNotchFreq(1834000);
  driver.setStatusRejFilterNotchFreq(1750000.5);
  EXPECT_TRUE(port->done());
}

TEST_F(CxSettings, FilterReadsMatchWholeWords) {
  using Read = std::function<double(clsKorCx&)>;
  // The results become double so that the three enumerations and the notch frequency fit the same
  // table; the enumerators are small whole numbers and lose nothing by it.
  const Read saw = [](clsKorCx& d) { return double(d.StatusSawFilterBW()); };
  const Read rej = [](clsKorCx& d) { return double(d.StatusRejFilter()); };
  const Read width = [](clsKorCx& d) { return double(d.StatusRejFilterNotchWidth()); };
  const Read notch = [](clsKorCx& d) { return d.StatusRejFilterNotchFreq(); };
  // K100, K10 and K1 start alike, so a match on the beginning would confuse the widths, and only
  // the whole word decides. The switch-like filters also take 0 or 1 in place of OFF or ON. The
  // notch reply may carry blanks and an exponent: " 1.7E6 " gives 1700000.
  const std::tuple<Read, const char*, const char*, double> cases[] = {
      {saw, "SENSE:ATSC:FILTER:SAW?", "0", korSawOFF},
      {saw, "SENSE:ATSC:FILTER:SAW?", "OFF", korSawOFF},
      {saw, "SENSE:ATSC:FILTER:SAW?", "MHZ2", korSaw2MHz},
      {saw, "SENSE:ATSC:FILTER:SAW?", "MHZ8", korSaw8MHz},
      {rej, "SENSE:ATSC:FILTER:REJECTION?", "1", korOn},
      {rej, "SENSE:ATSC:FILTER:REJECTION?", "ON", korOn},
      {rej, "SENSE:ATSC:FILTER:REJECTION?", "0", korOff},
      {width, "SENSE:ATSC:FILTER:REJECTION:BW?", "K100", kor100kHz},
      {width, "SENSE:ATSC:FILTER:REJECTION:BW?", "K10", kor10kHz},
      {width, "SENSE:ATSC:FILTER:REJECTION:BW?", "K1", kor1kHz},
      {width, "SENSE:ATSC:FILTER:REJECTION:BW?", "H100", kor100Hz},
      {notch, "SENSE:ATSC:FILTER:REJECTION:VC?", "1750000.5", 1750000.5},
      {notch, "SENSE:ATSC:FILTER:REJECTION:VC?", " 1.7E6 ", 1700000},
  };
  for (const auto& [read, query, reply, result] : cases) {
    SCOPED_TRACE(std::string(query) + " " + reply);
    Use(Wire().ask(query, reply));
    EXPECT_EQ(read(driver), result);
    EXPECT_TRUE(port->done());
  }
}

TEST_F(CxSettings, FilterReadsReportRepliesThatAreNoneOfTheirWords) {
  // MHZ20 begins with the known word MHZ2 and must not be taken for 2 MHz. In "1750000,5" the
  // comma makes the whole reply unreadable; it is not cut down to 1750000.
  const std::tuple<std::function<void()>, const char*, const char*, int32_t, std::string, std::string> cases[] = {
      {[&] { driver.StatusSawFilterBW(); }, "SENSE:ATSC:FILTER:SAW?", "MHZ20", kQueryFailed, "StatusSawFilterBW",
       "Device reported an invalid filter bandwidth ( MHZ20 )"},
      // Not a number: a failure, where the plain number reading would give 0.
      {[&] { driver.StatusRejFilterNotchFreq(); }, "SENSE:ATSC:FILTER:REJECTION:VC?", "abc", kQueryFailed,
       "StatusRejFilterNotchFreq", "Get StatusRejFilterNotchFreq failed"},
      {[&] { driver.StatusRejFilterNotchFreq(); }, "SENSE:ATSC:FILTER:REJECTION:VC?", "1750000,5", kQueryFailed,
       "StatusRejFilterNotchFreq", "Get StatusRejFilterNotchFreq failed"},
  };
  for (const auto& [read, query, reply, number, member, text] : cases) {
    SCOPED_TRACE(text);
    Use(Wire().unread(query, reply));
    ExpectRaises(read, number, "clsKorCx." + member, text);
    EXPECT_TRUE(port->done());
  }
}

TEST_F(CxSettings, RejectionFilterReadsOfNoneOfTheirWordsGiveTheFirstMemberAndSayWhatCame) {
  // Both pass the command layer (they hold a word) but are none of the words: asked again, and
  // at every try the first member, the read saying what came.
  const std::tuple<std::function<int32_t()>, const char*, const char*, int32_t, const char*> cases[] = {
      {[&] { return int32_t(driver.StatusRejFilter()); }, "SENSE:ATSC:FILTER:REJECTION?", "ONX", korOff,
       "StatusRejFilter"},
      {[&] { return int32_t(driver.StatusRejFilterNotchWidth()); }, "SENSE:ATSC:FILTER:REJECTION:BW?", "K1000",
       kor100Hz, "StatusRejFilterNotchWidth"},
  };
  for (const auto& [read, query, reply, member, name] : cases) {
    SCOPED_TRACE(name);
    UseRule(Always(reply));
    // ONX contains ON and yet gives korOff, and K1000 contains K100 and gives kor100Hz. No error
    // is raised, so a caller learns of it only from the prefix and the kept record.
    EXPECT_EQ(read(), member);
    EXPECT_EQ(Sent(*port, query), 11);
    EXPECT_EQ(driver.Prefix().ToString(), "---");
    // Exactly one record for eleven tries, and the second row expects just its own, so records
    // must not carry over from one pass to the next.
    EXPECT_EQ(ReadPastSaid(driver), std::vector<std::string>{ReadPastLine(name, query, reply)});
  }
  // One such reply, then a word: the word.
  Use(Wire().ask("SENSE:ATSC:FILTER:REJECTION:BW?", "K1000").ask("SENSE:ATSC:FILTER:REJECTION:BW?", "K10"));
  EXPECT_EQ(driver.StatusRejFilterNotchWidth(), kor10kHz);
  EXPECT_TRUE(port->done());
  // A bad reply that a retry makes good is not worth a record: the list is filled only when all
  // tries have failed.
  EXPECT_TRUE(ReadPastSaid(driver).empty());
}

TEST_F(CxSettings, FilterReadsDuringAStopGiveTheFirstMember) {
  // Each reply below is a valid word or number with a different meaning from the expected result,
  // so a read that used the reply in spite of the stop would be noticed.
  run.Stop();
  UseRule(Always("MHZ8"));
  EXPECT_EQ(driver.StatusSawFilterBW(), korSawOFF);
  UseRule(Always("ON"));
  EXPECT_EQ(driver.StatusRejFilter(), korOff);
  UseRule(Always("K100"));
  EXPECT_EQ(driver.StatusRejFilterNotchWidth(), kor100Hz);
  UseRule(Always("1750000"));
  EXPECT_EQ(driver.StatusRejFilterNotchFreq(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
}

// ---------------------------------------------------------------- identity

TEST_F(CxSettings, IdentityIsReadOncePerConnectionAndNotAgainAfterAModeSwitch) {
  auto online = std::make_shared<FakePort>(FakePort::Script{kErrOk,
                                                            {"*CLS;*SRE 0;*ESE 0", std::nullopt},
                                                            kErrOk,
                                                            {"SYST:REM", std::nullopt},
                                                            kErrOk,
                                                            {"*IDN?", "QADMON,KOR,100123/004,5.05"},
                                                            kErrOk,
                                                            {"SYST:MODE ATSC", std::nullopt}},
                                           trasso::PortKind::Gpib);
  // The next port of this kind that the driver creates is the scripted one, so the whole
  // connection sequence runs against the script, from the status commands onward.
  farm.Next("Trasso.clsGPIB", online);
  // An old identity marked as valid stands for an earlier connection. Going online has to discard
  // it, or the reads below would be taken from "stale".
  driver.mstrIdentity = "stale";
  driver.mblnIdentityValid = true;
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());
  // The identity is one reply split at its commas: the first field is the manufacturer, the third
  // the serial number with its slash kept, and the fourth the firmware version.
  EXPECT_EQ(driver.SerialNumber(), "100123/004");
  EXPECT_EQ(driver.FirmwareVersion(), "5.05");
  EXPECT_EQ(driver.Identity(), "QADMON,KOR,100123/004,5.05");
  driver.setMode(korATSC);
  EXPECT_EQ(driver.Manufacturer(), "QADMON");
  // Five parts of this test depend on the identity, including a read after the mode switch, and
  // one query has to serve them all.
  EXPECT_EQ(Sent(*online, "*IDN?"), 1);
  EXPECT_TRUE(online->done());
}

// ---------------------------------------------------------------- installed options

// A receiver whose SAW filter takes only `fitted` bandwidths (the others are ignored,
// so the read-back shows the previous one), reporting `mask`.
struct SawReceiver {
  // Returned word for word as the reply to READ:INFO:DATA?, which is why it is text: the tests
  // also use it for replies that are not numbers.
  std::string mask;
  // Holds the words as sent, such as MHZ6. OFF need not be listed, since it is accepted in any
  // case.
  std::set<std::string> fitted;
  // The filter now in use. A test gives it a starting value to see whether the driver puts that
  // same filter back after probing.
  std::string saw = "OFF";
  std::vector<std::pair<bool, bool>> during{};  // (error messages logged, error switch) at each write
  // Runs before anything is answered or recorded. If it throws, the command counts as not carried
  // out: a write leaves both the filter and the list of writes as they were.
  std::function<void(const std::string&)> onCommand{};

  FakePort::Rule Rule() {
    // The rule keeps a pointer to this object and not a copy. The receiver must outlive the port's
    // use of the rule, and changes a test makes to the mask later show in the next reply.
    return [this](const std::string& cmd) -> std::optional<std::string> {
      if (onCommand) onCommand(cmd);
      if (cmd == "SYST:ERR?") return "0,\"No error\"";
      if (cmd == "READ:INFO:DATA?") return mask;
      if (cmd == "SENSE:ATSC:FILTER:SAW?") return saw;
      const std::string header = "SENSE:ATSC:FILTER:SAW ";
      // The header ends in a blank, so this matches writes and not the query SAW?, which was
      // answered above.
      if (cmd.rfind(header, 0) == 0) {
        // Recorded for each write, also one that the receiver then ignores. The number of entries
        // is thus the number of writes attempted, the restoring one included.
        during.emplace_back(IChronelLog().CategoryEnabled(4), ErrorService().Switch());
        const std::string word = cmd.substr(header.size());
        // An option that is not fitted is passed over in silence, with no error reported. The
        // driver can find out only by reading the filter back.
        if (word == "OFF" || fitted.count(word)) saw = word;
      }
      return std::nullopt;
    };
  }
};

TEST_F(CxSettings, OptionMasksGiveTheirTokensInOrder) {
  // Each known bit adds a token, lowest bit first: 12288 is 0x1000 plus 0x2000 and gives
  // KOR-P33,KOR-S6. Bits 0x10000 to 0x400000 share the one token EXTMEM, and unknown bits add
  // nothing. 12.5 is rounded to 12, which is 4 plus 8, hence RB,AD.
  const std::pair<const char*, const char*> cases[] = {
      {"0", ""},
      {"1", "KOR-P8"},
      {"48", "KOR-P5,KOR-P3"},  // 0x30: bit 0x10 comes first
      {"65536", "EXTMEM"},      // 0x10000
      {"8323072", "EXTMEM"},    // 0x7F0000: once
      {"8388608", ""},          // 0x800000
      {"12288", "KOR-P33,KOR-S6"},
      {"50331648", "KOR-S14,EXTREF"},
      {"67108864", ""},  // 0x4000000
      {"12.5 (x)", "RB,AD"},  // the leading number of the raw reply, 12.5 to even 12
      {"1.6E1", "KOR-P5"},      // IEEE 488.2's NR3 form
      {"16;", "KOR-P5"},
      {" +2147483647", "KOR-P8,EAMOD,RB,AD,KOR-P5,KOR-P3,KOR-P9,KOR-P15,KOR-P18,KOR-P12,KOR-P21,KOR-P16,KOR-P33,"
                       "KOR-S6,KOR-S7,KOR-S9,EXTMEM,KOR-S14,EXTREF"},
  };
  for (const auto& [mask, list] : cases) {
    SCOPED_TRACE(mask);
    // No bandwidth is fitted, so the filter reads OFF after each probe and the list holds the
    // tokens of the mask alone.
    SawReceiver rx{mask, {}};
    UseRule(rx.Rule());
    // The list is stored after the first read, so without this the next mask would never be asked
    // for.
    driver.mblnInstalledHardwareValid = false;
    EXPECT_EQ(driver.InstalledHardware(), list);
    EXPECT_TRUE(driver.mblnInstalledHardwareValid);
  }
  // No mask: no number, or bit 31 set, written unsigned or signed. Asked for again, and at
  // every try: the options are not read.
  for (const char* mask : {"4294967296", "2181124097", "-5", "-1", "abc", "", "#?x!~", "0x10", "16h"}) {
    SCOPED_TRACE(mask);
    SawReceiver rx{mask, {}};
    UseRule(rx.Rule());
    driver.mblnInstalledHardwareValid = false;
    try {
      driver.InstalledHardware();
      ADD_FAILURE() << "no error";
    } catch (const VelError& e) {
      // The description stays short, while WhatHappened adds the cause beneath it with the query
      // and the raw reply, so both layers are checked.
      EXPECT_EQ(e.Description(), "Get InstalledHardware failed");
      EXPECT_EQ(trasso::WhatHappened(e),
                std::string("Get InstalledHardware failed: The reply to READ:INFO:DATA? could not be read: \"") + mask +
                    "\"");
    }
    EXPECT_FALSE(driver.mblnInstalledHardwareValid);
    // An unreadable mask is asked for 11 times like other replies, and the failure leaves nothing
    // stored, so a later call starts again.
    EXPECT_EQ(Sent(*port, "READ:INFO:DATA?"), 11);
  }
}

TEST_F(CxSettings, SawProbeWritesEachBandwidthReadsItBackAndRestoresTheFilter) {
  Wire w;
  // The filter in use is read before the first probe, because the probes overwrite it and the
  // driver needs it to restore the setting at the end.
  w.ask("READ:INFO:DATA?", "12288").ask("SENSE:ATSC:FILTER:SAW?", "MHZ7");
  w.cmd("SENSE:ATSC:FILTER:SAW MHZ6").ask("SENSE:ATSC:FILTER:SAW?", "MHZ6");
  // A missing option shows here: 7 MHz is written but 6 MHz still reads back, so no token is
  // added. The same happens for 2 MHz, which reads back as 8 MHz.
  w.cmd("SENSE:ATSC:FILTER:SAW MHZ7").ask("SENSE:ATSC:FILTER:SAW?", "MHZ6");
  w.cmd("SENSE:ATSC:FILTER:SAW MHZ8").ask("SENSE:ATSC:FILTER:SAW?", "MHZ8");
  w.cmd("SENSE:ATSC:FILTER:SAW MHZ2").ask("SENSE:ATSC:FILTER:SAW?", "MHZ8");
  w.cmd("SENSE:ATSC:FILTER:SAW MHZ7");  // the filter found before
  Use(w);
  driver.mblnGhostPatternValid = true;
  // The tokens of the mask come first, 0x1000 and 0x2000, and the probes add KOR-P24 for 6 MHz and
  // KOR-P27 for 8 MHz behind them.
  EXPECT_EQ(driver.InstalledHardware(), "KOR-P33,KOR-S6,KOR-P24,KOR-P27");
  // Probing writes the SAW filter, and such a write makes the echo pattern out of date even though
  // the old bandwidth is put back.
  EXPECT_FALSE(driver.mblnGhostPatternValid);
  EXPECT_TRUE(port->done());
  // A second read sends nothing.
  EXPECT_EQ(driver.InstalledHardware(), "KOR-P33,KOR-S6,KOR-P24,KOR-P27");
  EXPECT_TRUE(port->done());
}

TEST_F(CxSettings, SawProbeKeepsErrorMessagesOutOfTheLogAndPutsTheUsersChoiceBack) {
  IChronelLog log;
  ErrorService errors;
  // Both settings are tried, because a probe that simply switched logging on at its end would pass
  // with true and overrule a user who had chosen false.
  for (bool logged : {true, false}) {
    SCOPED_TRACE(logged);
    log.setCategoryEnabled(4, logged);
    SawReceiver rx{"0", {"MHZ6", "MHZ8"}, "MHZ8"};
    UseRule(rx.Rule());
    driver.mblnInstalledHardwareValid = false;
    EXPECT_EQ(driver.InstalledHardware(), "KOR-P24,KOR-P27");
    // Four probes and one restoring write.
    ASSERT_EQ(rx.during.size(), 5u);
    // Probing for an option that is not fitted may cause receiver errors that mean nothing to the
    // user, so category 4 and the error service's switch must both be off during each of the four
    // probes.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rx.during[i], std::make_pair(false, false)) << i;
    EXPECT_EQ(rx.saw, "MHZ8");  // back where it was
    EXPECT_EQ(log.CategoryEnabled(4), logged);
    EXPECT_TRUE(errors.Switch());
  }
  // The setting is shared by all log objects, as the receiver's own check through a fresh
  // IChronelLog shows, so it is switched on again for the tests that follow.
  log.setCategoryEnabled(4, true);
}

TEST_F(CxSettings, SawProbeFailures) {
  IChronelLog log;
  // The category starts switched off, so a failure path that turned it on in place of restoring it
  // would be noticed.
  log.setCategoryEnabled(4, false);

  // The options read fails and nothing is stored; the log and the error service's switch
  // are put back.
  auto expectTheReadFails = [&] {
    // Cleared first because a list stored by an earlier step would be returned without any
    // traffic, and the failure under test would not occur.
    driver.mblnInstalledHardwareValid = false;
    ExpectRaises([&] { driver.InstalledHardware(); }, kQueryFailed, "clsKorCx.IDriverIdentify_InstalledHardware",
                 "Get InstalledHardware failed");
    EXPECT_FALSE(driver.mblnInstalledHardwareValid);
    EXPECT_FALSE(log.CategoryEnabled(4));
    EXPECT_TRUE(ErrorService().Switch());
  };

  // A read-back that the receiver refuses, naming its error, adds no token; the next probe
  // follows.
  SawReceiver readBack{"1", {"MHZ7", "MHZ8"}};
  // Set when a query is refused and used up by the next SYST:ERR?, so the receiver names an error
  // once for each refusal and reports none afterwards.
  bool named = false;
  auto refusing = readBack.Rule();
  UseRule([&](const std::string& cmd) -> std::optional<std::string> {
    if (cmd == "SYST:ERR?" && named) {
      named = false;
      return "-221,\"Settings conflict\"";
    }
    if (cmd == "SENSE:ATSC:FILTER:SAW?" && readBack.saw == "MHZ7") {
      // The receiver's own error text is what separates "this filter is not available" from "the
      // link told us nothing", so it has to be ready before the port error is thrown.
      named = true;
      throw FakePort::Error(trasso::kErrIoError, "read-back refused");
    }
    return refusing(cmd);
  });
  // KOR-P26 is missing although 7 MHz is fitted, since its read-back was refused. KOR-P27 shows
  // that the probes carried on, and the filter ends at OFF, where it began.
  EXPECT_EQ(driver.InstalledHardware(), "KOR-P8,KOR-P27");
  EXPECT_EQ(readBack.saw, "OFF");

  // A read-back that tells nothing (the link lost, a reply held past the time-out) is no
  // "not fitted".
  for (const VelError& fault : {FakePort::Error(trasso::kErrOpenFailed, "read-back lost"), FakePort::TimedOut()}) {
    SCOPED_TRACE(fault.Description());
    SawReceiver silent{"1", {"MHZ7", "MHZ8"}};
    silent.onCommand = [&](const std::string& cmd) {
      // The failure strikes only while 7 MHz is set, so the filter in use and the 6 MHz read-back
      // are still answered. With no word from the receiver the driver cannot call the option
      // missing, and a list without it would be stored as complete.
      if (cmd == "SENSE:ATSC:FILTER:SAW?" && silent.saw == "MHZ7") throw fault;
    };
    UseRule(silent.Rule());
    expectTheReadFails();
  }

  // The filter cannot be read, and the receiver names its error: no probe, no write, the
  // mask tokens alone. The same read telling nothing fails the options read.
  SawReceiver unreadable{"1", {"MHZ6"}};
  unreadable.onCommand = [&](const std::string& cmd) {
    if (cmd == "SENSE:ATSC:FILTER:SAW?") {
      named = true;
      throw FakePort::Error(trasso::kErrIoError, "no filter");
    }
  };
  auto unreadableRule = unreadable.Rule();
  UseRule([&](const std::string& cmd) -> std::optional<std::string> {
    if (cmd == "SYST:ERR?" && named) {
      named = false;
      return "-113,\"Undefined header\"";
    }
    return unreadableRule(cmd);
  });
  // The list from the earlier step is still marked valid and would be returned in place of a new
  // read.
  driver.mblnInstalledHardwareValid = false;
  EXPECT_EQ(driver.InstalledHardware(), "KOR-P8");
  // Without knowing the filter in use the driver could not put it back, so it must not write at
  // all.
  EXPECT_TRUE(unreadable.during.empty());
  EXPECT_FALSE(log.CategoryEnabled(4));
  // The same port error, but now through the plain rule, where SYST:ERR? answers that there is no
  // error. Nothing explains the refusal, so the whole read fails in place of giving the mask
  // tokens.
  UseRule(unreadable.Rule());
  expectTheReadFails();
  EXPECT_TRUE(unreadable.during.empty());

  // Writing the filter back fails: the read fails, nothing is stored.
  SawReceiver stuck{"1", {"MHZ6"}, "MHZ8"};
  int writes = 0;
  stuck.onCommand = [&](const std::string& cmd) {
    // The fifth write is the restoring one, after the four probes. Its failure may leave the
    // receiver on a probed bandwidth, so the read must report it even though all the options were
    // found.
    if (cmd.rfind("SENSE:ATSC:FILTER:SAW ", 0) == 0 && ++writes == 5)
      throw FakePort::Error(trasso::kErrOpenFailed, "link lost");
  };
  UseRule(stuck.Rule());
  expectTheReadFails();
  log.setCategoryEnabled(4, true);
}

// A SAW filter read answered at every try with a reply the driver cannot read: the probes
// still find the filters fitted. For the filter in use the probes go on and nothing is
// written back (it was never read); for a probe's read-back only its token is left out. Each
// is kept as a read gone past, its words naming the query and what came.
TEST_F(CxSettings, SawProbeGoesOnPastAFilterReadUnreadableAtEveryTry) {
  IChronelLog log;
  log.setCategoryEnabled(4, true);
  struct Row {
    const char* name;
    const char* garbledAfter;  // the write whose read-back is garbled ("" for the filter in use)
    const char* list;
    int writes;  // the probes' and, where the filter in use was read, its own
    const char* words;
  };
  // In the first row the filter in use stays unknown, so all three fitted options are found but
  // the restoring write is left out, giving 4 writes. In the second row the filter in use is known
  // and is put back, giving 5, and just KOR-P26 is lost.
  const Row rows[] = {
      {"the filter in use", "", "KOR-P8,KOR-P24,KOR-P26,KOR-P27", 4,
       "The SAW filter in use could not be read: the probes go on and do not put it back"},
      {"the 7 MHz read-back", "MHZ7", "KOR-P8,KOR-P24,KOR-P27", 5,
       "The SAW filter probe leaves out KOR-P26: its read-back could not be read"},
  };
  for (const Row& row : rows) {
    // Both replies resemble MHZ8 and neither may count as it: case matters, and so does anything
    // after the word.
    for (const std::string came : {"mhz8", "MHZ8#junk"}) {
      SCOPED_TRACE(std::string(row.name) + " answered " + came);
      SawReceiver rx{"1", {"MHZ6", "MHZ7", "MHZ8"}, "MHZ7"};
      // Empty until the first probe writes, which is how the row with an empty word garbles the
      // read of the filter in use and no later one.
      std::string lastWrite;
      auto rule = rx.Rule();
      UseRule([&](const std::string& cmd) -> std::optional<std::string> {
        // The first 22 characters are the header with its blank, so what remains is the bandwidth
        // word.
        if (cmd.rfind("SENSE:ATSC:FILTER:SAW ", 0) == 0) lastWrite = cmd.substr(22);
        if (cmd == "SENSE:ATSC:FILTER:SAW?" && lastWrite == row.garbledAfter) return came;
        return rule(cmd);
      });
      driver.mblnInstalledHardwareValid = false;
      EXPECT_EQ(driver.InstalledHardware(), row.list);
      EXPECT_EQ(static_cast<int>(rx.during.size()), row.writes);
      for (size_t i = 0; i < 4 && i < rx.during.size(); ++i) EXPECT_EQ(rx.during[i], std::make_pair(false, false));
      // Five filter reads take place, the one in use and four read-backs. Four are answered at
      // once and the garbled one is tried 11 times, making 15 queries.
      EXPECT_EQ(Sent(*port, "SENSE:ATSC:FILTER:SAW?"), 4 + 11) << "asked at every try, once";
      EXPECT_TRUE(log.CategoryEnabled(4));
      EXPECT_TRUE(ErrorService().Switch());
      const std::vector<std::exception_ptr> past = driver.TakeReadPast();
      ASSERT_EQ(past.size(), 1u);
      try {
        // The record is kept as an exception pointer, so it has to be thrown again to get at its
        // text, which joins the driver's words with the cause.
        std::rethrow_exception(past[0]);
      } catch (const std::exception& e) {
        EXPECT_EQ(trasso::WhatHappened(e), std::string(row.words) +
                                               ": The reply to SENSE:ATSC:FILTER:SAW? could not be read: \"" +
                                               came + "\"");
      }
    }
  }

  // A reply too long for the port at every try came too.
  SawReceiver rx{"1", {"MHZ6", "MHZ8"}, "MHZ7"};
  auto rule = rx.Rule();
  int reads = 0;
  UseRule([&](const std::string& cmd) -> std::optional<std::string> {
    // The first 11 filter queries are the tries of the read of the filter in use. From the twelfth
    // on the rule answers, so the read-backs of the probes work.
    if (cmd == "SENSE:ATSC:FILTER:SAW?" && ++reads <= 11)
      throw FakePort::Error(trasso::kErrReplyTooLong, "The reply from COM1 exceeded 1048576 bytes");
    return rule(cmd);
  });
  driver.mblnInstalledHardwareValid = false;
  EXPECT_EQ(driver.InstalledHardware(), "KOR-P8,KOR-P24,KOR-P27");
  EXPECT_EQ(rx.during.size(), 4u) << "nothing written back";
  const std::vector<std::exception_ptr> past = driver.TakeReadPast();
  ASSERT_EQ(past.size(), 1u);
  try {
    std::rethrow_exception(past[0]);
  } catch (const std::exception& e) {
    // The same words as for a garbled filter in use, with the port's own message as the cause: a
    // reply that is too long shows that the receiver did answer, so the probes go on where a
    // time-out would stop them.
    EXPECT_EQ(trasso::WhatHappened(e), std::string(rows[0].words) + ": The reply from COM1 exceeded 1048576 bytes");
  }
}

TEST_F(CxSettings, OptionsAreReadAgainAfterAModeSwitch) {
  SawReceiver rx{"16384", {"MHZ6"}};
  UseRule(rx.Rule());
  // 16384 is 0x4000 and gives KOR-S7; the fitted 6 MHz filter adds KOR-P24.
  EXPECT_EQ(driver.InstalledHardware(), "KOR-S7,KOR-P24");
  EXPECT_EQ(driver.InstalledHardware(), "KOR-S7,KOR-P24");
  EXPECT_EQ(Sent(*port, "READ:INFO:DATA?"), 1);
  driver.setMode(korATSC);
  // The rule reads the mask from this object at each query, so the new value takes effect without
  // another UseRule. 16385 adds bit 1, whose token KOR-P8 comes first.
  rx.mask = "16385";
  EXPECT_EQ(driver.InstalledHardware(), "KOR-P8,KOR-S7,KOR-P24");
  EXPECT_EQ(Sent(*port, "READ:INFO:DATA?"), 2);
  // The probes are repeated together with the mask: one 6 MHz write for each of the two full
  // reads, and none for the read served from the copy.
  EXPECT_EQ(Sent(*port, "SENSE:ATSC:FILTER:SAW MHZ6"), 2);
}

}  // namespace
}  // namespace vel::test
