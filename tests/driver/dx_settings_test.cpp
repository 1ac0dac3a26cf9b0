// clsKorDx settings against the scripted port: reset, standard, measurement mode,
// tuning, the QAM demodulator, level unit, loops, equaliser, BER integration, lock
// states and the noise generator.
#include <gtest/gtest.h>

#include <functional>

#include "platform/trasso/Trasso.h"
#include "platform/win/Locale.h"
#include "tests/driver/dx_fixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::dx;

// ---------------------------------------------------------------- reset and standard

TEST_F(DxTest, ResetRestoresTheTimeOutBeforeReportingAFailure) {
  // The port raises on SYSTEM:RESET itself, and the reply to the SYST:ERR? that follows supplies
  // the text at the end of the expected message.
  Use({kErrOk, FakePort::Raise("SYSTEM:RESET", FakePort::Error(trasso::kErrIoError, "I/O error")),
       {"SYST:ERR?", kReceiverError}});
  // The flags start set so that the checks below show which ones a failed reset drops. The
  // measurement mode and the echo pattern go stale, because the receiver may have acted before the
  // error, while identity and installed hardware keep their stored values.
  driver.mblnMeasureModeValid = driver.mblnEchoPatternValid = true;
  driver.mblnIdentityValid = driver.mblnInstalledHardwareValid = true;
  ExpectRaises([&] { driver.Reset(); }, kCommandFailed, "clsKorDx.Reset", "Reset failed.  Error : " + kReceiverError);
  // The time-out must be back at 5 although the command raised, so the restore has to run on the
  // failure path too, before the error reaches the caller.
  EXPECT_FLOAT_EQ(port->Timeout(), 5);
  EXPECT_FALSE(driver.mblnMeasureModeValid);
  EXPECT_FALSE(driver.mblnEchoPatternValid);
  EXPECT_TRUE(driver.mblnIdentityValid);
  EXPECT_TRUE(driver.mblnInstalledHardwareValid);
  EXPECT_TRUE(port->done());
}

TEST_F(DxTest, ModeTakesJ83AAndJ83COnly) {
  // The empty script holds no command, so a refused mode must raise before anything is sent.
  Use(FakePort::Script{});
  driver.mblnMeasureModeValid = driver.mblnInstalledHardwareValid = driver.mblnEchoPatternValid = true;
  // The messages differ by value: 7 and 14 are reported by name, as J83B and ATSC, while 0 and 16
  // appear as bare numbers.
  const std::pair<int, const char*> refused[] = {
      {7, "Invalid property value (Mode = J83B)"}, {14, "Invalid property value (Mode = ATSC)"},
      {0, "Invalid property value (Mode = 0)"},    {16, "Invalid property value (Mode = 16)"},
  };
  // A structured binding cannot portably be captured by name in a C++17 lambda, so the value is
  // copied through v = value. The text is used outside the lambda and needs no such copy.
  for (const auto& [value, text] : refused)
    ExpectRaises([&, v = value] { driver.setMode(static_cast<KorModes>(v)); }, kInvalid, "clsKorDx.Mode", text);
  // A refusal must leave all three stored values usable, since the receiver's mode did not change.
  EXPECT_TRUE(driver.mblnMeasureModeValid && driver.mblnInstalledHardwareValid && driver.mblnEchoPatternValid);

  for (const auto& [mode, word] : {std::pair{korJ83A, "J83A"}, std::pair{korJ83C, "J83C"}}) {
    Use(Wire().cmd(std::string("SYST:MODE ") + word));
    // The flags are set again on each pass because the previous setMode cleared them. Without this
    // the second mode would pass the check below without proving anything.
    driver.mblnMeasureModeValid = driver.mblnInstalledHardwareValid = driver.mblnEchoPatternValid = true;
    driver.setMode(mode);
    // Three timings are kept apart here: the time-out is 10 while the command is on the wire, it
    // is 5 again afterwards, and the driver also waits 10 s. The same wait is expected for both
    // modes, so it does not add up across passes.
    EXPECT_FLOAT_EQ(TimeoutAt(std::string("SYST:MODE ") + word), 10);
    EXPECT_FLOAT_EQ(port->Timeout(), 5);
    EXPECT_EQ(Waited(), 10);
    EXPECT_FALSE(driver.mblnMeasureModeValid || driver.mblnInstalledHardwareValid || driver.mblnEchoPatternValid);
    EXPECT_TRUE(port->done());
  }
}

// ---------------------------------------------------------------- measurement mode

