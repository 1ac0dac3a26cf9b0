// clsKorBx spectrum, frequency responses and impulse response against the scripted port.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "tests/driver/bx_fixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::bx;

// Walks the shoulder measurement through one script in call order. Each span setter asks for the
// opposite end before it writes its own, so the queries alternate with the writes. Replies and
// writes are in units of 10 kHz: -4480000 goes out as -448.
TEST_F(BxTest, ShoulderSequenceOfTheMeasurementProcess) {
  Use(Wire()
          .cmd("SENS:DVBT:MEAS SP_3")
          .ask("SENS:DVBT:SPEC:FREQ:STOP?", "448")
          .cmd("SENS:DVBT:SPEC:FREQ:STAR -448")
          .ask("SENS:DVBT:SPEC:FREQ:STAR?", "-448")
          .cmd("SENS:DVBT:SPEC:FREQ:STOP  448")
          .cmd("SENS:DVBT:SPEC:AVG OFF")
          .cmd("SENS:DVBT:SPEC:AVG ON")
          .cmd("SENS:DVBT:SPEC:AVG:COUN 50")
          .ask("READ:DVBT:SPEC:AVG:COUN?", "20")
          .ask("READ:DVBT:SPEC:AVG:COUN?", "50")
          .ask("READ:DVBT:SPECTRUM:SHO:LOW?", "-52.3"));
  driver.setMeasureMode(korSP_3);
  // Drops any waiting left over from the mode change, so that the zero expected below speaks for
  // the spectrum calls alone.
  clock->ResetWaited();
  driver.setMeasureFdSpectrumStartFreq(-4480000);
  driver.setMeasureFdSpectrumStopFreq(4480000);
  // A count of 0 sends only AVG OFF; a count of 50 sends AVG ON first and the number after it.
  driver.setMeasureFdSpectrumAverageCount(0);
  driver.setMeasureFdSpectrumAverageCount(50);
  // This getter uses the READ query, not the SENS one that holds the configured count, and asks
  // again on each call: 20 first, then 50.
  EXPECT_EQ(driver.MeasureFdSpectrumAverage(), 20);
  EXPECT_EQ(driver.MeasureFdSpectrumAverage(), 50);
  EXPECT_EQ(driver.MeasureFdSpectrumShoulderLower(), -52.3);
  EXPECT_EQ(driver.Prefix().ToString(), "");
  EXPECT_EQ(Waited(), 0);
  EXPECT_TRUE(port->done());
}

TEST_F(BxTest, SpanEndsInTenKilohertzUnitsWithTheirChecks) {
  // The value is divided by 10000 and kept to two decimals: 1234567 gives 123.4567, sent as
  // 123.46. A positive number has a blank in the place of its sign, hence the two spaces, and a
  // fraction below one has no leading zero.
  const std::tuple<double, const char*> texts[] = {
      {-4480000, "SENS:DVBT:SPEC:FREQ:STAR -448"},
      {1234567, "SENS:DVBT:SPEC:FREQ:STAR  123.46"},
      {-5000, "SENS:DVBT:SPEC:FREQ:STAR -.5"},
      {2660000, "SENS:DVBT:SPEC:FREQ:STAR  266"},
  };
  for (const auto& [value, command] : texts) {
    SCOPED_TRACE(command);
    Use(Wire().ask("SENS:DVBT:SPEC:FREQ:STOP?", "400").cmd(command));
    InMode(korSP_2);
    driver.setMeasureFdSpectrumStartFreq(value);
    EXPECT_TRUE(port->done());
  }
  // Besides the outer ends of -4480000 and 4480000, the two ends must lie at least 1340000 apart.
  // With the stop at 400, a start of 2660000 passes above and 2660000.5 is refused here; with the
  // start at -448, a stop of -3140001 is 1 short.
  const std::tuple<bool, double, const char*> refused[] = {
      {true, -4480000.5, "-448"}, {true, 2660000.5, "400"}, {false, 4480001, "-448"}, {false, -3140001, "-448"}};
  for (const auto& [start, value, other] : refused) {
    SCOPED_TRACE(value);
    // Only the query for the other end is scripted: the refusal needs that reply and comes before
    // anything is written.
    Use(Wire().ask(start ? "SENS:DVBT:SPEC:FREQ:STOP?" : "SENS:DVBT:SPEC:FREQ:STAR?", other));
    InMode(korSP_1);
    const std::string name = start ? "MeasureFdSpectrumStartFreq" : "MeasureFdSpectrumStopFreq";
    ExpectRaises([&] { start ? driver.setMeasureFdSpectrumStartFreq(value) : driver.setMeasureFdSpectrumStopFreq(value); },
                 kInvalid, "clsKorBx." + name, name + " value out of range");
    EXPECT_TRUE(port->done());
  }
  // During a stop the check is skipped.
  Use(Wire().ask("SENS:DVBT:SPEC:FREQ:STOP?", "400").cmd("SENS:DVBT:SPEC:FREQ:STAR  900"));
  InMode(korSP_1);
  // The other end is still asked for during the stop, but 9000000 then goes out as 900 although
  // the stop end is at 400.
  run.Stop();
  driver.setMeasureFdSpectrumStartFreq(9000000);
  EXPECT_TRUE(port->done());
  run.Reset();

  // A reply that begins with no number is asked for again.
  Use(Wire().ask("SENS:DVBT:SPEC:FREQ:STAR?", "-448").ask("SENS:DVBT:SPEC:FREQ:STOP?", "abc")
          .ask("SENS:DVBT:SPEC:FREQ:STOP?", "266"));
  InMode(korSP_1);
  EXPECT_EQ(driver.MeasureFdSpectrumStartFreq(), -4480000);
  EXPECT_EQ(driver.MeasureFdSpectrumStopFreq(), 2660000);
  EXPECT_TRUE(port->done());
}

