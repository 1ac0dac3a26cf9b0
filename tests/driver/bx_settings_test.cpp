// clsKorBx settings against the scripted port: standard, measurement mode, tuning, input
// filters, demodulator, code-rate mode and its gate, transmission parameters and texts.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "platform/trasso/Trasso.h"
#include "tests/driver/bx_fixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::bx;

// ---------------------------------------------------------------- standard

TEST_F(BxTest, ModeDvbtSwitchesUnderTenSecondsWaitsAndDropsTheCaches) {
  // The script holds the mode command and one measurement mode query. Both reads further down can
  // therefore only succeed if the second one sends nothing.
  Use(Wire().cmd("SYST:MODE DVBT").ask("SENS:DVBT:MEAS?", "PAR"));
  // The flags are set by hand first, so the false values checked below must come from setMode and
  // not from the state of a new driver.
  driver.mblnImpulseResponseValid = driver.mblnMeasureModeValid = driver.mblnInstalledHardwareValid = true;
  driver.mblnIdentityValid = true;
  driver.setMode(korDVBT);
  // The raised timeout covers this one command: it is 10 when the command goes out and back at 5
  // once setMode returns. Left at 10, it would also stretch the wait of later commands that get no
  // answer.
  EXPECT_EQ(TimeoutAt("SYST:MODE DVBT"), 10);
  EXPECT_EQ(port->Timeout(), 5);
  // This pause is counted apart from the timeout; that both are 10 doesn't make them the same
  // setting.
  EXPECT_EQ(Waited(), 10);
  EXPECT_FALSE(driver.mblnImpulseResponseValid);
  EXPECT_FALSE(driver.mblnMeasureModeValid);
  EXPECT_FALSE(driver.mblnInstalledHardwareValid);
  // The identity flag is the one of the four that must survive, since a change of standard doesn't
  // change which receiver is connected.
  EXPECT_TRUE(driver.mblnIdentityValid);
  // The next read asks the receiver once, then serves from the copy.
  EXPECT_EQ(driver.MeasureMode(), korPAR);
  EXPECT_EQ(driver.MeasureMode(), korPAR);
  EXPECT_TRUE(port->done());
}