TEST_F(DxTest, MeasureModeLetWaitsPerModeUnderAHundredSecondTimeOut) {
  // The third column is the wait in seconds after the command. NORM, CDI and ADIS take 3 and PAR
  // takes 6, while the other modes go on at once. A new mode needs its row here and a new upper
  // value in the refusal loop below.
  const std::tuple<KorMeasureModes, const char*, double> cases[] = {
      {korNORM, "NORM", 3}, {korCDI, "CDI", 3},   {korSP_1, "SP_1", 0}, {korSP_2, "SP_2", 0}, {korSP_3, "SP_3", 0},
      {korAPH, "APH", 0},   {korAGD, "AGD", 0},   {korPOL, "POL", 0},   {korADIS, "ADIS", 3}, {korCCDF, "CCDF", 0},
      {korEPAT, "EPAT", 0}, {korEYEM, "EYEM", 0}, {korHIST, "HIST", 0}, {korHII, "HII", 0},   {korHIQ, "HIQ", 0},
      {korPAR, "PAR", 6},   {korPV, "PV", 0},     {korAJIT, "AJIT", 0}, {korPJIT, "PJIT", 0}, {korCENV, "CENV", 0},
  };
  for (const auto& [mode, word, wait] : cases) {
    SCOPED_TRACE(word);
    const std::string command = std::string("SENS:QAM:MEASURE:MODE ") + word;
    Use(Wire().cmd(command));
    // The driver already holds the mode it is about to set. A short cut that skips the command for
    // an unchanged mode would leave the script unfinished and fail the done() check.
    InMode(mode);  // sent all the same
    driver.setMeasureMode(mode);
    EXPECT_EQ(Waited(), wait);
    EXPECT_FLOAT_EQ(TimeoutAt(command), 100);
    EXPECT_FLOAT_EQ(port->Timeout(), 5);
    // The script holds only the let, so this get has to be answered from the stored mode without a
    // query.
    EXPECT_EQ(driver.MeasureMode(), mode);
    EXPECT_TRUE(port->done());
  }
  // The values -1 and 20 are refused with nothing sent, and the message gives the number as it was
  // passed.
  Use(FakePort::Script{});
  for (int value : {-1, 20})
    ExpectRaises([&] { driver.setMeasureMode(static_cast<KorMeasureModes>(value)); }, kInvalid,
                 "clsKorDx.MeasureMode", "Invalid property value (MeasureMode = " + std::to_string(value) + ")");
}

// Follows the stored mode through its life: a let stores it, a reset drops it, a stop or an
// unknown word does not store it, and a failed let invalidates it.
TEST_F(DxTest, MeasureModeGetAfterResetStopAndUnknownWord) {
  Use(Wire().cmd("SENS:QAM:MEASURE:MODE EPAT").cmd("SYSTEM:RESET").cmd("SYST:LOC").cmd("SYST:REM")
          .ask("SENSE:QAM:MEASURE:MODE?", "PJIT"));
  driver.setMeasureMode(korEPAT);
  // No query stands between the let and the reset in the script, so EPAT comes from the stored
  // value here.
  EXPECT_EQ(driver.MeasureMode(), korEPAT);
  driver.Reset();
  // The reset has dropped EPAT, so this get asks the receiver and returns the PJIT it now reports.
  EXPECT_EQ(driver.MeasureMode(), korPJIT);
  EXPECT_TRUE(port->done());

  driver.mblnMeasureModeValid = false;
  Use(Wire().ask("SENSE:QAM:MEASURE:MODE?", "PAR"));
  // With the run stopped, the get returns korNORM even though the reply is PAR. The flag must stay
  // down, or this default would later be handed out as if the receiver had reported it.
  run.Stop();
  EXPECT_EQ(driver.MeasureMode(), korNORM);
  EXPECT_FALSE(driver.mblnMeasureModeValid);
  // Lifts the stop again, since the gets and lets that follow are expected to report errors rather
  // than end quietly.
  run.Reset();

  UseRule(Always("ZZZ"));
  ExpectRaises([&] { driver.MeasureMode(); }, kInvalid, "clsKorDx.MeasureMode",
               "Device reported an unrecognised measurement mode (ZZZ)");
  EXPECT_FALSE(driver.mblnMeasureModeValid);

  // NORM is stored first, then the let of CCDF fails. Neither mode can be relied on after that, so
  // the flag goes down and the next get has to ask.
  Use(Wire().refused("SENS:QAM:MEASURE:MODE CCDF"));
  InMode(korNORM);
  ExpectRaises([&] { driver.setMeasureMode(korCCDF); }, kCommandFailed, "clsKorDx.MeasureMode",
               "Let MeasureMode failed.  Error : " + kReceiverError);
  EXPECT_FALSE(driver.mblnMeasureModeValid);
  EXPECT_FLOAT_EQ(port->Timeout(), 5);
}

// ---------------------------------------------------------------- tuning and symbol rate