TEST_F(BxTest, SpectrumDetectorAndAveraging) {
  Use(Wire().cmd("SENS:DVBT:SPEC:DET RMS").ask("SENS:DVBT:SPEC:DET?", "MAX").ask("SENS:DVBT:SPEC:DET?", "MAXIMUM"));
  InMode(korSP_2);
  driver.setMeasureFdSpectrumDetector(korRMS);
  EXPECT_EQ(driver.MeasureFdSpectrumDetector(), korMAX);
  // A word with more after it is no word: at the last try it reads as MIN, the first member,
  // and the read says what came.
  driver.mintRetryLimit = 0;
  // With the limit at 0 there is no second try to put the reply right, so the single MAXIMUM in
  // the script decides the result.
  EXPECT_EQ(driver.MeasureFdSpectrumDetector(), korMIN);
  EXPECT_EQ(ReadPastSaid(driver), std::vector<std::string>{ReadPastLine("MeasureFdSpectrumDetector",
                                                                         "SENS:DVBT:SPEC:DET?", "MAXIMUM")});
  EXPECT_TRUE(port->done());

  Use(FakePort::Script{});
  InMode(korSP_2);
  // Unlike the span check, the range checks of the detector and the average count hold during a
  // stop too. The empty script expects them to refuse before any traffic.
  run.Stop();
  for (int value : {3, -1})
    ExpectRaises([&] { driver.setMeasureFdSpectrumDetector(static_cast<KorFdSpectrumDetectors>(value)); }, kInvalid,
                 "clsKorBx.MeasureFdSpectrumDetector", "MeasureFdSpectrumDetector value out of range");
  for (int value : {1000, -1})
    ExpectRaises([&] { driver.setMeasureFdSpectrumAverageCount(static_cast<int16_t>(value)); }, kInvalid,
                 "clsKorBx.MeasureFdSpectrumAverageCount", "MeasureFdSpectrumAverageCount value out of range");
  run.Reset();
  EXPECT_TRUE(port->done());

  // The count getter asks for the on/off state first. OFF gives 0 with no further query; ON leads
  // to the query for the number.
  Use(Wire()
          .ask("SENS:DVBT:SPEC:AVG?", "OFF")
          .ask("SENS:DVBT:SPEC:AVG?", "ON")
          .ask("SENS:DVBT:SPEC:AVG:COUN?", "50")
          .ask("READ:DVBT:SPEC:AVG:COUN?", "12.5")
          .unread("READ:DVBT:SPEC:AVG:COUN?", "40000"));
  InMode(korSP_3);
  EXPECT_EQ(driver.MeasureFdSpectrumAverageCount(), 0);
  EXPECT_EQ(driver.MeasureFdSpectrumAverageCount(), 50);
  EXPECT_EQ(driver.MeasureFdSpectrumAverage(), 12);
  // 40000 is above 32767, the most a signed 16-bit integer holds, so the call ends in an error and
  // returns no cut-down number. The 12.5 before it came back as 12.
  ExpectRaises([&] { driver.MeasureFdSpectrumAverage(); }, kQueryFailed, "clsKorBx.MeasureFdSpectrumAverage",
               "Get MeasureFdSpectrumAverage failed");
  EXPECT_TRUE(port->done());
}

