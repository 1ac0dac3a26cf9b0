// clsKorAx's settings against the scripted port: the QAM demodulator (loop bandwidth,
// BER integration, roll-off, order of QAM, symbol rate, SAW filter, BER reset), the input
// route and attenuator, the tuning frequency with the firmware 4.43 rule, the noise
// generator and the CD gate count.
#include <gtest/gtest.h>

#include "platform/trasso/Trasso.h"
#include "platform/win/Locale.h"
#include "tests/driver/ax_fixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::ax;

// Checks which commands a setting sends, how replies map back to values, and what is refused
// before anything goes out. Tests script the expected traffic with Use, call a let or a get on the
// shared driver and confirm with port->done() that the script was used up; refusals run against an
// empty script or check that nothing was sent. Held options and firmware, set through the fixture,
// change the commands or the treatment of errors. A comma locale, a stop or a changed retry limit
// affects the calls that follow it, so its scope matters when steps are moved.
constexpr int32_t kBadInputPort = vbObjectError + 2018;

// ---------------------------------------------------------------- demodulator

TEST_F(AxTest, DemodulatorLetsSendTheirCommands) {
  struct Case {
    const char* what;
    std::function<void(AxState&)> let;
    Wire wire;
  };
  // Some settings take two commands whose order is fixed: an integration count first selects the
  // internal source, and an order of QAM first selects the manual mode. The external source and
  // the automatic mode need one command. The cast 5 shows that a count is passed on as its number
  // and not checked against a list of names.
  const Case cases[] = {
      {"loop", [](AxState& d) { d.setSpecFuncLoopBandwidth(korLbsMed); }, Wire().cmd("SENSE:QAM:LOOP:BWIDTH MED")},
      {"ber ext", [](AxState& d) { d.setSpecFuncMinBerIntegration(korBerEXT); }, Wire().cmd("SENSE:QAM:BERATE EXT")},
      {"ber 100", [](AxState& d) { d.setSpecFuncMinBerIntegration(korBer100); },
       Wire().cmd("SENSE:QAM:BERATE INT").cmd("SENSE:QAM:BERATE:INTEGRATION 100")},
      {"ber 5", [](AxState& d) { d.setSpecFuncMinBerIntegration(static_cast<KorSpecFuncMinBerIntegrations>(5)); },
       Wire().cmd("SENSE:QAM:BERATE INT").cmd("SENSE:QAM:BERATE:INTEGRATION 5")},
      {"rolloff", [](AxState& d) { d.setSpecFuncRolloffFactor(korRof0_30); }, Wire().cmd("SENSE:QAM:ROLLOFF R030")},
      {"qam auto", [](AxState& d) { d.setStatusOrderOfQam(korQamAuto); }, Wire().cmd("SENSE:QAM:ORDER:MODE AUTO")},
      {"qam 64", [](AxState& d) { d.setStatusOrderOfQam(korQam64); },
       Wire().cmd("SENSE:QAM:ORDER:MODE MANUAL").cmd("SENSE:QAM:ORDER 64")},
      {"saw off", [](AxState& d) { d.setStatusSawFilterBW(korSawOFF); }, Wire().cmd("SENSE:QAM:FILTER:SAW OFF")},
      {"saw 2", [](AxState& d) { d.setStatusSawFilterBW(korSaw2MHz); }, Wire().cmd("SENSE:QAM:FILTER:SAW MHZ2")},
      {"saw 8", [](AxState& d) { d.setStatusSawFilterBW(korSaw8MHz); }, Wire().cmd("SENSE:QAM:FILTER:SAW MHZ8")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Use(c.wire);
    c.let(driver);
    // These lets return without a pause, unlike the symbol rate and the input port, which wait 1.
    EXPECT_EQ(Waited(), 0);
    EXPECT_TRUE(port->done());
  }
}

TEST_F(AxTest, DemodulatorGetsMapTheirReplies) {
  struct Case {
    const char* what;
    std::function<int32_t(AxState&)> get;
    Wire wire;
    int32_t expected;
  };
  // Replies are not always the words that the lets send. The manual mode is sent as MANUAL and
  // read as MAN, MHZ4 and MHZ6 both mean korSaw6MHz, and 0 means the same as OFF. A number is
  // asked for only when the first reply is INT or MAN.
  const Case cases[] = {
      {"loop", [](AxState& d) { return d.SpecFuncLoopBandwidth(); }, Wire().ask("SENSE:QAM:LOOP:BWIDTH?", "HI"),
       korLbsHi},
      {"ber ext", [](AxState& d) { return d.SpecFuncMinBerIntegration(); }, Wire().ask("SENSE:QAM:BERATE?", "EXT"),
       korBerEXT},
      {"ber 1000", [](AxState& d) { return d.SpecFuncMinBerIntegration(); },
       Wire().ask("SENSE:QAM:BERATE?", "INT").ask("SENSE:QAM:BERATE:INTEGRATION?", "1000"), korBer1000},
      {"rolloff", [](AxState& d) { return d.SpecFuncRolloffFactor(); }, Wire().ask("SENSE:QAM:ROLLOFF?", "R013"),
       korRof0_13},
      {"qam auto", [](AxState& d) { return d.StatusOrderOfQam(); }, Wire().ask("SENSE:QAM:ORDER:MODE?", "AUTO"),
       korQamAuto},
      {"qam 256", [](AxState& d) { return d.StatusOrderOfQam(); },
       Wire().ask("SENSE:QAM:ORDER:MODE?", "MAN").ask("SENSE:QAM:ORDER?", "256"), korQam256},
      {"saw MHZ4", [](AxState& d) { return d.StatusSawFilterBW(); }, Wire().ask("SENSE:QAM:FILTER:SAW?", "MHZ4"),
       korSaw6MHz},
      {"saw MHZ6", [](AxState& d) { return d.StatusSawFilterBW(); }, Wire().ask("SENSE:QAM:FILTER:SAW?", "MHZ6"),
       korSaw6MHz},
      {"saw 0", [](AxState& d) { return d.StatusSawFilterBW(); }, Wire().ask("SENSE:QAM:FILTER:SAW?", "0"),
       korSawOFF},
      {"saw OFF", [](AxState& d) { return d.StatusSawFilterBW(); }, Wire().ask("SENSE:QAM:FILTER:SAW?", "OFF"),
       korSawOFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Use(c.wire);
    EXPECT_EQ(c.get(driver), c.expected);
    EXPECT_EQ(driver.Prefix().ToString(), "");
    EXPECT_TRUE(port->done());
  }

  // A stop after the first query of a two-query get ends it there with the zero value.
  Use(Wire().ask("SENSE:QAM:ORDER:MODE?", "MAN"));
  run.Stop();
  // The result equals a real setting, the automatic mode, although the receiver said MAN. A caller
  // has to look at the prefix to know that the value was not read.
  EXPECT_EQ(driver.StatusOrderOfQam(), korQamAuto);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  run.Reset();
  EXPECT_TRUE(port->done());
}

TEST_F(AxTest, SymbolRateInKilosymbolsWithAPointAndTwoBlanks) {
  // The rate is given in symbols per second and sent in thousands: 6875500 / 1000 is 6875.5. Whole
  // results carry no decimal point, and both ends of the range, 100000 and 7000000, are accepted.
  const std::pair<double, const char*> cases[] = {
      {100000, "SENSE:QAM:SYMBOLRATE:VALUE  100"},
      {6900000, "SENSE:QAM:SYMBOLRATE:VALUE  6900"},
      {7000000, "SENSE:QAM:SYMBOLRATE:VALUE  7000"},
      {6875500, "SENSE:QAM:SYMBOLRATE:VALUE  6875.5"},
  };
  // A decimal comma in the locale would turn 6875.5 into 6875,5 if the number were formatted with
  // it; the command must keep the point.
  ScopedLocaleDecimal comma(",");
  for (const auto& [rate, command] : cases) {
    SCOPED_TRACE(command);
    Use(Wire().cmd(command));
    driver.setStatusSymbolRate(rate);
    EXPECT_EQ(Waited(), 1);
    EXPECT_TRUE(port->done());
  }
  // Just outside either end is refused. NaN needs its own case because each comparison with it is
  // false, so a check for too low or too high alone would let it through.
  for (const double refused : {99999.0, 7000001.0, kNaN}) {
    Use(FakePort::Script{});
    ExpectRaises([&] { driver.setStatusSymbolRate(refused); }, kInvalid, "clsKorAx.StatusSymbolRate",
                 "Specified symbol rate is outside the range 0.1 Msymb/s to 7 Msymb/s");
    EXPECT_TRUE(port->sent().empty());
  }
  Use(Wire().ask("SENSE:QAM:SYMBOLRATE:VALUE?", "7000"));
  // The get undoes the scaling, so a value read back can be handed to the let: 7000 becomes
  // 7000000.
  EXPECT_EQ(driver.StatusSymbolRate(), 7000000);
}

TEST_F(AxTest, SawFilterRefusalsAndTheSwallowedDeviceError) {
  Use(FakePort::Script{});
  // 3 names no filter. The check comes before any traffic, and the message shows the number that
  // was passed.
  ExpectRaises([&] { driver.setStatusSawFilterBW(static_cast<KorStatusSawFilterBWs>(3)); }, kInvalid,
               "clsKorAx.StatusSawFilterBW", "Invalid property value (Filter Bandwidth = 3)");
  EXPECT_TRUE(port->sent().empty());

  // A filter the receiver has not got (0x800407DB) is no error: the caller reads it back.
  Use(FakePort::Script{kErrOk, FakePort::Raise("SENSE:QAM:FILTER:SAW MHZ2",
                                               FakePort::Error(trasso::kErrDeviceError, "Device error"))});
  // The let returns normally although the filter was not set, and no error query follows. Success
  // here does not prove that the filter is active.
  driver.setStatusSawFilterBW(korSaw2MHz);
  EXPECT_TRUE(port->done());
  // 0x800407DA is.
  Use(FakePort::Script{kErrOk,
                       FakePort::Raise("SENSE:QAM:FILTER:SAW MHZ2", FakePort::Error(trasso::kErrIoError, "I/O")),
                       {"SYST:ERR?", kReceiverError}});
  // Here the driver goes on to read the receiver's error and adds it to the message. Widening the
  // exception above to this number would hide a failed transfer.
  ExpectRaises([&] { driver.setStatusSawFilterBW(korSaw2MHz); }, kCommandFailed, "clsKorAx.StatusSawFilterBW",
               "Let StatusSawFilterBW failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());

  // A lasting reply that is none of the words, after the tries.
  UseRule(Always("MHZ9"));
  // The message quotes the last reply, so an unknown word from the receiver can be seen by the
  // caller.
  ExpectRaises([&] { driver.StatusSawFilterBW(); }, kQueryFailed, "clsKorAx.StatusSawFilterBW",
               "Device reported an invalid filter bandwidth ( MHZ9 )");
  // The first try and ten repeats, as the retry limit is 10.
  EXPECT_EQ(Sent(*port, "SENSE:QAM:FILTER:SAW?"), 11);
  UseRule(Always("\"R0X\""));
  // The reply is quoted as it came, its own quotation marks included.
  ExpectRaises([&] { driver.SpecFuncRolloffFactor(); }, kQueryFailed, "clsKorAx.SpecFuncRolloffFactor",
               "Device reported an invalid rolloff factor ( \"R0X\" )");
}

TEST_F(AxTest, DemodulatorFailuresAndTheBerReset) {
  // The manual mode refused: the order itself is not sent.
  Use(FakePort::Script{kErrOk,
                       FakePort::Raise("SENSE:QAM:ORDER:MODE MANUAL",
                                       FakePort::Error(trasso::kErrTimeout, "No reply within 5 s")),
                       {"SYST:ERR?", kReceiverError}});
  // With the limit at 0 the single scripted timeout is final; with repeats left, the command could
  // be sent again, which the script does not provide for.
  driver.mintRetryLimit = 0;
  ExpectRaises([&] { driver.setStatusOrderOfQam(korQam64); }, kCommandFailed, "clsKorAx.StatusOrderOfQam",
               "Let StatusOrderOfQam failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());
  // Restored by hand, because the readings below rely on repeats for a reply that stays
  // unreadable.
  driver.mintRetryLimit = 10;

  // The integration of an internal source that is no number.
  Use(Wire().ask("SENSE:QAM:BERATE?", "INT").unread("SENSE:QAM:BERATE:INTEGRATION?", "100x"));
  // The whole reply has to be a number: 100x is not cut down to 100.
  ExpectRaises([&] { driver.SpecFuncMinBerIntegration(); }, kQueryFailed, "clsKorAx.SpecFuncMinBerIntegration",
               "Get SpecFuncMinBerIntegration failed");

  // The reset follows the BER source; a failed read is the method's plain failure.
  Use(Wire().ask("SENSE:QAM:BERATE?", "EXT").cmd("SENS:QAM:BER EXT"));
  // The reset has no source of its own: it first reads the BER source and then sends the command
  // with the same word, EXT or INT.
  driver.MeasureResetBer();
  EXPECT_TRUE(port->done());
  // An internal source costs a second query, since the read also fetches the integration count,
  // though the reset sends only INT.
  Use(Wire().ask("SENSE:QAM:BERATE?", "INT").ask("SENSE:QAM:BERATE:INTEGRATION?", "100").cmd("SENS:QAM:BER INT"));
  driver.MeasureResetBer();
  EXPECT_TRUE(port->done());
  Use(Wire().refused("SENSE:QAM:BERATE?"));
  // The receiver's error text from the failed read is not passed on, and no reset is sent, because
  // the source is unknown.
  ExpectRaises([&] { driver.MeasureResetBer(); }, kCommandFailed, "clsKorAx.MeasureResetBer",
               "MeasureResetBer failed");
  EXPECT_TRUE(port->done());
  // Cut short by a stop, the read says external.
  Use(Wire().ask("SENSE:QAM:BERATE?", "INT").cmd("SENS:QAM:BER EXT"));
  run.Stop();
  // The stop ends the read after its first reply but does not hold back the command. The receiver
  // said INT and yet gets EXT, so a reset during a stop can name the wrong source.
  driver.MeasureResetBer();
  run.Reset();
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- input and attenuator

TEST_F(AxTest, InputPortWithAndWithoutTheSwitchableImpedance) {
  struct Case {
    KorInputPorts value;
    const char* options;
    Wire wire;
  };
  // The impedance command follows only if KOR-P8 is among the options and the value names an
  // impedance. korReceiver75ohm with KOR-P3 alone sends just the route, and so does korReceiver
  // with KOR-P8. The list may hold other options beside it.
  const Case cases[] = {
      {korReceiver75ohm, "KOR-P8,KOR-P3", Wire().cmd("ROUT:ISEL RF").cmd("INP:ATT:IMP O75")},
      {korReceiver50ohm, "KOR-P8", Wire().cmd("ROUT:ISEL RF").cmd("INP:ATT:IMP O50")},
      {korReceiver75ohm, "KOR-P3", Wire().cmd("ROUT:ISEL RF")},
      {korReceiver50ohm, "", Wire().cmd("ROUT:ISEL RF")},
      {korReceiver, "KOR-P8", Wire().cmd("ROUT:ISEL RF")},
      {korDemod, "KOR-P8", Wire().cmd("ROUT:ISEL DEM")},
      {korIF, "KOR-P8", Wire().cmd("ROUT:ISEL IF")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " " + c.options);
    WithOptions(c.options);
    Use(c.wire);
    driver.setInputPort(c.value);
    // The route change waits once, even where two commands are sent.
    EXPECT_EQ(Waited(), 1);
    EXPECT_TRUE(port->done());
  }
  Use(FakePort::Script{});
  // 3 lies outside the known ports and is refused before the route is touched.
  ExpectRaises([&] { driver.setInputPort(static_cast<KorInputPorts>(3)); }, kInvalid, "clsKorAx.InputPort",
               "Invalid Property Value (InputPort = 3)");
  EXPECT_TRUE(port->sent().empty());

  // The get asks for the impedance only with the option.
  WithOptions("KOR-P8");
  Use(Wire().ask("ROUTE:ISELECT?", "RF").ask("INPUT:ATTENUATION:IMP?", "O75"));
  // With the option, RF and O75 together make korReceiver75ohm; without it, below, the same RF
  // gives the general korReceiver. A value set with an impedance therefore does not read back
  // unchanged on a receiver without the option.
  EXPECT_EQ(driver.InputPort(), korReceiver75ohm);
  WithOptions("KOR-P3");
  Use(Wire().ask("ROUTE:ISELECT?", "RF"));
  EXPECT_EQ(driver.InputPort(), korReceiver);
  EXPECT_TRUE(port->done());
}

TEST_F(AxTest, ReceiverAttenuatorOnlyOnAReceiverRoute) {
  // No options are held, so reading the route takes one query; with KOR-P8 an impedance query
  // would follow RF.
  WithOptions("");
  Use(Wire().ask("ROUTE:ISELECT?", "IF"));
  // The route is asked for before the attenuator is changed. IF is no receiver route, so no
  // attenuator command goes out.
  ExpectRaises([&] { driver.setInputAttenuation_Receiver(korAttenAuto); }, kBadInputPort,
               "clsKorAx.InputAttenuation_Receiver", "Wrong input port selected");
  EXPECT_TRUE(port->done());
  Use(Wire().ask("ROUTE:ISELECT?", "RF").cmd("INPUT:ATTENUATION:AUTO ON"));
  driver.setInputAttenuation_Receiver(korAttenAuto);
  EXPECT_TRUE(port->done());
  // A fixed attenuation takes two commands: the automatic is switched off before the value is
  // sent. korAttenAuto above needs only the first, with ON.
  Use(Wire().ask("ROUTE:ISELECT?", "RF").cmd("INPUT:ATTENUATION:AUTO OFF").cmd("INPUT:ATTENUATION 20"));
  driver.setInputAttenuation_Receiver(korAtten20);
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- tuning

TEST_F(AxTest, RfBoundsAndItsNumberWithAPointWhateverTheLocale) {
  ScopedLocaleDecimal comma(",");
  // The upper limit lets a fraction through: 1000000000.9 is accepted, while the next whole hertz,
  // 1000000001, is refused below. The lower limit, 3000000, is itself accepted.
  const std::pair<double, const char*> accepted[] = {
      {3000000, "SENSE:FREQUENCY:CENTER  3000000"},
      {1000000000.9, "SENSE:FREQUENCY:CENTER  1000000000.9"},
      {474000000.5, "SENSE:FREQUENCY:CENTER  474000000.5"},
  };
  for (const auto& [hz, command] : accepted) {
    SCOPED_TRACE(command);
    Use(Wire().cmd(command));
    driver.setRF(hz);
    EXPECT_TRUE(port->done());
  }
  // The message follows the locale and shows 2999999,9, while the commands above keep the point.
  // Texts meant for the user and for the receiver must not share one format.
  const std::pair<double, const char*> refused[] = {
      {2999999.9, "Invalid property value (RF = 2999999,9 Hz)"},
      {1000000001, "Invalid property value (RF = 1000000001 Hz)"},
  };
  for (const auto& [hz, text] : refused) {
    Use(FakePort::Script{});
    ExpectRaises([&] { driver.setRF(hz); }, kInvalid, "clsKorAx.RF", text);
    EXPECT_TRUE(port->sent().empty());
  }
  Use(FakePort::Script{});
  // NaN must not pass the range check by failing both comparisons.
  EXPECT_THROW(driver.setRF(kNaN), VelError);
  EXPECT_TRUE(port->sent().empty());
}

// Firmware 4.43 reports an error for a frequency it took: the error is read and dropped.
TEST_F(AxTest, RfErrorsAfterTheFrequencyAndTheFirmware443Rule) {
  struct Case {
    const char* firmware;
    int32_t error;
    bool fails;
  };
  // Both the version and the error have to match. With 4.43 a reply that is too long or a timeout
  // is dropped; the same too long reply with 4.44 raises, and so do an I/O error or a device error
  // with 4.43.
  const Case cases[] = {
      {"4.43", trasso::kErrReplyTooLong, false}, {"4.43", trasso::kErrTimeout, false},
      {"4.44", trasso::kErrReplyTooLong, true},  {"4.43", trasso::kErrIoError, true},
      {"4.43", trasso::kErrDeviceError, true},
  };
  const std::string command = "SENSE:FREQUENCY:CENTER  474000000";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.firmware) + " " + std::to_string(c.error - vbObjectError));
    WithFirmware(c.firmware);
    driver.mintRetryLimit = 0;
    // The script holds the error query in each case, also where the let succeeds: the receiver's
    // error has to be fetched even when it is then ignored.
    Use(FakePort::Script{kErrOk, FakePort::Raise(command, FakePort::Error(c.error, "failed")),
                         {"SYST:ERR?", kReceiverError}});
    driver.mintRetryLimit = 0;
    if (c.fails) {
      ExpectRaises([&] { driver.setRF(474000000); }, kCommandFailed, "clsKorAx.RF",
                   "Let RF failed.  Error : " + kReceiverError);
    } else {
      driver.setRF(474000000);
    }
    EXPECT_TRUE(port->done());
  }
  // Another failure: the plain text; 40006 passes.
  Use(FakePort::Script{kErrOk, FakePort::Raise(command, FakePort::Error(vbObjectError + 2009, "garbled"))});
  // This number is not one of the transfer errors in the table, so no error query follows and the
  // message has no receiver text.
  ExpectRaises([&] { driver.setRF(474000000); }, kCommandFailed, "clsKorAx.RF", "Let RF failed");
  Use(FakePort::Script{kErrOk, FakePort::Raise(command, FakePort::Dropped())});
  try {
    driver.setRF(474000000);
    ADD_FAILURE() << "no error";
  } catch (const VelError& e) {
    // A dropped connection keeps its own number instead of becoming kCommandFailed, so the caller
    // can see that the port is no longer open.
    EXPECT_EQ(e.Number(), trasso::kErrNotOpen);
  }
}

// ---------------------------------------------------------------- noise generator, CD gate

TEST_F(AxTest, NoiseGeneratorAndGateCount) {
  // Both ends of the range, 12 and 62, are accepted and sent after two blanks.
  Use(Wire().cmd("SENS:QAM:NOISE  12").cmd("SENS:QAM:NOISE  62").cmd("SENS:QAM:NOISE:MODE ON"));
  driver.setMeasureCdAddNoiseCn(12);
  driver.setMeasureCdAddNoiseCn(62);
  driver.setMeasureCdAddNoise(korOn);
  EXPECT_TRUE(port->done());
  // The nearest hundredth outside either end is refused. The expected text is built with the
  // driver's own number formatting, so it does not depend on a fixed decimal sign.
  for (const double refused : {11.99, 62.01}) {
    ExpectRaises([&] { driver.setMeasureCdAddNoiseCn(refused); }, kInvalid, "clsKorAx.MeasureCdAddNoiseCn",
                 "Invalid property value (MeasureCdAddNoiseCn = " + driver::GeneralNumberText(refused) + ")");
  }
  // The handler names the member with a blank after it.
  Use(FakePort::Script{kErrOk, FakePort::Raise("SENS:QAM:NOISE  20", FakePort::Error(vbObjectError + 2009, "x"))});
  // This let raises kQueryFailed where the other lets here raise kCommandFailed. The extra blank
  // appears in the source and doubles the one before "failed"; callers that compare the text
  // depend on it.
  ExpectRaises([&] { driver.setMeasureCdAddNoiseCn(20); }, kQueryFailed, "clsKorAx.MeasureCdAddNoiseCn ",
               "Let MeasureCdAddNoiseCn  failed");
  Use(Wire().ask("SENS:QAM:NOISE:MODE?", "1").ask("SENS:QAM:NOISE?", "30.5"));
  EXPECT_EQ(driver.MeasureCdAddNoise(), korOn);
  EXPECT_EQ(driver.MeasureCdAddNoiseCn(), 30.5);
  EXPECT_TRUE(port->done());

  // The top of the range is 99999: it is accepted here, and 100000 is refused below together with
  // 0.
  Use(Wire().cmd("SENS:QAM:CD:INT:COUN  100").cmd("SENS:QAM:CD:INT:COUN  99999"));
  driver.setMeasureCdGateCount(100);
  driver.setMeasureCdGateCount(99999);
  EXPECT_TRUE(port->done());
  for (const int32_t refused : {0, 100000})
    ExpectRaises([&] { driver.setMeasureCdGateCount(refused); }, kInvalid, "clsKorAx.MeasureCdGateCount",
                 "Invalid property value (MeasureCdGateCount = " + std::to_string(refused) + ")");

  // A fraction is rounded to a whole count, and a half goes to the even neighbour: 12.5 gives 12
  // and 13.5 gives 14. Rounding halves up would give 13 for the first.
  const std::pair<const char*, int32_t> counts[] = {{"1000", 1000}, {"12.5", 12}, {"13.5", 14}};
  for (const auto& [reply, count] : counts) {
    Use(Wire().ask("SENS:QAM:CD:INT:COUN?", reply));
    EXPECT_EQ(driver.MeasureCdGateCount(), count) << reply;
  }
  UseRule(Always("---"));
  // A lasting "---" is no failure here but a 0, a count that the let would refuse; the prefix
  // marks it as not read.
  EXPECT_EQ(driver.MeasureCdGateCount(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  Use(Wire().ask("SENS:QAM:CD:INT:COUN?", "1000"));
  // The good reply 1000 is dropped because of the stop, and the result looks the same as for the
  // lasting "---" above.
  run.Stop();
  EXPECT_EQ(driver.MeasureCdGateCount(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  run.Reset();
}

}  // namespace
}  // namespace vel::test