TEST_F(DxTest, RfAndSymbolRateGoOutWithAPointInACommaLocale) {
  // With a comma as the decimal sign, a number formatted by locale would send 474000000,5. The
  // commands must carry a point, while the messages to the user keep the comma, as in 41999999,5
  // Hz below.
  ScopedLocaleDecimal comma(",");
  // The lower edge, 42000000, is accepted. At the top, 1000000000.9 still goes out and 1000000001
  // is refused below, so a fraction above 1 GHz passes.
  const std::pair<double, const char*> rf[] = {
      {42000000, "SENSE:FREQUENCY:CENTER 42000000"},
      {474000000.5, "SENSE:FREQUENCY:CENTER 474000000.5"},
      {1000000000.9, "SENSE:FREQUENCY:CENTER 1000000000.9"},
  };
  for (const auto& [value, command] : rf) {
    Use(Wire().cmd(command));
    driver.setRF(value);
    EXPECT_TRUE(port->done());
  }
  Use(FakePort::Script{});
  // The message keeps the user's form.
  ExpectRaises([&] { driver.setRF(41999999.5); }, kInvalid, "clsKorDx.RF", "Invalid property value (RF = 41999999,5 Hz)");
  ExpectRaises([&] { driver.setRF(1000000001); }, kInvalid, "clsKorDx.RF", "Invalid property value (RF = 1000000001 Hz)");
  // NaN compares false with both limits, so a check written only as "below the minimum or above
  // the maximum" would let it through to the receiver.
  ExpectRaises([&] { driver.setRF(kNaN); }, kInvalid, "clsKorDx.RF", "Invalid property value (RF = NaN Hz)");

  Use(Wire().cmd("SENSE:QAM:SYMBOLRATE:SYMBOL:VALUE 6875000.5"));
  driver.setStatusSymbolRate(6875000.5);
  // The symbol rate let waits 1 s after its command.
  EXPECT_EQ(Waited(), 1);
  EXPECT_TRUE(port->done());
  Use(FakePort::Script{});
  // At the lower edge 99999.99 is refused, while exactly 100000 is sent in the echo pattern test
  // below.
  for (double refused : {99999.99, 7000000.0, 6999000.5})
    ExpectRaises([&] { driver.setStatusSymbolRate(refused); }, kInvalid, "clsKorDx.StatusSymbolRate",
                 "Specified symbol rate is outside the range 0.1 Msymb/s to 7 Msymb/s");
}

// ---------------------------------------------------------------- lets of words and numbers

struct LetCase {
  // Appended to "clsKorDx." to form the expected error source. It is used only in the rows that
  // are refused.
  const char* name;
  // Wraps the setter call, so that setters with different argument types fit in one table.
  std::function<void(DxState&)> let;
  const char* command;  // nullptr: refused
  const char* refusal;  // the refusal's text
};

// Each row either sends exactly one command or raises kInvalid with the wire untouched. The casts
// bring in numbers that the enum types would otherwise keep out.
TEST_F(DxTest, LetsSendTheirWordOrRefuseBeforeSending) {
  // Not every let checks its value. The roll-off let builds its word from the number, padded to
  // three digits, so 20 goes out as R020, and the BER integration let sends 5 as it stands. The
  // command text is compared blank for blank, including the two blanks before the symbol count.
  // For that count 1 is sent and 100000 is refused.
  const LetCase cases[] = {
      {"StatusRolloffFactor", [](DxState& d) { d.setStatusRolloffFactor(korRof0_12); }, "SENSE:QAM:ROLLOFF R012", ""},
      {"StatusRolloffFactor", [](DxState& d) { d.setStatusRolloffFactor(static_cast<KorStatusRolloffFactors>(20)); },
       "SENSE:QAM:ROLLOFF R020", ""},
      {"StatusOrderOfQam", [](DxState& d) { d.setStatusOrderOfQam(korQam64); }, "SENSE:QAM:ORDER 64", ""},
      {"StatusSawFilterBW", [](DxState& d) { d.setStatusSawFilterBW(korSawOFF); }, "SENSE:QAM:FILTER:SAW OFF", ""},
      {"StatusSawFilterBW", [](DxState& d) { d.setStatusSawFilterBW(static_cast<KorStatusSawFilterBWs>(5)); }, nullptr,
       "Invalid property value (Filter Bandwidth = 5)"},
      {"SpecFuncMpegDataOutputIqPosition",
       [](DxState& d) { d.setSpecFuncMpegDataOutputIqPosition(korInverted); }, "SENS:QAM:IQ:POS INV", ""},
      {"SpecFuncMpegDataOutputIqPosition",
       [](DxState& d) { d.setSpecFuncMpegDataOutputIqPosition(static_cast<KorSpecFuncMpegDataOutputIqPositions>(3)); },
       nullptr, "SpecFuncMpegDataOutputIqPosition value out of range"},
      {"SetupLevelUnit", [](DxState& d) { d.setSetupLevelUnit(korDBM); }, "UNIT:LEVEL:POWER DBM", ""},
      {"SetupLevelUnit", [](DxState& d) { d.setSetupLevelUnit(static_cast<KorSetupLevelUnits>(-1)); }, nullptr,
       "Invalid property value (Level Unit = -1)"},
      {"SpecFuncLoopAgc", [](DxState& d) { d.setSpecFuncLoopAgc(korLasFast); }, "SENSE:QAM:AGC FAST", ""},
      {"SpecFuncLoopAgc", [](DxState& d) { d.setSpecFuncLoopAgc(static_cast<KorSpecFuncLoopAgcs>(2)); }, nullptr,
       "Invalid property value (SpecFuncLoopAgc = 2)"},
      {"SpecFuncLoopBandwidth", [](DxState& d) { d.setSpecFuncLoopBandwidth(korLbsHi); }, "SENSE:QAM:CFLB HI", ""},
      {"SpecFuncLoopBandwidth", [](DxState& d) { d.setSpecFuncLoopBandwidth(static_cast<KorSpecFuncLoopBandwidths>(3)); },
       nullptr, "Invalid property value (Loop Bandwidth = 3)"},
      {"SpecFuncLoopBaudBandwidth", [](DxState& d) { d.setSpecFuncLoopBaudBandwidth(korLbsMed); }, "SENSE:QAM:BRLB MED",
       ""},
      {"SpecFuncLoopBaudBandwidth",
       [](DxState& d) { d.setSpecFuncLoopBaudBandwidth(static_cast<KorSpecFuncLoopBandwidths>(-1)); }, nullptr,
       "Invalid property value (SpecFuncLoopBaudBandwidth = -1)"},
      {"SpecFuncMinBerIntegration",
       [](DxState& d) { d.setSpecFuncMinBerIntegration(static_cast<KorSpecFuncMinBerIntegrations>(5)); },
       "SENSE:QAM:BER:INTEGRATION 5", ""},
      {"SpecFuncEqualizer", [](DxState& d) { d.setSpecFuncEqualizer(korEqualizerFreeze); }, "SENS:QAM:EQU FREEZE", ""},
      {"SpecFuncEqualizer", [](DxState& d) { d.setSpecFuncEqualizer(static_cast<KorSpecFuncEqualizers>(3)); }, nullptr,
       "Invalid Property Value"},
      {"MeasureCdAddNoise", [](DxState& d) { d.setMeasureCdAddNoise(korOn); }, "SENS:QAM:NOISE:MODE ON", ""},
      {"MeasureCdAddNoise", [](DxState& d) { d.setMeasureCdAddNoise(static_cast<KorSwitchStates>(2)); }, nullptr,
       "Invalid property value (MeasureCdAddNoise = 2)"},
      {"MeasureCdSymbolCount", [](DxState& d) { d.setMeasureCdSymbolCount(1); }, "SENS:QAM:CD:INT:COUN  1", ""},
      {"MeasureCdSymbolCount", [](DxState& d) { d.setMeasureCdSymbolCount(100000); }, nullptr,
       "Invalid property value (MeasureCdSymbolCount = 100000)"},
  };
  for (const LetCase& c : cases) {
    // The refusal text names the row when command is null, because a null pointer cannot serve as
    // the trace text.
    SCOPED_TRACE(c.command ? c.command : c.refusal);
    if (c.command) {
      Use(Wire().cmd(c.command));
      c.let(driver);
    } else {
      // The empty script is what proves that the refusal comes before any sending.
      Use(FakePort::Script{});
      ExpectRaises([&] { c.let(driver); }, kInvalid, std::string("clsKorDx.") + c.name, c.refusal);
    }
    EXPECT_TRUE(port->done());
  }
}