TEST_F(BxTest, SpectrumGuardInEveryOtherMode) {
  // Each name is the error source expected from its call; the setter and the getter of a property
  // report the same one.
  const std::pair<const char*, std::function<void(clsKorBx&)>> members[] = {
      {"MeasureFdSpectrumStartFreq", [](clsKorBx& d) { d.setMeasureFdSpectrumStartFreq(0); }},
      {"MeasureFdSpectrumStopFreq", [](clsKorBx& d) { d.MeasureFdSpectrumStopFreq(); }},
      {"MeasureFdSpectrumDetector", [](clsKorBx& d) { d.setMeasureFdSpectrumDetector(korMAX); }},
      {"MeasureFdSpectrumAverageCount", [](clsKorBx& d) { d.setMeasureFdSpectrumAverageCount(50); }},
      {"MeasureFdSpectrumAverageCount", [](clsKorBx& d) { d.MeasureFdSpectrumAverageCount(); }},
      {"MeasureFdSpectrumAverage", [](clsKorBx& d) { d.MeasureFdSpectrumAverage(); }},
      {"MeasureFdSpectrumShoulderUpper", [](clsKorBx& d) { d.MeasureFdSpectrumShoulderUpper(); }},
      {"MeasureFdAmplitudeResponse", [](clsKorBx& d) { d.MeasureFdAmplitudeResponse(); }},
      {"MeasureFdPhaseResponse", [](clsKorBx& d) { d.MeasureFdPhaseResponse(); }},
      {"MeasureTdImpulseResponse", [](clsKorBx& d) { d.MeasureTdImpulseResponse(); }},
  };
  for (KorMeasureModes mode : {korNORM, korCCDF, korUndefined, korAGD}) {
    for (const auto& [member, call] : members) {
      SCOPED_TRACE(std::string(member) + " " + std::to_string(mode));
      // The amplitude response is left out for korAGD, while the phase response is still expected
      // to be refused in that mode.
      if (mode == korAGD && std::string(member) == "MeasureFdAmplitudeResponse") continue;
      Use(FakePort::Script{});
      InMode(mode);
      ExpectRaises([&] { call(driver); }, kBadMeasureMode, std::string("clsKorBx.") + member,
                   "Wrong measurement mode selected");
      EXPECT_TRUE(port->done());
    }
  }
}