TEST_F(BxTest, ModeRefusesEveryOtherStandardBeforeSending) {
  // With an empty script a single command would already be a failure, so the check has to come
  // before any traffic. The text gives a word where the number has one (14 is ATSC, 1 is NYQI) and
  // the bare number where it has none (0 and 16).
  Use(FakePort::Script{});
  const std::pair<int, const char*> cases[] = {
      {14, "Invalid property value (Mode = ATSC)"}, {1, "Invalid property value (Mode = NYQI)"},
      {0, "Invalid property value (Mode = 0)"},     {16, "Invalid property value (Mode = 16)"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(value);
    ExpectRaises([&] { driver.setMode(static_cast<KorModes>(value)); }, kInvalid, "clsKorBx.Mode", text);
  }
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- measurement mode

TEST_F(BxTest, MeasureModeWaitsThreeSecondsForEveryModeUnderAHundredSecondTimeout) {
  // The table pairs each of twenty modes with the word sent for it. The values -1 and 20, tried
  // after the loop, have no word and must be refused without traffic.
  const std::pair<KorMeasureModes, const char*> cases[] = {
      {korNORM, "NORM"}, {korCDI, "CDI"},   {korMDB, "MDB"},   {korMPCT, "MPCT"}, {korINT, "INT"},
      {korIQ, "IQ"},     {korAPH, "APH"},   {korAGD, "AGD"},   {korPOL, "POL"},   {korSP_1, "SP_1"},
      {korSP_2, "SP_2"}, {korSP_3, "SP_3"}, {korADIS, "ADIS"}, {korCCDF, "CCDF"}, {korIR_1, "IR_1"},
      {korIR_2, "IR_2"}, {korIR_3, "IR_3"}, {korHIST, "HIST"}, {korPAR, "PAR"},   {korCENV, "CENV"},
  };
  for (const auto& [mode, word] : cases) {
    SCOPED_TRACE(word);
    const std::string command = std::string("SENS:DVBT:MEAS ") + word;
    // Each pass gets its own script and its own count of seconds. If the count ran on, Waited
    // would already be 6 at the second mode.
    Use(Wire().cmd(command));
    driver.setMeasureMode(mode);
    EXPECT_EQ(Waited(), 3);
    // The long timeout is in force only while the command is sent. The next check wants the usual
    // 5 back, as after a change of standard.
    EXPECT_EQ(TimeoutAt(command), 100);
    EXPECT_EQ(port->Timeout(), 5);
    EXPECT_EQ(driver.MeasureMode(), mode);  // from the copy: no traffic
    EXPECT_TRUE(port->done());
  }
  // No exchange is scripted here, so an out-of-range mode has to be caught before the timeout or
  // the port comes into play.
  Use(FakePort::Script{});
  for (int value : {-1, 20})
    ExpectRaises([&] { driver.setMeasureMode(static_cast<KorMeasureModes>(value)); }, kInvalid,
                 "clsKorBx.MeasureMode", "Invalid property value (MeasureMode = " + std::to_string(value) + ")");
  EXPECT_TRUE(port->done());
}

TEST_F(BxTest, MeasureModeGetReadsZeroAtOnceAndQuotesAreRemoved) {
  // "0" is one of the expected words: taken at the first reply, and kept.
  Use(Wire().ask("SENS:DVBT:MEAS?", "0"));
  // A reply of 0 is a valid answer meaning no mode is set. It is kept like any other, so the flag
  // turns true and no second try is made, which is why no time passes.
  EXPECT_EQ(driver.MeasureMode(), korUndefined);
  EXPECT_TRUE(driver.mblnMeasureModeValid);
  EXPECT_EQ(Waited(), 0);
  EXPECT_TRUE(port->done());

  Use(Wire().ask("SENS:DVBT:MEAS?", "\"CENV\""));
  // The flag is cleared by hand so that the read has to ask again; with a valid copy it would
  // return that and leave the scripted reply unused.
  driver.mblnMeasureModeValid = false;
  EXPECT_EQ(driver.MeasureMode(), korCENV);
  EXPECT_TRUE(port->done());
}

TEST_F(BxTest, MeasureModeUnknownReplyStopAndFailedLetLeaveTheCopyInvalid) {
  // This rule gives the same answer to whatever is sent, so repeating the query can't help and the
  // read ends in an error that quotes the reply.
  UseRule(Always("XYZ"));
  ExpectRaises([&] { driver.MeasureMode(); }, kInvalid, "clsKorBx.MeasureMode",
               "Device reported an unrecognised measurement mode (XYZ)");
  // An unreadable reply must not be kept as valid, or the next read would serve a mode the
  // receiver never reported.
  EXPECT_FALSE(driver.mblnMeasureModeValid);

  Use(Wire().ask("SENS:DVBT:MEAS?", "PAR"));
  // Under a stop the read neither raises nor gives the scripted PAR: it returns korNORM as a
  // filler. The flag stays false, so the filler can't be served later as a real reading.
  run.Stop();
  EXPECT_EQ(driver.MeasureMode(), korNORM);
  EXPECT_FALSE(driver.mblnMeasureModeValid);
  // The stop lasts until it is reset, and would otherwise change how the let below behaves.
  run.Reset();

  Use(Wire().refused("SENS:DVBT:MEAS CCDF"));
  // The copy starts out valid to show that a failed let drops it. After a refusal the old mode is
  // no longer taken for granted, and the next read has to ask.
  driver.mblnMeasureModeValid = true;
  ExpectRaises([&] { driver.setMeasureMode(korCCDF); }, kCommandFailed, "clsKorBx.MeasureMode",
               "Let MeasureMode failed.  Error : " + kReceiverError);
  EXPECT_FALSE(driver.mblnMeasureModeValid);
  // The raised timeout must be put back on the error path too. The three-second pause belongs to a
  // successful change only, hence the zero below.
  EXPECT_EQ(port->Timeout(), 5);
  EXPECT_EQ(Waited(), 0);
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- tuning

TEST_F(BxTest, RfWritesTwoBlanksAndOneDecimalAndKeepsTheMeasurementMode) {
  // Both blanks are part of the command and are compared literally. The value is rounded to one
  // decimal, and a decimal of zero is left out: 474000000.04 is sent as 474000000. A tie goes up:
  // 474000000.25 becomes 474000000.3, where rounding to even would give .2. The last two rows are
  // the lowest and highest frequencies tried that must still pass.
  const std::pair<double, const char*> cases[] = {
      {474000000, "SENS:FREQ:CENT  474000000"},
      {474000000.04, "SENS:FREQ:CENT  474000000"},
      {474000000.25, "SENS:FREQ:CENT  474000000.3"},
      {3000000, "SENS:FREQ:CENT  3000000"},
      {10000000009.0, "SENS:FREQ:CENT  10000000009"},
  };
  for (const auto& [value, command] : cases) {
    SCOPED_TRACE(command);
    Use(Wire().cmd(command));
    // A known measurement mode is put in place first, so there is something for setRF to keep.
    // Tuning drops the impulse response but not the mode, unlike setMode, which drops both.
    InMode(korPAR);
    driver.mblnImpulseResponseValid = true;
    driver.setRF(value);
    EXPECT_FALSE(driver.mblnImpulseResponseValid);
    EXPECT_TRUE(driver.mblnMeasureModeValid);
    // Tuning has neither a pause nor a longer timeout of its own, in contrast to the mode changes
    // above.
    EXPECT_EQ(Waited(), 0);
    EXPECT_EQ(TimeoutAt(command), 5);
    EXPECT_TRUE(port->done());
  }
  Use(FakePort::Script{});
  // The limits are tested on the value as given, and the text shows it with its decimal: 2999999.9
  // is refused although it is only a tenth below the accepted 3000000.
  ExpectRaises([&] { driver.setRF(2999999.9); }, kInvalid, "clsKorBx.RF", "Invalid property value (RF = 2999999.9 Hz)");
  ExpectRaises([&] { driver.setRF(10000000009.5); }, kInvalid, "clsKorBx.RF",
               "Invalid property value (RF = 10000000009.5 Hz)");
  // NaN needs its own attention: it compares false with both limits, so a plain test for too low
  // or too high would let it through.
  ExpectRaises([&] { driver.setRF(kNaN); }, kInvalid, "clsKorBx.RF", "Invalid property value (RF = NaN Hz)");
  EXPECT_TRUE(port->done());
}

TEST_F(BxTest, RfTransportErrorsGiveTheLetFailureWithTheReceiversText) {
  Use(Wire().refused("SENS:FREQ:CENT  474000000"));
  driver.mblnImpulseResponseValid = true;
  ExpectRaises([&] { driver.setRF(474e6); }, kCommandFailed, "clsKorBx.RF", "Let RF failed.  Error : " + kReceiverError);
  // A refused let leaves the impulse response valid, because the receiver has not been retuned.
  // The flag may therefore be cleared only after the command has succeeded.
  EXPECT_TRUE(driver.mblnImpulseResponseValid);
  EXPECT_TRUE(port->done());

  // A lasting time-out is not the receiver's: the plain text, after the retries.
  UseRule([](const std::string& cmd) -> std::optional<std::string> {
    // The error query still answers, and reports no error. That leaves nothing of the receiver's
    // to append, so the expected text ends at "failed".
    if (cmd == "SYST:ERR?") return "0,\"No error\"";
    throw FakePort::Error(trasso::kErrOpenFailed, "Link failed");
  });
  ExpectRaises([&] { driver.setRF(474e6); }, kCommandFailed, "clsKorBx.RF", "Let RF failed");

  Use(Wire().ask("SENS:FREQ:CENT?", "474000000.5"));
  // The get passes the fraction on unrounded. A half is exact in a double of this size, so a plain
  // comparison is enough.
  EXPECT_EQ(driver.RF(), 474000000.5);
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- enumerated settings

// One let or get of a word setting: what it sends and, for a get, the reply and result.
struct WordCase {
  // Label shown with a failure, to tell which row of the table it came from.
  const char* what;
  std::function<void(clsKorBx&)> let;     // null for a get
  std::function<int32_t(clsKorBx&)> get;  // null for a let
  // Compared as a whole string, so a get's command includes its question mark.
  const char* command;
  const char* reply = nullptr;  // a get's
  int32_t result = 0;           // a get's
};

TEST_F(BxTest, WordSettingsSendAndMapTheirWords) {
  // The rows pin spellings that can't be derived from one another. The channel let begins with
  // SENS but its get with SENSE, and the saw filter is switched off with OFF but may be read back
  // as 0. The "channel other" row shows that quotes and a trailing blank are removed before the
  // word is looked up.
  const WordCase cases[] = {
      {"saw off", [](clsKorBx& d) { d.setStatusSawFilterBW(korSawOFF); }, nullptr, "SENSE:DVBT:FILTER:SAW OFF"},
      {"saw 7", [](clsKorBx& d) { d.setStatusSawFilterBW(korSaw7MHz); }, nullptr, "SENSE:DVBT:FILTER:SAW MHZ7"},
      {"saw 0", nullptr, [](clsKorBx& d) { return int32_t(d.StatusSawFilterBW()); }, "SENSE:DVBT:FILTER:SAW?", "0",
       korSawOFF},
      {"saw 8", nullptr, [](clsKorBx& d) { return int32_t(d.StatusSawFilterBW()); }, "SENSE:DVBT:FILTER:SAW?", "MHZ8",
       korSaw8MHz},
      {"channel", [](clsKorBx& d) { d.setStatusChannelBW(korCh7MHz); }, nullptr, "SENS:DVBT:CHANNEL:BWIDTH MHZ7"},
      {"channel get", nullptr, [](clsKorBx& d) { return int32_t(d.StatusChannelBW()); },
       "SENSE:DVBT:CHANNEL:BWIDTH?", "MHZ6", korCh6MHz},
      {"channel other", nullptr, [](clsKorBx& d) { return int32_t(d.StatusChannelBW()); },
       "SENSE:DVBT:CHANNEL:BWIDTH?", "\"MHZ6 \"", korCh6MHz},
      {"ref ext", [](clsKorBx& d) { d.setSetup10MhzRef(korExternal); }, nullptr, "SENS:REF EXT"},
      {"adj on", [](clsKorBx& d) { d.setInputAttenHighAdjChanPower(korOn); }, nullptr,
       "INPUT:DVBT:HIGH:ADJ:CHANNEL:POWER ON"},
      {"adj 1", nullptr, [](clsKorBx& d) { return int32_t(d.InputAttenHighAdjChanPower()); },
       "INPUT:DVBT:HIGH:ADJ:CHANNEL:POWER?", "1", korOn},
      {"loop", [](clsKorBx& d) { d.setSpecFuncLoopBandwidth(korLbsMed); }, nullptr, "SENSE:DVBT:LOOP:BWIDTH:FREQ MED"},
      {"loop get", nullptr, [](clsKorBx& d) { return int32_t(d.SpecFuncLoopBandwidth()); },
       "SENSE:DVBT:LOOP:BWIDTH:FREQ?", "HI", korLbsHi},
      {"optims", [](clsKorBx& d) { d.setSpecFuncSystOptims(korSlowHighNoise); }, nullptr, "SENSE:DVBT:OPT HI"},
      {"optims slow", nullptr, [](clsKorBx& d) { return int32_t(d.SpecFuncSystOptims()); }, "SENSE:DVBT:OPT?",
       "SLOW", korSlowLab},
      {"mpeg", [](clsKorBx& d) { d.setStatusMpegDataOutput(korHigh); }, nullptr, "SENSE:DVBT:MPEG:DATA:OUTPUT HI"},
      {"code rate mode", [](clsKorBx& d) { d.setStatusOfdmCodeRateMode(korTps); }, nullptr,
       "SENSE:DVBT:CODE:RATE:MODE TPS"},
      {"code rate mode get", nullptr, [](clsKorBx& d) { return int32_t(d.StatusOfdmCodeRateMode()); },
       "SENSE:DVBT:CODE:RATE:MODE?", "MAN", korMan},
      {"fft measured", nullptr, [](clsKorBx& d) { return int32_t(d.MeasureFftMode()); }, "READ:DVBT:FFT:MODE?", "8K",
       kor8k},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row fills either let or get, and an empty std::function tests as false. This picks both
    // the kind of exchange to script and the call to make.
    if (c.let) {
      Use(Wire().cmd(c.command));
      c.let(driver);
    } else {
      Use(Wire().ask(c.command, c.reply));
      EXPECT_EQ(c.get(driver), c.result);
    }
    EXPECT_TRUE(port->done());
  }
}

TEST_F(BxTest, ValuesWithoutAWordAreRefusedBeforeSending) {
  Use(FakePort::Script{});
  // Source and text are compared in full, and they differ in form from member to member: some give
  // the value, others only say it is out of range. Making them uniform in the driver would break
  // these rows.
  const std::tuple<const char*, std::function<void()>, const char*, const char*> cases[] = {
      {"saw 2", [&] { driver.setStatusSawFilterBW(static_cast<KorStatusSawFilterBWs>(2)); },
       "clsKorBx.StatusSawFilterBW", "Invalid property value (Filter Bandwidth = 2)"},
      {"channel 5", [&] { driver.setStatusChannelBW(static_cast<KorStatusChannelBWs>(5)); },
       "clsKorBx.StatusChannelBW", "Invalid property value (StatusChannelBW = 5)"},
      {"ref 2", [&] { driver.setSetup10MhzRef(static_cast<KorReferenceSources>(2)); }, "clsKorBx.Setup10MhzRef",
       "Invalid Property Value"},
      {"ref -1", [&] { driver.setSetup10MhzRef(static_cast<KorReferenceSources>(-1)); }, "clsKorBx.Setup10MhzRef",
       "Invalid Property Value"},
      {"adj 2", [&] { driver.setInputAttenHighAdjChanPower(static_cast<KorSwitchStates>(2)); },
       "clsKorBx.InputAttenHighAdjChanPower", "InputAttenHighAdjChanPower value out of range"},
      {"loop 3", [&] { driver.setSpecFuncLoopBandwidth(static_cast<KorSpecFuncLoopBandwidths>(3)); },
       "clsKorBx.SpecFuncLoopBandwidth", "Invalid property value (SpecFuncLoopBandwidth = 3)"},
      {"optims 4", [&] { driver.setSpecFuncSystOptims(static_cast<KorSpecFuncSystOptims>(4)); },
       "clsKorBx.SpecFuncSystOptims", "SpecFuncSystOptims value out of range"},
      {"mpeg 2", [&] { driver.setStatusMpegDataOutput(static_cast<KorStatusHierarchicalModes>(2)); },
       "clsKorBx.StatusMpegDataOutput", "StatusMpegDataOutput value out of range"},
      {"code rate mode 3", [&] { driver.setStatusOfdmCodeRateMode(static_cast<KorStatusOfdmCodeRateModes>(3)); },
       "clsKorBx.StatusOfdmCodeRateMode", "StatusOfdmCodeRateMode value out of range"},
  };
  for (const auto& [what, call, source, text] : cases) {
    SCOPED_TRACE(what);
    ExpectRaises(call, kInvalid, source, text);
  }
  EXPECT_TRUE(port->done());
}

TEST_F(BxTest, SawFilterLetTakesTheDeviceErrorAsDoneAndReportsOthers) {
  // The command itself fails with kErrDeviceError, and the let still returns normally. Only this
  // error number is taken as done; the I/O error further down is reported.
  Use(FakePort::Script{kErrOk, FakePort::Raise("SENSE:DVBT:FILTER:SAW MHZ6",
                                               FakePort::Error(trasso::kErrDeviceError, "Device error"))});
  driver.mblnImpulseResponseValid = true;
  driver.setStatusSawFilterBW(korSaw6MHz);
  // The let counts as carried out, so the impulse response is dropped just as after a command
  // without an error.
  EXPECT_FALSE(driver.mblnImpulseResponseValid);
  EXPECT_TRUE(port->done());

  Use(FakePort::Script{kErrOk,
                       FakePort::Raise("SENSE:DVBT:FILTER:SAW MHZ6", FakePort::Error(trasso::kErrIoError, "I/O error")),
                       FakePort::Exchange("SYST:ERR?", kReceiverError)});
  driver.mblnImpulseResponseValid = true;
  // With no retries the first I/O error is final. Otherwise the let would send the command again,
  // and the script holds it only once.
  driver.mintRetryLimit = 0;
  ExpectRaises([&] { driver.setStatusSawFilterBW(korSaw6MHz); }, kCommandFailed, "clsKorBx.StatusSawFilterBW",
               "Let StatusSawFilterBW failed.  Error : " + kReceiverError);
  // Here the let really failed, so the cached impulse response stays valid, as with a refused
  // setRF.
  EXPECT_TRUE(driver.mblnImpulseResponseValid);
  EXPECT_TRUE(port->done());

  Use(Wire().ask("SENSE:DVBT:FILTER:SAW?", "MHZ2"));
  // MHZ2 is none of the filter's words, so with retries allowed the query would be repeated; a
  // limit of 0 brings the error after the first reply.
  driver.mintRetryLimit = 0;
  ExpectRaises([&] { driver.StatusSawFilterBW(); }, kQueryFailed, "clsKorBx.StatusSawFilterBW",
               "Device reported an invalid filter bandwidth ( MHZ2 )");

  Use(Wire().refused("SENS:DVBT:CHANNEL:BWIDTH MHZ8"));
  // A failed send is reported under ChannelFilterBW, while the check of the value uses
  // StatusChannelBW. Code that looks at the source has to know both names.
  ExpectRaises([&] { driver.setStatusChannelBW(korCh8MHz); }, kCommandFailed, "clsKorBx.ChannelFilterBW",
               "Let ChannelFilterBW failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());
}

TEST_F(BxTest, ReceiverAttenuatorOnAnyRoute) {
  // The automatic setting takes a single command. A fixed value takes two, with the automatic
  // switched off before the value is sent.
  Use(Wire().cmd("INPUT:ATTENUATION:AUTO ON"));
  driver.mblnImpulseResponseValid = true;
  driver.setInputAttenuation_Receiver(korAttenAuto);
  EXPECT_FALSE(driver.mblnImpulseResponseValid);
  EXPECT_TRUE(port->done());

  // The let sends the number as it stands, without a check against the known steps: 7 goes out
  // here, although the get below refuses 7 as a reading.
  for (int value : {20, 7}) {
    Use(Wire().cmd("INPUT:ATTENUATION:AUTO OFF").cmd("INPUT:ATTENUATION " + std::to_string(value)));
    driver.setInputAttenuation_Receiver(static_cast<KorInputAttenuations>(value));
    EXPECT_TRUE(port->done());
  }

  // A refused "AUTO OFF" sends no value.
  Use(Wire().refused("INPUT:ATTENUATION:AUTO OFF"));
  ExpectRaises([&] { driver.setInputAttenuation_Receiver(korAtten20); }, kCommandFailed,
               "clsKorBx.InputAttenuation_Receiver", "Let InputAttenuation_Receiver failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());

  // The get asks for the automatic first. If it is on, that is the whole answer and the value is
  // not queried; only when it is off does the second query follow.
  Use(Wire().ask("INPUT:ATTENUATION:AUTO?", "ON"));
  EXPECT_EQ(driver.InputAttenuation_Receiver(), korAttenAuto);
  EXPECT_TRUE(port->done());
  Use(Wire().ask("INPUT:ATTENUATION:AUTO?", "OFF").ask("INPUT:ATTENUATION?", "35"));
  EXPECT_EQ(driver.InputAttenuation_Receiver(), korAtten35);
  EXPECT_TRUE(port->done());

  Use(Wire().ask("INPUT:ATTENUATION:AUTO?", "OFF").ask("INPUT:ATTENUATION?", "7"));
  driver.mintRetryLimit = 0;  // "7" holds none of the expected words
  ExpectRaises([&] { driver.InputAttenuation_Receiver(); }, kInvalid, "clsKorBx.InputAttenuation_Receiver",
               "Device reported an unrecognised attenuator setting (7)");
  Use(Wire().ask("INPUT:ATTENUATION:AUTO?", "MAYBE"));
  driver.mintRetryLimit = 0;
  ExpectRaises([&] { driver.InputAttenuation_Receiver(); }, kInvalid, "clsKorBx.InputAttenuation_Receiver",
               "Device reported an unrecognised attenuator setting (MAYBE)");
  // A reply of 0 counts as off, so the value is asked for as well. The reply x5 then ends in
  // kQueryFailed with the general text, unlike the 7 above, which gives kInvalid and is quoted.
  Use(Wire().ask("INPUT:ATTENUATION:AUTO?", "0").ask("INPUT:ATTENUATION?", "x5"));
  driver.mintRetryLimit = 0;
  ExpectRaises([&] { driver.InputAttenuation_Receiver(); }, kQueryFailed, "clsKorBx.InputAttenuation_Receiver",
               "Get InputAttenuation_Receiver failed");
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- code-rate gate

// The ten gated members, each as a call.
const std::pair<const char*, std::function<void(clsKorBx&)>> kGated[] = {
    {"StatusOfdmAlpha", [](clsKorBx& d) { d.StatusOfdmAlpha(); }},
    {"StatusOfdmAlpha", [](clsKorBx& d) { d.setStatusOfdmAlpha(kor2H); }},
    {"StatusOfdmCodeRate", [](clsKorBx& d) { d.StatusOfdmCodeRate(korHigh); }},
    {"StatusOfdmCodeRate", [](clsKorBx& d) { d.setStatusOfdmCodeRate(korLow, kor5_6); }},
    {"StatusOfdmFftMode", [](clsKorBx& d) { d.StatusOfdmFftMode(); }},
    {"StatusOfdmFftMode", [](clsKorBx& d) { d.setStatusOfdmFftMode(kor8k); }},
    {"StatusOfdmGuardInterval", [](clsKorBx& d) { d.StatusOfdmGuardInterval(); }},
    {"StatusOfdmGuardInterval", [](clsKorBx& d) { d.setStatusOfdmGuardInterval(kor1_8); }},
    {"StatusOfdmOrderOfQam", [](clsKorBx& d) { d.StatusOfdmOrderOfQam(); }},
    {"StatusOfdmOrderOfQam", [](clsKorBx& d) { d.setStatusOfdmOrderOfQam(korQam16); }},
};

TEST_F(BxTest, GatedMembersOutsideManualModeSendOnlyTheModeQuery) {
  // TPS and AUTO are real modes that the gate refuses after one query. NONSENSE is asked for
  // repeatedly, so it needs a rule that answers every try instead of a script with one reply.
  for (const char* mode : {"TPS", "AUTO", "NONSENSE"}) {
    for (const auto& [member, call] : kGated) {
      SCOPED_TRACE(std::string(mode) + " " + member);
      if (std::string(mode) == "NONSENSE") {
        // A reply that is no mode at every try reads as korAuto, which the gate refuses, and
        // the read says what came; the member sends nothing.
        UseRule(Always(mode));
        ExpectRaises([&] { call(driver); }, kBadCodeRateMode, std::string("clsKorBx.") + member,
                     "Code rate mode does not support operation");
        // The total sent equals the mode queries plus the error queries. Any command of the gated
        // member itself would make the total larger, so this proves that nothing else went out.
        EXPECT_EQ(port->sent().size(),
                  static_cast<size_t>(Sent(*port, "SENSE:DVBT:CODE:RATE:MODE?") + Sent(*port, "SYST:ERR?")));
        // However many tries were made, they leave a single entry. It is filed under the mode
        // query and not under the member that was called.
        EXPECT_EQ(ReadPastSaid(driver), std::vector<std::string>{ReadPastLine(
                                            "StatusOfdmCodeRateMode", "SENSE:DVBT:CODE:RATE:MODE?", mode)});
        continue;
      }
      Use(CodeRateMode(mode));
      ExpectRaises([&] { call(driver); }, kBadCodeRateMode, std::string("clsKorBx.") + member,
                   "Code rate mode does not support operation");
      EXPECT_TRUE(port->done());
    }
  }
}

TEST_F(BxTest, GatedMembersInManualModeSendTheirOwnCommands) {
  // The words for setting differ from those the receiver measures: a code rate is written and read
  // here as 5,6 but comes back as 5/6 from the READ queries, and the 2K mode is set as F2K. A
  // reply of AUTO is accepted and gives the unknown member.
  const WordCase cases[] = {
      {"alpha", [](clsKorBx& d) { d.setStatusOfdmAlpha(kor4H); }, nullptr, "SENSE:DVBT:ALPHA H4"},
      {"alpha get", nullptr, [](clsKorBx& d) { return int32_t(d.StatusOfdmAlpha()); }, "SENSE:DVBT:ALPHA?", "H2", kor2H},
      {"rate hp", [](clsKorBx& d) { d.setStatusOfdmCodeRate(korHigh, kor5_6); }, nullptr,
       "SENSE:DVBT:CODE:RATE:HP 5,6"},
      {"rate lp", [](clsKorBx& d) { d.setStatusOfdmCodeRate(korLow, kor1_2); }, nullptr,
       "SENSE:DVBT:CODE:RATE:LP 1,2"},
      {"rate lp get", nullptr, [](clsKorBx& d) { return int32_t(d.StatusOfdmCodeRate(korLow)); },
       "SENSE:DVBT:CODE:RATE:LP?", "5,6", kor5_6},
      {"rate hp get", nullptr, [](clsKorBx& d) { return int32_t(d.StatusOfdmCodeRate(korHigh)); },
       "SENSE:DVBT:CODE:RATE:HP?", "2,3", kor2_3},
      {"fft", [](clsKorBx& d) { d.setStatusOfdmFftMode(kor2k); }, nullptr, "SENSE:DVBT:FFT:MODE F2K"},
      {"fft auto", nullptr, [](clsKorBx& d) { return int32_t(d.StatusOfdmFftMode()); }, "SENSE:DVBT:FFT:MODE?", "AUTO",
       korFftUnknown},
      {"gi", [](clsKorBx& d) { d.setStatusOfdmGuardInterval(kor1_8); }, nullptr, "SENSE:DVBT:GuardInterval GI8"},
      {"gi auto", nullptr, [](clsKorBx& d) { return int32_t(d.StatusOfdmGuardInterval()); },
       "SENSE:DVBT:GuardInterval?", "AUTO", korGiUnknown},
      {"gi 32", nullptr, [](clsKorBx& d) { return int32_t(d.StatusOfdmGuardInterval()); },
       "SENSE:DVBT:GuardInterval?", "GI32", kor1_32},
      {"qam", [](clsKorBx& d) { d.setStatusOfdmOrderOfQam(korQam64); }, nullptr, "SENSE:DVBT:ORDER 64"},
      {"qam get", nullptr, [](clsKorBx& d) { return int32_t(d.StatusOfdmOrderOfQam()); }, "SENSE:DVBT:ORDER?", "16",
       korQam16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.let) {
      // The mode query is part of every exchange here, lets included. The gate asks the receiver
      // on each call, so no earlier answer may stand in for it.
      Use(CodeRateMode("MAN").cmd(c.command));
      c.let(driver);
    } else {
      Use(CodeRateMode("MAN").ask(c.command, c.reply));
      EXPECT_EQ(c.get(driver), c.result);
    }
    EXPECT_TRUE(port->done());
  }
}

TEST_F(BxTest, GateComesBeforeTheArgumentChecks) {
  // The value 7 is wrong in any mode, but outside manual mode the caller must see the gate's error
  // first. Checking the argument earlier would turn kBadCodeRateMode into kInvalid.
  Use(CodeRateMode("TPS"));
  ExpectRaises([&] { driver.setStatusOfdmAlpha(static_cast<KorStatusAlphas>(7)); }, kBadCodeRateMode,
               "clsKorBx.StatusOfdmAlpha", "Code rate mode does not support operation");
  EXPECT_TRUE(port->done());

  // These calls pass the gate and then fail on the argument. The unknown member of an enumeration,
  // such as korFftUnknown, is a result of reading only and can't be set.
  const std::tuple<const char*, std::function<void()>, const char*, const char*> cases[] = {
      {"alpha 7", [&] { driver.setStatusOfdmAlpha(static_cast<KorStatusAlphas>(7)); }, "clsKorBx.StatusOfdmAlpha",
       "StatusOfdmAlpha value out of range"},
      {"priority get", [&] { driver.StatusOfdmCodeRate(static_cast<KorStatusHierarchicalModes>(2)); },
       "clsKorBx.StatusOfdmCodeRate", "udtPriority value out of range"},
      {"priority let", [&] { driver.setStatusOfdmCodeRate(static_cast<KorStatusHierarchicalModes>(2), kor1_2); },
       "clsKorBx.StatusOfdmCodeRate", "udtPriority value out of range"},
      {"rate 5", [&] { driver.setStatusOfdmCodeRate(korLow, static_cast<KorStatusCodeRates>(5)); },
       "clsKorBx.StatusOfdmCodeRate", "StatusOfdmCodeRate value out of range"},
      {"fft -1", [&] { driver.setStatusOfdmFftMode(korFftUnknown); }, "clsKorBx.StatusOfdmFftMode",
       "StatusOfdmFftMode value out of range"},
      // Between the bounds but without a word.
      {"gi 5", [&] { driver.setStatusOfdmGuardInterval(static_cast<KorStatusGuardIntervals>(5)); },
       "clsKorBx.StatusOfdmGuardInterval", "StatusOfdmGuardInterval value out of range"},
      {"gi 64", [&] { driver.setStatusOfdmGuardInterval(static_cast<KorStatusGuardIntervals>(64)); },
       "clsKorBx.StatusOfdmGuardInterval", "StatusOfdmGuardInterval value out of range"},
      {"qam 8", [&] { driver.setStatusOfdmOrderOfQam(static_cast<KorStatusOrderOfQams>(8)); },
       "clsKorBx.StatusOfdmOrderOfQam", "StatusOfdmOrderOfQam value out of range"},
  };
  for (const auto& [what, call, source, text] : cases) {
    SCOPED_TRACE(what);
    // Unlike the ungated settings, a refused value costs one exchange here. The script holds only
    // the mode query, so the member's own command must not follow.
    Use(CodeRateMode("MAN"));
    ExpectRaises(call, kInvalid, source, text);
    EXPECT_TRUE(port->done());
  }
}

TEST_F(BxTest, GateDuringAStopAndAFailedModeQuery) {
  // A stop lets a let through whatever the mode: the mode query, then the command.
  Use(CodeRateMode("TPS").cmd("SENSE:DVBT:ALPHA H1"));
  run.Stop();
  // The same mode refuses this let when no stop is active; here it must return without raising and
  // still send its command.
  driver.setStatusOfdmAlpha(kor1H);
  EXPECT_TRUE(port->done());
  run.Reset();

  Use(Wire().refused("SENSE:DVBT:CODE:RATE:MODE?"));
  // If the mode query itself fails, its error reaches the caller unchanged. The source is
  // therefore StatusOfdmCodeRateMode and not the member that was called.
  ExpectRaises([&] { driver.StatusOfdmFftMode(); }, kQueryFailed, "clsKorBx.StatusOfdmCodeRateMode",
               "Get StatusOfdmCodeRateMode failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());

  // The gate's reply is what a refused get leaves in Prefix.
  Use(Wire().ask("SENSE:DVBT:CODE:RATE:MODE?", "TPS"));
  ExpectRaises([&] { driver.StatusOfdmCodeRate(korLow); }, kBadCodeRateMode, "clsKorBx.StatusOfdmCodeRate",
               "Code rate mode does not support operation");
  EXPECT_EQ(driver.Prefix().ToString(), "");
  // The refused get sent no query of its own, so the last response is still the gate's TPS.
  EXPECT_EQ(driver.ResponseString().ToString(), "TPS");
}

TEST_F(BxTest, OrderOfQamReplyWithoutAWordIsNoneAfterTheTries) {
  // The rule answers the gate with MAN and the order query with 32, a number that is not among the
  // orders of QAM. The error query gets a clean answer, so the retries are due to the reply alone.
  UseRule([](const std::string& cmd) -> std::optional<std::string> {
    if (cmd == "SYST:ERR?") return "0,\"No error\"";
    if (cmd == "SENSE:DVBT:CODE:RATE:MODE?") return "MAN";
    return "32";
  });
  // 0 is no order of QAM: the read goes on, and says what came.
  EXPECT_EQ(driver.StatusOfdmOrderOfQam(), 0);
  // Eleven queries are the first one and ten repeats. The limit is left at its default here, in
  // contrast to the tests that set it to 0.
  EXPECT_EQ(Sent(*port, "SENSE:DVBT:ORDER?"), 11);
  EXPECT_EQ(driver.TakeReadPast().size(), 1u);
}

// ---------------------------------------------------------------- TPS read-back

TEST_F(BxTest, TpsReadBacksMapTheirWordsAndOtherwiseGiveMinusOne) {
  using Get = std::function<int32_t(clsKorBx&)>;
  // The getters return different enumerations. Casting each result to int32_t lets them share one
  // table and one comparison.
  const Get fft = [](clsKorBx& d) { return int32_t(d.MeasureFftModeTps()); };
  const Get gi = [](clsKorBx& d) { return int32_t(d.MeasureGuardIntervalTps()); };
  const Get qamTps = [](clsKorBx& d) { return int32_t(d.MeasureOrderOfQamTps()); };
  const Get qam = [](clsKorBx& d) { return int32_t(d.MeasureOrderOfQam()); };
  const Get alpha = [](clsKorBx& d) { return int32_t(d.MeasureAlphaTps()); };
  const Get crTps = [](clsKorBx& d) { return int32_t(d.MeasureCodeRateTps()); };
  const Get cr = [](clsKorBx& d) { return int32_t(d.MeasureCodeRate()); };
  // Replies that must be understood at the first try. The alpha reply may carry more behind it, as
  // in "1 H (TPS)", whereas the next table refuses extra text such as "8K#junk".
  const std::tuple<const char*, Get, const char*, int32_t> cases[] = {
      {"READ:DVBT:TPS:FFT:MODE?", fft, "8K", kor8k},
      {"READ:DVBT:TPS:FFT:MODE?", fft, "2K", kor2k},
      {"READ:DVBT:TPS:GUARD:INTERVAL?", gi, "1/16", kor1_16},
      {"READ:DVBT:TPS:GUARD:INTERVAL?", gi, "1/32", kor1_32},
      {"READ:DVBT:TPS:ORDER?", qamTps, "64", korQam64},
      {"READ:DVBT:ORDER?", qam, "4", korQam4},
      {"READ:DVBT:TPS:ALPHA?", alpha, "4 H", kor4H},
      {"READ:DVBT:TPS:CODE:RATE?", crTps, "5/6", kor5_6},
      {"READ:DVBT:CODE:RATE?", cr, "5/6", kor5_6},
      {"READ:DVBT:TPS:ALPHA?", alpha, "1 H (TPS)", kor1H},
  };
  for (const auto& [query, get, reply, result] : cases) {
    SCOPED_TRACE(std::string(query) + " " + reply);
    Use(Wire().ask(query, reply));
    EXPECT_EQ(get(driver), result);
    EXPECT_TRUE(port->done());
  }

  // None of the good replies may leave an entry; this also makes sure that the entries counted
  // below come from the bad ones.
  EXPECT_TRUE(driver.TakeReadPast().empty());

  // A word outside the row's words (another case, more after it) could not be read: asked
  // again, the next reply gives the value. At every try it is the row's unknown member, the
  // channel goes on, and the read says the query and what came.
  const Get fftMeasured = [](clsKorBx& d) { return int32_t(d.MeasureFftMode()); };
  // Each row gives a bad reply and the unknown member it ends in, then a good reply and its value.
  // Several bad replies contain a valid word, such as 1/160 with 1/16 or 640 with 64, so matching
  // only the start of the reply would return a wrong value.
  const std::tuple<const char*, Get, const char*, int32_t, const char*, int32_t> outside[] = {
      {"READ:DVBT:TPS:FFT:MODE?", fft, "8k", korFftUnknown, "8K", kor8k},
      {"READ:DVBT:TPS:FFT:MODE?", fft, "8K#junk", korFftUnknown, "2K", kor2k},
      {"READ:DVBT:FFT:MODE?", fftMeasured, "2k", korFftUnknown, "2K", kor2k},
      {"READ:DVBT:TPS:GUARD:INTERVAL?", gi, "1/4;1/8", korGiUnknown, "1/4", kor1_4},
      {"READ:DVBT:TPS:GUARD:INTERVAL?", gi, "1/160", korGiUnknown, "1/16", kor1_16},
      {"READ:DVBT:TPS:ORDER?", qamTps, "640", korQamUnknown, "64", korQam64},
      {"READ:DVBT:ORDER?", qam, "QAM16", korQamUnknown, "16", korQam16},
      {"READ:DVBT:TPS:ALPHA?", alpha, "1 nh", korAlphaUnknown, "1 NH", kor1NH},
      {"READ:DVBT:TPS:CODE:RATE?", crTps, "7/8x", korCrUnknown, "7/8", kor7_8},
      {"READ:DVBT:CODE:RATE?", cr, "1/2/3", korCrUnknown, "2/3", kor2_3},
  };
  for (const auto& [query, get, noise, unknown, good, value] : outside) {
    SCOPED_TRACE(std::string(query) + " " + noise);
    // First the passing disturbance: one bad reply, then a good one. The value is returned after a
    // wait of one second between the two tries, and nothing is recorded.
    Use(Wire().ask(query, noise).ask(query, good));
    EXPECT_EQ(get(driver), value);
    EXPECT_TRUE(port->done());
    EXPECT_EQ(Waited(), 1);
    EXPECT_TRUE(driver.TakeReadPast().empty());

    // Now the lasting disturbance: the same bad reply at each of the eleven tries. The get returns
    // its unknown member instead of raising, so the caller can carry on.
    UseRule(Always(noise));
    EXPECT_EQ(get(driver), unknown);
    EXPECT_EQ(Sent(*port, query), 11);
    // The prefix marks the result as having no value, the same mark that the receiver's own "---"
    // leaves.
    EXPECT_EQ(driver.Prefix().ToString(), "---");
    const auto past = driver.TakeReadPast();
    ASSERT_EQ(past.size(), 1u);
    // The entry is a stored exception, and rethrowing it is the way to look inside. An exception
    // of another type would not be caught here and would fail the test.
    try {
      std::rethrow_exception(past[0]);
    } catch (const VelError& e) {
      // The table doesn't hold the member's name, so it is cut from the source:
      // clsKorBx.MeasureFftModeTps gives "Get MeasureFftModeTps gave its unknown value", followed
      // by the query and the quoted reply.
      EXPECT_EQ(trasso::WhatHappened(e), "Get " + e.Source().substr(std::string("clsKorBx.").size()) +
                                             " gave its unknown value: The reply to " + query +
                                             " could not be read: \"" + noise + "\"");
      // The link did its work and only the content was unreadable, so the entry must not be
      // classed as a communication fault.
      EXPECT_FALSE(trasso::IsCommunicationFault(e));
    }
    // Taking the entries also empties the list; otherwise the next row would start with this one's
    // entry.
    EXPECT_TRUE(driver.TakeReadPast().empty());
  }

  // The receiver's "---" at every try is its word for no value: -1 with "---", nothing said.
  UseRule(Always("---"));
  EXPECT_EQ(driver.MeasureCodeRate(), korCrUnknown);
  EXPECT_EQ(driver.Prefix().ToString(), "---");

  // A stop gives -1, not the first member.
  Use(Wire().ask("READ:DVBT:TPS:FFT:MODE?", "2K").ask("READ:DVBT:FFT:MODE?", "2K"));
  // Both queries are still sent during the stop, and both get a valid 2K. That reply must not be
  // used: the result is the unknown member.
  run.Stop();
  EXPECT_EQ(driver.MeasureFftModeTps(), korFftUnknown);
  EXPECT_EQ(driver.MeasureFftMode(), korFftUnknown);
  EXPECT_TRUE(port->done());
  run.Reset();

  Use(Wire().refused("READ:DVBT:TPS:ALPHA?"));
  // A refused query raises, while an unreadable reply ends in the unknown member. The two must
  // stay apart, because here the receiver has given an error of its own.
  ExpectRaises([&] { driver.MeasureAlphaTps(); }, kQueryFailed, "clsKorBx.MeasureAlphaTps",
               "Get MeasureAlphaTps failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());
}

TEST_F(BxTest, FormatTextsAndCodeRateValues) {
  // The apostrophes around guard intervals and code rates belong to the text; the other texts have
  // none.
  const std::tuple<std::function<std::string(clsKorBx&)>, const char*> texts[] = {
      {[](clsKorBx& d) { return d.FormatFftMode(kor2k); }, "2K"},
      {[](clsKorBx& d) { return d.FormatFftMode(kor8k); }, "8K"},
      {[](clsKorBx& d) { return d.FormatGuardInterval(kor1_4); }, "'1/4'"},
      {[](clsKorBx& d) { return d.FormatGuardInterval(kor1_8); }, "'1/8'"},
      {[](clsKorBx& d) { return d.FormatGuardInterval(kor1_16); }, "'1/16'"},
      {[](clsKorBx& d) { return d.FormatGuardInterval(kor1_32); }, "'1/32'"},
      {[](clsKorBx& d) { return d.FormatOrderOfQam(korQam4); }, "4QAM"},
      {[](clsKorBx& d) { return d.FormatOrderOfQam(korQam16); }, "16QAM"},
      {[](clsKorBx& d) { return d.FormatOrderOfQam(korQam64); }, "64QAM"},
      {[](clsKorBx& d) { return d.FormatAlpha(kor1NH); }, "non-hierarchical"},
      {[](clsKorBx& d) { return d.FormatAlpha(kor1H); }, "alpha = 1"},
      {[](clsKorBx& d) { return d.FormatAlpha(kor2H); }, "alpha = 2"},
      {[](clsKorBx& d) { return d.FormatAlpha(kor4H); }, "alpha = 4"},
      {[](clsKorBx& d) { return d.FormatCodeRate(kor1_2); }, "'1/2'"},
      {[](clsKorBx& d) { return d.FormatCodeRate(kor2_3); }, "'2/3'"},
      {[](clsKorBx& d) { return d.FormatCodeRate(kor3_4); }, "'3/4'"},
      {[](clsKorBx& d) { return d.FormatCodeRate(kor5_6); }, "'5/6'"},
      {[](clsKorBx& d) { return d.FormatCodeRate(kor7_8); }, "'7/8'"},
  };
  // Cleared by hand so that the loop can show that formatting a known code leaves the prefix
  // alone.
  driver.mstrPrefix = "";
  for (const auto& [format, text] : texts) {
    EXPECT_EQ(format(driver), text);
    EXPECT_EQ(driver.Prefix().ToString(), "");
  }
  const std::function<std::string(clsKorBx&)> unknown[] = {
      [](clsKorBx& d) { return d.FormatFftMode(korFftUnknown); },
      [](clsKorBx& d) { return d.FormatGuardInterval(static_cast<KorStatusGuardIntervals>(5)); },
      [](clsKorBx& d) { return d.FormatOrderOfQam(korQamUnknown); },
      [](clsKorBx& d) { return d.FormatAlpha(korAlphaUnknown); },
      [](clsKorBx& d) { return d.FormatCodeRate(static_cast<KorStatusCodeRates>(5)); },
  };
  for (const auto& format : unknown) {
    // Cleared on every pass, because the "---" left by the row before would otherwise satisfy the
    // check without the format setting it.
    driver.mstrPrefix = "";
    EXPECT_EQ(format(driver), "");
    EXPECT_EQ(driver.Prefix().ToString(), "---");
  }
  // A known code afterwards leaves the "---".
  EXPECT_EQ(driver.FormatAlpha(kor2H), "alpha = 2");
  EXPECT_EQ(driver.Prefix().ToString(), "---");

  EXPECT_EQ(driver.ValueCodeRate(kor1_2), 0.5);
  // The expected value is the same division in double, so an exact comparison holds even though
  // two thirds has no exact binary form.
  EXPECT_EQ(driver.ValueCodeRate(kor2_3), 2.0 / 3.0);
  EXPECT_EQ(driver.ValueCodeRate(kor3_4), 0.75);
  EXPECT_EQ(driver.ValueCodeRate(kor5_6), 5.0 / 6.0);
  EXPECT_EQ(driver.ValueCodeRate(kor7_8), 0.875);
  driver.mstrPrefix = "";
  // An unknown rate gives 0 and, unlike FormatCodeRate, leaves the prefix empty. The 0 is the
  // caller's only sign, so it has to be checked before dividing by the result.
  EXPECT_EQ(driver.ValueCodeRate(korCrUnknown), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "");
}

}  // namespace
}  // namespace vel::test