// Which setters and reads make a stored echo pattern stale, and which keep it.
TEST_F(DxTest, EchoPatternFlagTriggers) {
  struct Trigger {
    const char* what;
    FakePort::Script wire;
    std::function<void(DxState&)> call;
    // True when the call must drop the stored echo pattern, false when it must leave it valid.
    bool clears;
  };
  // Lets are not the only triggers: a read that finds the carrier loop or the transport stream
  // lost also drops the pattern, while a read that finds the loop locked keeps it. In the row
  // refused by 2011 the port raises a device error, yet the SAW filter let returns without raising
  // and still clears the flag.
  const Trigger triggers[] = {
      {"RF", Wire().cmd("SENSE:FREQUENCY:CENTER 474000000").s, [](DxState& d) { d.setRF(474000000); }, true},
      {"Mode", Wire().cmd("SYST:MODE J83A").s, [](DxState& d) { d.setMode(korJ83A); }, true},
      {"Reset", Wire().cmd("SYSTEM:RESET").cmd("SYST:LOC").cmd("SYST:REM").s, [](DxState& d) { d.Reset(); }, true},
      {"RolloffFactor", Wire().cmd("SENSE:QAM:ROLLOFF R013").s,
       [](DxState& d) { d.setStatusRolloffFactor(korRof0_13); }, true},
      {"OrderOfQam", Wire().cmd("SENSE:QAM:ORDER 16").s, [](DxState& d) { d.setStatusOrderOfQam(korQam16); }, true},
      {"SymbolRate", Wire().cmd("SENSE:QAM:SYMBOLRATE:SYMBOL:VALUE 100000").s,
       [](DxState& d) { d.setStatusSymbolRate(100000); }, true},
      {"SawFilter", Wire().cmd("SENSE:QAM:FILTER:SAW MHZ8").s, [](DxState& d) { d.setStatusSawFilterBW(korSaw8MHz); },
       true},
      {"SawFilter refused by 2011",
       {kErrOk, FakePort::Raise("SENSE:QAM:FILTER:SAW MHZ6", FakePort::Error(trasso::kErrDeviceError, "Device error"))},
       [](DxState& d) { d.setStatusSawFilterBW(korSaw6MHz); }, true},
      {"IqPosition", Wire().cmd("SENS:QAM:IQ:POS AUTO").s,
       [](DxState& d) { d.setSpecFuncMpegDataOutputIqPosition(korAuto); }, true},
      {"LoopBandwidth", Wire().cmd("SENSE:QAM:CFLB LO").s, [](DxState& d) { d.setSpecFuncLoopBandwidth(korLbsLo); },
       true},
      {"Equalizer", Wire().cmd("SENS:QAM:EQU ON").s, [](DxState& d) { d.setSpecFuncEqualizer(korEqualizerOn); }, true},
      {"InputPort", Wire().cmd("ROUT:ISEL DEM").s, [](DxState& d) { d.setInputPort(korDemod); }, true},
      {"Attenuation", Wire().ask("ROUTE:ISELECT?", "RF").cmd("INPUT:ATTENUATION:AUTO ON").s,
       [](DxState& d) { d.setInputAttenuation_Receiver(korAttenAuto); }, true},
      {"Carrier loop lost", Wire().ask("READ:QAM:DEM:LOCK?", "0").s,
       [](DxState& d) { EXPECT_TRUE(d.MeasureCarrierLoopOutOfLock()); }, true},
      {"Transport stream lost", Wire().ask("READ:QAM:FEC:LOCK?", "0").s,
       [](DxState& d) { EXPECT_TRUE(d.MeasureMpegTsUnSync()); }, true},
      {"Carrier loop locked", Wire().ask("READ:QAM:DEM:LOCK?", "1").s,
       [](DxState& d) { EXPECT_FALSE(d.MeasureCarrierLoopOutOfLock()); }, false},
      {"Agc", Wire().cmd("SENSE:QAM:AGC SLOW").s, [](DxState& d) { d.setSpecFuncLoopAgc(korLasSlow); }, false},
      {"BaudLoop", Wire().cmd("SENSE:QAM:BRLB HI").s, [](DxState& d) { d.setSpecFuncLoopBaudBandwidth(korLbsHi); },
       false},
      {"BerIntegration", Wire().cmd("SENSE:QAM:BER:INTEGRATION 10").s,
       [](DxState& d) { d.setSpecFuncMinBerIntegration(korBer10); }, false},
      {"LevelUnit", Wire().cmd("UNIT:LEVEL:POWER DBMV").s, [](DxState& d) { d.setSetupLevelUnit(korDBMV); }, false},
      {"MeasureMode", Wire().cmd("SENS:QAM:MEASURE:MODE CDI").s, [](DxState& d) { d.setMeasureMode(korCDI); }, false},
  };
  for (const Trigger& t : triggers) {
    SCOPED_TRACE(t.what);
    Use(t.wire);
    // The hardware text is stored beforehand, so a call that looks at it needs no query beyond its
    // script. This is repeated for each row because setMode drops that flag.
    driver.mstrInstalledHardware = "KOR-P33";
    driver.mblnInstalledHardwareValid = true;
    driver.mblnEchoPatternValid = true;
    t.call(driver);
    // Checks both directions: a flag left standing after a clearing call fails, and so does one
    // cleared by a call that should keep it.
    EXPECT_EQ(driver.mblnEchoPatternValid, !t.clears);
    EXPECT_TRUE(port->done());
  }
  // A let whose command fails leaves the flag.
  Use(Wire().refused("SENS:QAM:EQU OFF"));
  // Here the command is refused and the error reaches the caller, so the equaliser counts as
  // unchanged and the pattern stays valid. With EQU ON accepted, as in the table, the same let
  // clears it.
  driver.mblnEchoPatternValid = true;
  ExpectRaises([&] { driver.setSpecFuncEqualizer(korEqualizerOff); }, kCommandFailed, "clsKorDx.SpecFuncEqualizer",
               "Let SpecFuncEqualizer failed.  Error : " + kReceiverError);
  EXPECT_TRUE(driver.mblnEchoPatternValid);
}