TEST_F(BxTest, FrequencyResponsesTakeTheirHalfOfThePair) {
  // Both getters send the same query, each for itself. Amplitude takes the first field and phase
  // the second; a third field, the 9 here, is ignored.
  Use(Wire().ask("READ:DVBT:AMPL_PHAS_GD:VALUE?", "0.5,1.75,9").ask("READ:DVBT:AMPL_PHAS_GD:VALUE?", "0.5,1.75"));
  InMode(korAPH);
  EXPECT_EQ(driver.MeasureFdAmplitudeResponse(), 0.5);
  EXPECT_EQ(driver.MeasureFdPhaseResponse(), 1.75);
  EXPECT_TRUE(port->done());

  // A single number: asked again after 1 s, ten times, then refused with the reply.
  UseRule(Always("0.5"));
  InMode(korAGD);
  // With the query layer's own repeats off, the ten askings counted below come from the member's
  // own loop. Ten seconds for ten tries means that the last try is followed by a wait as well.
  driver.mintRetryLimit = 0;
  ExpectRaises([&] { driver.MeasureFdGroupDelayResponse(); }, kQueryFailed, "clsKorBx.MeasureFdGroupDelayResponse",
               "Invalid Kor response string (0.5)");
  EXPECT_EQ(Sent(*port, "READ:DVBT:AMPL_PHAS_GD:VALUE?"), 10);
  EXPECT_EQ(Waited(), 10);

  // Dashes in both fields count as a complete pair: the result is 0 with the prefix "---", and no
  // error is raised.
  UseRule(Always("---,---"));
  InMode(korAGD);
  EXPECT_EQ(driver.MeasureFdGroupDelayResponse(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
}

// Field i holds the number i, so pair n carries 2n-2 as its attenuation and 2n-1 as its delay; a
// misplaced field shows up as a wrong number.
std::string ImpulseReply(int fields) {
  std::string reply;
  for (int i = 0; i < fields; ++i) reply += (i ? "," : "") + std::to_string(i);
  return reply;
}

TEST_F(BxTest, ImpulseResponseOfFiftyFieldsFillsTwentyFivePairs) {
  // Sent once, with no repeats: the retry limit is 0 for the query and put back after.
  std::string reply = "\"" + ImpulseReply(50) + "\"";
  // The commas in the search keep it from matching 17 or 27. Field 7 is the delay of pair 4, as
  // 2*4-1 = 7.
  reply.replace(reply.find(",7,"), 3, ",,");  // the fourth delay is missing
  Use(Wire().ask("READ:DVBT:IRESPONSE:PEAK?", reply));
  InMode(korIR_1);
  driver.MeasureTdImpulseResponse();
  EXPECT_TRUE(port->done());
  EXPECT_EQ(driver.mintRetryLimit, 10);
  EXPECT_TRUE(driver.mblnImpulseResponseValid);
  // The script held one query, so all these reads come from the stored reply. The prefix belongs
  // to the latest read: it is "---" after the empty field and blank again after the next good one,
  // so it is checked straight after each delay.
  for (int16_t n = 1; n <= 25; ++n) {
    EXPECT_EQ(driver.ImpulseResponseAtten(n), 2 * n - 2) << n;
    if (n == 4) {
      EXPECT_EQ(driver.ImpulseResponseDelay(n), 0);
      EXPECT_EQ(driver.Prefix().ToString(), "---");
    } else {
      EXPECT_EQ(driver.ImpulseResponseDelay(n), 2 * n - 1) << n;
      EXPECT_EQ(driver.Prefix().ToString(), "");
    }
  }
  // Valid indexes run from 1 to 25; these are the neighbours on either side.
  for (int16_t n : {0, 26})
    ExpectRaises([&] { driver.ImpulseResponseAtten(n); }, kQueryFailed, "clsKorBx.ImpulseResponseAtten",
                 "Get ImpulseResponseAtten: index value out of range");
  // A new channel measures anew.
  Use(Wire().cmd("SENS:FREQ:CENT  474000000").ask("READ:DVBT:IRESPONSE:PEAK?", ImpulseReply(49)));
  InMode(korIR_1);
  // Setting the frequency discards the stored response, so the next read measures by itself. Its
  // 49 fields are one short of 25 pairs, and even pair 1 then reads as 0 with "---". The read of
  // pair 25 does not ask again.
  driver.setRF(474e6);
  EXPECT_EQ(driver.ImpulseResponseAtten(1), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  EXPECT_EQ(driver.ImpulseResponseDelay(25), 0);
  EXPECT_TRUE(port->done());
}

TEST_F(BxTest, ImpulseResponseFailuresKeepTheRetryLimitAndTheFlag) {
  Use(Wire().refused("READ:DVBT:IRESPONSE:PEAK?"));
  InMode(korIR_1);
  ExpectRaises([&] { driver.MeasureTdImpulseResponse(); }, kQueryFailed, "clsKorBx.MeasureTdImpulseResponse",
               "Get MeasureTdImpulseResponse failed.  Error : " + kReceiverError);
  // A failed measurement must not pass for a stored one, and the retry limit, set to 0 for the
  // query, has to come back on the error path too.
  EXPECT_FALSE(driver.mblnImpulseResponseValid);
  EXPECT_EQ(driver.mintRetryLimit, 10);
  // A read before any measurement in another mode: the measurement's mode error.
  Use(FakePort::Script{});
  InMode(korNORM);
  ExpectRaises([&] { driver.ImpulseResponseDelay(1); }, kBadMeasureMode, "clsKorBx.MeasureTdImpulseResponse",
               "Wrong measurement mode selected");
}

}  // namespace
}  // namespace vel::test