// ---------------------------------------------------------------- gets of words

struct WordRead {
  const char* name;
  const char* query;
  const char* reply;
  // The getters return different enum types. Converting them all to int32_t lets one table hold
  // and compare them.
  std::function<int32_t(DxState&)> get;
  int32_t value;          // the result, when no error
  // Rows for good replies leave out the last two members and get these defaults, so 0 stands for
  // "no error" in the loop below.
  int32_t error = 0;      // or the error raised straight to the caller
  const char* text = "";  // and its text
};

TEST_F(DxTest, WordReadsAndTheirUnrecognisedReplies) {
  // The rows fix how strictly replies are matched. Quotes around a word are dropped, so "R012" in
  // quotes reads 12, and SLOW (x) still reads as SLOW. Longer words are not accepted for their
  // first letters: NORMAL, HIGH and ONE fail, as does R012X. Case counts too, so a lower-case on
  // is refused. The equaliser is set with FREEZE but read back as FRE. A QAM order of 12 is
  // returned as the number it is.
  const WordRead cases[] = {
      {"StatusRolloffFactor", "SENSE:QAM:ROLLOFF?", "R018", [](DxState& d) { return d.StatusRolloffFactor(); }, 18},
      {"StatusRolloffFactor", "SENSE:QAM:ROLLOFF?", "\"R012\"", [](DxState& d) { return d.StatusRolloffFactor(); },
       12},
      {"StatusSawFilterBW", "SENSE:QAM:FILTER:SAW?", "0", [](DxState& d) { return d.StatusSawFilterBW(); }, 0},
      {"StatusSawFilterBW", "SENSE:QAM:FILTER:SAW?", "OFF", [](DxState& d) { return d.StatusSawFilterBW(); }, 0},
      {"StatusSawFilterBW", "SENSE:QAM:FILTER:SAW?", "MHZ7", [](DxState& d) { return d.StatusSawFilterBW(); }, 7},
      {"SpecFuncMpegDataOutputIqPosition", "SENS:QAM:IQ:POS?", "NORM",
       [](DxState& d) { return d.SpecFuncMpegDataOutputIqPosition(); }, 1},
      {"SetupLevelUnit", "UNIT:LEVEL:POWER?", "DBM", [](DxState& d) { return d.SetupLevelUnit(); }, korDBM},
      {"SetupLevelUnit", "UNIT:LEVEL:POWER?", "DBMV", [](DxState& d) { return d.SetupLevelUnit(); }, korDBMV},
      {"SpecFuncLoopAgc", "SENSE:QAM:AGC?", "FAST", [](DxState& d) { return d.SpecFuncLoopAgc(); }, 1},
      {"SpecFuncLoopAgc", "SENSE:QAM:AGC?", "SLOW (x)", [](DxState& d) { return d.SpecFuncLoopAgc(); }, 0},
      {"SpecFuncLoopBandwidth", "SENSE:QAM:CFLB?", "HI", [](DxState& d) { return d.SpecFuncLoopBandwidth(); }, 2},
      {"SpecFuncLoopBaudBandwidth", "SENSE:QAM:BRLB?", "MED", [](DxState& d) { return d.SpecFuncLoopBaudBandwidth(); },
       1},
      {"SpecFuncEqualizer", "SENSE:QAM:EQU?", "FRE", [](DxState& d) { return d.SpecFuncEqualizer(); }, 2},
      {"SpecFuncEqualizer", "SENSE:QAM:EQU?", "ON", [](DxState& d) { return d.SpecFuncEqualizer(); }, 1},
      {"SpecFuncEqualizer", "SENSE:QAM:EQU?", "OFF", [](DxState& d) { return d.SpecFuncEqualizer(); }, 0},
      {"SpecFuncMinBerIntegration", "SENSE:QAM:BER:INTEGRATION?", "1000",
       [](DxState& d) { return d.SpecFuncMinBerIntegration(); }, 1000},
      {"StatusOrderOfQam", "SENSE:QAM:ORDER?", "12", [](DxState& d) { return d.StatusOrderOfQam(); }, 12},
      {"MeasureCdAddNoise", "SENS:QAM:NOISE:MODE?", "1", [](DxState& d) { return d.MeasureCdAddNoise(); }, 1},
      {"MeasureCdAddNoise", "SENS:QAM:NOISE:MODE?", "OFF", [](DxState& d) { return d.MeasureCdAddNoise(); }, 0},
      // Unrecognised: the reply as received in the text, each member its own number and blanks.
      {"StatusRolloffFactor", "SENSE:QAM:ROLLOFF?", "R012X", [](DxState& d) { return d.StatusRolloffFactor(); }, 0,
       kQueryFailed, "Device reported an invalid rolloff factor ( R012X )"},
      {"SpecFuncMpegDataOutputIqPosition", "SENS:QAM:IQ:POS?", "NORMAL",
       [](DxState& d) { return d.SpecFuncMpegDataOutputIqPosition(); }, 0, kQueryFailed,
       "Device reported an unrecognised IQ position ( NORMAL )"},
      {"SpecFuncLoopBandwidth", "SENSE:QAM:CFLB?", "HIGH", [](DxState& d) { return d.SpecFuncLoopBandwidth(); }, 0,
       kQueryFailed, "Device reported an unrecognised loop bandwidth ( HIGH )"},
      {"SpecFuncEqualizer", "SENSE:QAM:EQU?", "ONE", [](DxState& d) { return d.SpecFuncEqualizer(); }, 0, kInvalid,
       "Device reported an unrecognised equalizer setting (ONE)"},
      {"MeasureCdAddNoise", "SENS:QAM:NOISE:MODE?", "on", [](DxState& d) { return d.MeasureCdAddNoise(); }, 0, kInvalid,
       "Device reported an unrecognised measurement mode (on)"},
  };
  for (const WordRead& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " " + c.reply);
    // A reply that is none of the words is asked for again at every try.
    Use(c.error == 0 ? Wire().ask(c.query, c.reply) : Wire().unread(c.query, c.reply));
    if (c.error == 0) {
      EXPECT_EQ(c.get(driver), c.value);
    } else {
      // The error number depends on the member: the equaliser and the noise switch raise kInvalid,
      // the other failing rows kQueryFailed. The blanks inside the brackets differ as well and are
      // part of the expected text.
      ExpectRaises([&] { c.get(driver); }, c.error, std::string("clsKorDx.") + c.name, c.text);
    }
    EXPECT_TRUE(port->done());
  }
}

TEST_F(DxTest, RepliesTheCommandLayerDoesNotAcceptAreAskedForAgainThenJudged) {
  // "MHZ4" holds no expected word: asked 11 times, 1 s apart, then reported.
  UseRule(Always("MHZ4"));
  ExpectRaises([&] { driver.StatusSawFilterBW(); }, kQueryFailed, "clsKorDx.StatusSawFilterBW",
               "Device reported an invalid filter bandwidth ( MHZ4 )");
  EXPECT_EQ(Sent(*port, "SENSE:QAM:FILTER:SAW?"), 11);
  // The waits fall between the tries, so eleven queries give ten waits of 1 s.
  EXPECT_EQ(Waited(), 10);

  // DBW shares its first two letters with DBM and DBMV but matches neither, so it is judged as an
  // invalid unit.
  UseRule(Always("DBW"));
  ExpectRaises([&] { driver.SetupLevelUnit(); }, kQueryFailed, "clsKorDx.SetupLevelUnit",
               "Device reported an invalid level unit ( DBW )");

  // "---" through the tries: the order read fails, the symbol rate reads 0.
  UseRule(Always("---"));
  ExpectRaises([&] { driver.StatusOrderOfQam(); }, kQueryFailed, "clsKorDx.StatusOrderOfQam",
               "Get StatusOrderOfQam failed");
  // A rate that could not be read returns 0 without an error. Only the prefix "---" tells the
  // caller that this 0 is not a measured rate.
  EXPECT_EQ(driver.StatusSymbolRate(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  ExpectRaises([&] { driver.SpecFuncMinBerIntegration(); }, kQueryFailed, "clsKorDx.SpecFuncMinBerIntegration",
               "Get SpecFuncMinBerIntegration failed");
}

// A stop must not raise an error: these gets return 0 and set the prefix to "---".
TEST_F(DxTest, AStopEndsTheGetsWithTheirDefaultButTheIqPositionIsStillRead) {
  const std::pair<const char*, std::function<int32_t(DxState&)>> gets[] = {
      {"SENSE:QAM:ROLLOFF?", [](DxState& d) { return d.StatusRolloffFactor(); }},
      {"UNIT:LEVEL:POWER?", [](DxState& d) { return d.SetupLevelUnit(); }},
      {"SENSE:QAM:EQU?", [](DxState& d) { return d.SpecFuncEqualizer(); }},
      {"SENS:QAM:NOISE:MODE?", [](DxState& d) { return d.MeasureCdAddNoise(); }},
  };
  for (const auto& [query, get] : gets) {
    SCOPED_TRACE(query);
    // OFF is no valid roll-off or level unit, so the 0 for those two can only be the default. For
    // the equaliser and the noise switch OFF reads as 0 anyway, and there the prefix is what shows
    // that the stop took effect.
    Use(Wire().ask(query, "OFF"));
    run.Stop();
    EXPECT_EQ(get(driver), 0);
    EXPECT_EQ(driver.Prefix().ToString(), "---");
    // The stop has to be lifted before the next row, which sets its own.
    run.Reset();
    EXPECT_TRUE(port->done());
  }
  // NORM reads as korNormal, which is 1, so the result cannot be mistaken for the default 0 of the
  // other gets.
  Use(Wire().ask("SENS:QAM:IQ:POS?", "NORM"));
  run.Stop();
  EXPECT_EQ(driver.SpecFuncMpegDataOutputIqPosition(), korNormal);
  run.Reset();
}

// ---------------------------------------------------------------- lock states and offset

TEST_F(DxTest, SignalStateAndLocks) {
  // Only OK counts as a signal, and it leaves the prefix empty. UND is turned into UNDER for the
  // prefix, while NORF and OVER are passed on as received.
  const std::tuple<const char*, bool, const char*> signal[] = {
      {"OK", true, ""}, {"UND", false, "UNDER"}, {"NORF", false, "NORF"}, {"OVER", false, "OVER"}};
  for (const auto& [reply, ok, prefix] : signal) {
    Use(Wire().ask("READ:SIGNAL:RF?", reply));
    EXPECT_EQ(driver.StateSignal(), ok) << reply;
    EXPECT_EQ(driver.Prefix().ToString(), prefix);
    EXPECT_TRUE(port->done());
  }
  // An empty reply is neither locked nor unlocked. It fails after the repeated tries, and with no
  // receiver error to quote the message ends at "failed".
  Use(Wire().unread("READ:QAM:DEM:LOCK?", ""));
  ExpectRaises([&] { driver.MeasureCarrierLoopOutOfLock(); }, kQueryFailed, "clsKorDx.MeasureCarrierLoopOutOfLock",
               "Get MeasureCarrierLoopOutOfLock failed");
  // A refused query, unlike an empty reply, carries the receiver's own error text in the message.
  Use(Wire().refused("READ:QAM:FEC:LOCK?"));
  ExpectRaises([&] { driver.MeasureMpegTsUnSync(); }, kQueryFailed, "clsKorDx.MeasureMpegTsUnSync",
               "Get MeasureMpegTsUnSync failed.  Error : " + kReceiverError);
  // The reply 0 normally means the lock is lost, which returns true and clears the echo pattern.
  // After a stop the same reply must return false and leave the flag alone, so that an aborted
  // read does not pass for a lost carrier.
  Use(Wire().ask("READ:QAM:DEM:LOCK?", "0"));
  run.Stop();
  driver.mblnEchoPatternValid = true;
  EXPECT_FALSE(driver.MeasureCarrierLoopOutOfLock());
  EXPECT_TRUE(driver.mblnEchoPatternValid);
  run.Reset();
}

// The offset may be read only in NORM mode. The mode check runs under the same error handling as
// the query, so a stop also silences the check, and a failure inside it is reported under this
// member's name.
TEST_F(DxTest, FrequencyOffsetInNormOnlyAndItsGuardInsideTheHandler) {
  InMode(korNORM);
  Use(Wire().ask("READ:QAM:FREQUENCY:OFFSET?", "-1250.5"));
  EXPECT_EQ(driver.MeasureFrequencyOffset(), -1250.5);
  // NORF in place of a number gives 0 with the word in the prefix, so the prefix tells it from a
  // true offset of 0.
  Use(Wire().ask("READ:QAM:FREQUENCY:OFFSET?", "NORF"));
  EXPECT_EQ(driver.MeasureFrequencyOffset(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "NORF");

  InMode(korCDI);
  // In CDI mode the check raises before the offset query, hence the empty script.
  Use(FakePort::Script{});
  ExpectRaises([&] { driver.MeasureFrequencyOffset(); }, kWrongMode, "clsKorDx.MeasureFrequencyOffset",
               "Wrong measurement mode selected");
  // The mode is still CDI, but after a stop the wrong mode no longer raises: the get returns 0,
  // and the done() check below expects the scripted query to have been used.
  Use(Wire().ask("READ:QAM:FREQUENCY:OFFSET?", "5"));
  run.Stop();
  EXPECT_EQ(driver.MeasureFrequencyOffset(), 0);
  run.Reset();
  EXPECT_TRUE(port->done());

  // A failed mode read is the member's own failure.
  driver.mblnMeasureModeValid = false;
  // With the stored mode invalid, the check has to ask the receiver first. That query is refused,
  // and the error comes out without the receiver's text.
  Use(Wire().refused("SENSE:QAM:MEASURE:MODE?"));
  ExpectRaises([&] { driver.MeasureFrequencyOffset(); }, kQueryFailed, "clsKorDx.MeasureFrequencyOffset",
               "Get MeasureFrequencyOffset failed");
}

// ---------------------------------------------------------------- noise generator

TEST_F(DxTest, CarrierToNoiseBoundFollowsTheSymbolRate) {
  ScopedLocaleDecimal comma(",");
  struct Case {
    // The receiver's reply to the symbol rate query, kept as text because it goes into the script
    // unchanged.
    const char* rate;
    double value;
    bool sent;
  };
  // The lowest ratio allowed rises as the symbol rate falls. At 250000 symbols per second 19.9 is
  // refused and 20 sent, at 300000 the edge lies between 14.9 and 15, and at 6900000 between 4.9
  // and 5. The upper edge is tested at 6900000: 56 goes out, 56.1 and 100 do not. The value 25.5
  // checks a fraction under the comma locale.
  const Case cases[] = {{"6900000", 5, true},   {"6900000", 56, true},  {"6900000", 4.9, false}, {"6900000", 56.1, false},
                        {"250000", 19.9, false}, {"250000", 20, true},   {"300000", 15, true},    {"300000", 14.9, false},
                        {"1000000", 10, true},   {"3000000", 5, true},   {"6900000", 100, false}, {"6900000", 25.5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rate) + " " + std::to_string(c.value));
    // The limit depends on the rate, so the driver asks for it before it can judge the value. A
    // refused ratio therefore still costs one query, unlike the lets that refuse with nothing
    // sent.
    Wire w = Wire().ask("SENSE:QAM:SYMBOLRATE:SYMBOL:VALUE?", c.rate);
    // cmd() adds to w itself, so its result can be ignored. A refused value leaves the rate query
    // as the only entry.
    if (c.sent) w.cmd("SENS:QAM:NOISE " + driver::PlainNumberText(c.value));
    Use(w);
    if (c.sent) {
      driver.setMeasureCdAddNoiseCn(c.value);
    } else {
      ExpectRaises([&] { driver.setMeasureCdAddNoiseCn(c.value); }, kInvalid, "clsKorDx.MeasureCdAddNoiseCn",
                   "Invalid property value (MeasureCdAddNoiseCn = " + driver::GeneralNumberText(c.value) + ")");
    }
    EXPECT_TRUE(port->done());
  }
  // Its failures carry a blank after the name; the second name reads through it.
  Use(Wire().ask("SENSE:QAM:SYMBOLRATE:SYMBOL:VALUE?", "6900000").refused("SENS:QAM:NOISE  30"));
  // The call goes through setMeasureNoiseGenerator, but the error names MeasureCdAddNoiseCn, and
  // it carries kQueryFailed where the other failed lets in these tests raise kCommandFailed.
  ExpectRaises([&] { driver.setMeasureNoiseGenerator(30); }, kQueryFailed, "clsKorDx.MeasureCdAddNoiseCn ",
               "Let MeasureCdAddNoiseCn  failed.  Error : " + kReceiverError);
  Use(Wire().ask("SENS:QAM:NOISE?", "30.5"));
  // Reading the ratio needs no symbol rate: the script holds the noise query alone.
  EXPECT_EQ(driver.MeasureNoiseGenerator(), 30.5);
  EXPECT_TRUE(port->done());
}

}  // namespace
}  // namespace vel::test
