// clsKorAx's readings against the scripted port: the twelve numbers with their prefixes
// and postfixes, the lock flags, the sync state, the MER mode guard, and the alarm
// statistics with both forms of the report and both register resets.
#include <gtest/gtest.h>

#include "platform/runtime/Runtime.h"
#include "platform/trasso/Trasso.h"
#include "tests/driver/ax_fixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::ax;

// Checks what the driver makes of the receiver's replies, with no receiver attached. Each test
// hands Use a script of queries and replies, calls readings on the shared driver object and
// compares the value, the prefix or the raised error; port->done() then shows that the script was
// used up. The driver's held copies of the mode and the options decide which queries go out, so
// tests set them first through InMode and WithOptions. A stop set through run stays in force until
// run.Reset(), which therefore has to come before the next normal reading.
constexpr int32_t kBadMeasureMode = vbObjectError + 2016;

TEST_F(AxTest, EveryNumericReadingAndItsQuery) {
  // The mode must be held before the loop: the three MER readings in the table are refused in a
  // mode such as NORM, and with no mode held they would send a mode query that the scripts do not
  // contain.
  InMode(korIMP);
  const std::pair<std::function<double(AxState&)>, const char*> readings[] = {
      {[](AxState& d) { return d.MeasureFrequencyOffset(); }, "READ:QAM:FREQUENCY:OFFSET?"},
      {[](AxState& d) { return d.MeasureRfLevel(); }, "READ:QAM:RF:LEVEL?"},
      {[](AxState& d) { return d.MeasureQamCarrierInterference(); }, "READ:QAM:CARRIER:INTERFERENCE?"},
      {[](AxState& d) { return d.MeasureQamCarrierSuppression(); }, "READ:QAM:CARRIER:SUPPRESSION?"},
      {[](AxState& d) { return d.MeasureQamMerRmsDb(); }, "READ:QAM:MER? DB"},
      {[](AxState& d) { return d.MeasureQamMerRmsPct(); }, "READ:QAM:MER? EFF"},
      {[](AxState& d) { return d.MeasureQamMerPeakPct(); }, "READ:QAM:MER? PEAK"},
      {[](AxState& d) { return d.MeasureQamPhaseJitter(); }, "READ:QAM:PNOISE?"},
      {[](AxState& d) { return d.MeasureQamIqPhaseError(); }, "READ:QAM:IQ:PHERROR?"},
      {[](AxState& d) { return d.MeasureQamIqAmplImbalance(); }, "READ:QAM:IQ:IMBALANCE?"},
      {[](AxState& d) { return d.MeasureQamSignalToNoiseRatio(); }, "READ:QAM:SIGNAL:NOISE?"},
  };
  for (const auto& [read, query] : readings) {
    SCOPED_TRACE(query);
    // One reply serves all the queries, so a sign, a fraction or a scale lost in any reading shows
    // up. -1250.5 has an exact binary form, and the equality needs no tolerance.
    Use(Wire().ask(query, "-1250.5"));
    EXPECT_EQ(read(driver), -1250.5);
    EXPECT_EQ(driver.Prefix().ToString(), "");
    EXPECT_TRUE(port->done());
  }
}

TEST_F(AxTest, ReplyPartsPrefixPostfixAndNoValue) {
  // A comparison sign in front of the number is split off: "<0.1" gives the value 0.1 and the
  // prefix "<", so the caller can tell a bound from a measured value.
  Use(Wire().ask("READ:QAM:SIGNAL:NOISE?", "<0.1"));
  EXPECT_EQ(driver.MeasureQamSignalToNoiseRatio(), 0.1);
  EXPECT_EQ(driver.Prefix().ToString(), "<");

  // Text after the number becomes the postfix without its leading blank, while the response string
  // keeps the whole reply. The empty prefix shows that the "<" of the reading before does not
  // linger.
  Use(Wire().ask("READ:QAM:BERATE?", "1.2E-6 (25/100)"));
  EXPECT_EQ(driver.MeasureBER(), 1.2e-6);
  EXPECT_EQ(driver.Prefix().ToString(), "");
  EXPECT_EQ(driver.Postfix().ToString(), "(25/100)");
  EXPECT_EQ(driver.ResponseString().ToString(), "1.2E-6 (25/100)");

  // A stop: 0 with "---", the last parse's postfix and reply kept.
  Use(Wire().ask("READ:QAM:FREQUENCY:OFFSET?", "12"));
  // The stop is set before the call, so the reply "12" is not used. Only the prefix tells this 0
  // from a measured one; the postfix and the response string are still those of the bit error rate
  // and must not be taken for this reading's.
  run.Stop();
  EXPECT_EQ(driver.MeasureFrequencyOffset(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  EXPECT_EQ(driver.Postfix().ToString(), "(25/100)");
  EXPECT_EQ(driver.ResponseString().ToString(), "1.2E-6 (25/100)");
  run.Reset();

  // "---" to the end of the tries: 0 for a number, a failure for a lock flag.
  UseRule(Always("---"));
  EXPECT_EQ(driver.MeasureQamPhaseJitter(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  // Eleven queries are the first try and ten repeats, the retry limit being 10.
  EXPECT_EQ(Sent(*port, "READ:QAM:PNOISE?"), 11);
  // A flag has no neutral value to fall back on: false would say that the carrier is locked. So
  // the lasting "---" that gives 0 for a number raises here.
  ExpectRaises([&] { driver.MeasureCarrierUnSync(); }, kQueryFailed, "clsKorAx.MeasureCarrierUnSync",
               "Get MeasureCarrierUnSync failed");
}

TEST_F(AxTest, LockFlagsReportTheMissingLockAndSyncItsWord) {
  struct Case {
    std::function<bool(AxState&)> read;
    const char* query;
  };
  const Case flags[] = {
      {[](AxState& d) { return d.MeasureEqualizedUnLocked(); }, "READ:QAM:EQUALIZER:LOCKED?"},
      {[](AxState& d) { return d.MeasureFrameUnSync(); }, "READ:QAM:FRAME:LOCKED?"},
      {[](AxState& d) { return d.MeasureCarrierUnSync(); }, "READ:QAM:CARRIER:LOCKED?"},
      {[](AxState& d) { return d.MeasureSymbolRateUnSync(); }, "READ:QAM:CLOCK:LOCKED?"},
  };
  for (const Case& c : flags) {
    SCOPED_TRACE(c.query);
    // The query asks whether the lock is there and the method whether it is missing, so the answer
    // is inverted: "1" gives false and "0" gives true.
    Use(Wire().ask(c.query, "1").ask(c.query, "0"));
    EXPECT_FALSE(c.read(driver));
    EXPECT_TRUE(c.read(driver));
    EXPECT_TRUE(port->done());
  }
  // The flag is read from a number, so even a word that plainly says locked ends in a failure.
  Use(Wire().unread("READ:QAM:CARRIER:LOCKED?", "LOCKED"));
  ExpectRaises([&] { driver.MeasureCarrierUnSync(); }, kQueryFailed, "clsKorAx.MeasureCarrierUnSync",
               "Get MeasureCarrierUnSync failed");

  // This state is not inverted like the lock flags: SYNC is true and NOSY is false.
  Use(Wire().ask("READ:SIGNAL:SYNC?", "SYNC").ask("READ:SIGNAL:SYNC?", "NOSY"));
  EXPECT_TRUE(driver.StateSync());
  EXPECT_FALSE(driver.StateSync());
  EXPECT_TRUE(port->done());
  // Another letter case holds neither word: asked for again, and at every try it reads as no
  // sync, which the read says.
  UseRule(Always("Sync"));
  EXPECT_FALSE(driver.StateSync());
  // The false of an unreadable reply costs all eleven tries, whereas NOSY above is taken at the
  // first. The line checked next is what tells the two apart.
  EXPECT_EQ(Sent(*port, "READ:SIGNAL:SYNC?"), 11);
  EXPECT_EQ(ReadPastSaid(driver),
            std::vector<std::string>{ReadPastLine("StateSync", "READ:SIGNAL:SYNC?", "Sync")});
  // Its failures are failed commands.
  Use(Wire().refused("READ:SIGNAL:SYNC?"));
  ExpectRaises([&] { driver.StateSync(); }, kCommandFailed, "clsKorAx.StateSync",
               "Get StateSync failed.  Error : " + kReceiverError);
}

TEST_F(AxTest, MerOnlyInTheImpulseMode) {
  const std::pair<std::function<double(AxState&)>, const char*> guarded[] = {
      {[](AxState& d) { return d.MeasureQamMerRmsDb(); }, "MeasureQamMerRmsDb"},
      {[](AxState& d) { return d.MeasureQamMerRmsPct(); }, "MeasureQamMerRmsPct"},
      {[](AxState& d) { return d.MeasureQamMerPeakPct(); }, "MeasureQamMerPeakPct"},
  };
  for (const auto& [read, name] : guarded) {
    SCOPED_TRACE(name);
    // Held mode NORM: refused with nothing sent.
    InMode(korNORM);
    // The script is empty because the held mode is enough to refuse: the guard has to act before
    // anything reaches the port.
    Use(FakePort::Script{});
    ExpectRaises([&] { read(driver); }, kBadMeasureMode, std::string("clsKorAx.") + name,
                 "Wrong measurement mode selected");
    EXPECT_TRUE(port->sent().empty());
    // A refused reading also leaves "---" behind, so the prefix of an earlier good reading cannot
    // be mistaken for this one's.
    EXPECT_EQ(driver.Prefix().ToString(), "---");
    // No mode held: asked first, then refused.
    driver.mblnMeasureModeValid = false;
    // With the held copy marked invalid, the guard asks the receiver. CDI is not the impulse mode
    // either, so the MER query itself must not follow.
    Use(Wire().ask("SENSE:QAM:MEASURE?", "CDI"));
    ExpectRaises([&] { read(driver); }, kBadMeasureMode, std::string("clsKorAx.") + name,
                 "Wrong measurement mode selected");
    EXPECT_TRUE(port->done());
  }

  // With a stop, the rms percentage reads in any mode; the other two still refuse.
  InMode(korNORM);
  Use(Wire().ask("READ:QAM:MER? EFF", "2.5"));
  run.Stop();
  // The query is still sent, as the used-up script shows at the end, but its 2.5 is dropped for 0
  // and "---". The mode NORM raises nothing here, unlike in the loop above.
  EXPECT_EQ(driver.MeasureQamMerRmsPct(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  EXPECT_THROW(driver.MeasureQamMerRmsDb(), VelError);
  run.Reset();
  EXPECT_TRUE(port->done());
}

TEST_F(AxTest, ReadingFailures) {
  Use(Wire().refused("READ:QAM:RF:LEVEL?"));
  // When the receiver refuses the query, its own error text is appended after "Error : ".
  ExpectRaises([&] { driver.MeasureRfLevel(); }, kQueryFailed, "clsKorAx.MeasureRfLevel",
               "Get MeasureRfLevel failed.  Error : " + kReceiverError);
  Use(FakePort::Script{kErrOk, FakePort::Raise("READ:QAM:RF:LEVEL?", FakePort::Error(vbObjectError + 2015, "busy"))});
  // With no repeats the first error settles the reading. An error such as this one, 2015, is
  // replaced by the method's number and plain text; "busy" does not reach the caller.
  driver.mintRetryLimit = 0;
  ExpectRaises([&] { driver.MeasureRfLevel(); }, kQueryFailed, "clsKorAx.MeasureRfLevel", "Get MeasureRfLevel failed");
  Use(FakePort::Script{kErrOk, FakePort::Raise("READ:QAM:RF:LEVEL?", FakePort::Dropped())});
  EXPECT_THROW(
      {
        try {
          driver.MeasureRfLevel();
        } catch (const VelError& e) {
          // A dropped connection is not turned into kQueryFailed but keeps its own number, so
          // callers can tell a closed port from a bad reading. The rethrow lets EXPECT_THROW see
          // the error after the number has been checked.
          EXPECT_EQ(e.Number(), trasso::kErrNotOpen);
          throw;
        }
      },
      VelError);
}

// ---------------------------------------------------------------- alarm statistics

// The labelled report of a receiver without the extended memory, over several lines.
const std::string kLabelled =
    "\"mon time = 0:10:00,\nLV = 0:00:30, 5.0 %,\nSY = 0:01:00, 10.0 %,\nBE = 0:00:00, 0.0 %,\n"
    "DE = 0:00:06, 1.0 %,\nMPEG ECNT = 12,\nMPEG CCNT = 345\"";

// Times are held as fractions of a day, so multiplying by 86400 gives seconds: 0:10:00 is 600 /
// 86400 and comes back as 600. The bit error rate is such a time too, not a ratio. Both forms of
// the report must pass these same checks.
void ExpectDecoded(const driver::ax::clsStatistics& s) {
  EXPECT_DOUBLE_EQ(s.MonitoringTime() * 86400, 600);
  EXPECT_DOUBLE_EQ(s.Level() * 86400, 30);
  EXPECT_DOUBLE_EQ(s.Synchronisation() * 86400, 60);
  EXPECT_DOUBLE_EQ(s.BitErrorRate(), 0);
  EXPECT_DOUBLE_EQ(s.MpegDataErrorTime() * 86400, 6);
  EXPECT_EQ(s.MpegDataErrorCnt(), 12);
  EXPECT_EQ(s.MpegDataCorrCnt(), 345);
}

TEST_F(AxTest, StatisticsReportDecodedInBothForms) {
  WithOptions("KOR-P8");
  Use(Wire().ask("READ:ALAR:STAT?", kLabelled));
  auto labelled = driver.AlarmStatistics();
  ASSERT_TRUE(labelled);
  ExpectDecoded(*labelled);
  // Labels, quotes, percent signs and line breaks are stripped, which leaves eleven fields parted
  // by commas. Counted from 0, field 0 is the monitoring time, fields 1 to 8 are four pairs of a
  // time and a percentage, and fields 9 and 10 are the two counts.
  EXPECT_EQ(labelled->Statistics(), "0:10:00,0:00:30,5.0,0:01:00,10.0,0:00:00,0.0,0:00:06,1.0,12,345");

  WithOptions("EXTMEM");
  // With EXTMEM among the options the reply is expected to be a plain list already; the blanks
  // after the commas do no harm.
  Use(Wire().ask("READ:ALAR:STAT?", "0:10:00, 0:00:30, 5.0, 0:01:00, 10.0, 0:00:00, 0.0, 0:00:06, 1.0, 12, 345"));
  auto plain = driver.AlarmStatistics();
  ASSERT_TRUE(plain);
  ExpectDecoded(*plain);
  // Each get hands out a new object, so a report kept by the caller is not replaced by the next
  // one.
  EXPECT_NE(plain, labelled);
  EXPECT_DOUBLE_EQ(*plain->Shares().Data * 86400, 6);

  // The receiver's "---" for a time not known yet, the monitoring time's too, which opens
  // the report: read at the first try, those times none.
  Use(Wire().ask("READ:ALAR:STAT?", "---,0:00:30,5.0,---,10.0,0:00:00,0.0,0:00:06,1.0,12,345"));
  auto dashed = driver.AlarmStatistics();
  ASSERT_TRUE(dashed);
  // This tests whether a value is present, not whether it is zero: an unknown time stays empty,
  // while a time of 0:00:00 would be a value.
  EXPECT_FALSE(dashed->Shares().Monitoring);
  EXPECT_FALSE(dashed->Shares().Sync);
  EXPECT_DOUBLE_EQ(*dashed->Shares().Data * 86400, 6);
  EXPECT_EQ(dashed->MpegDataCorrCnt(), 345);

  // Not flattened with the extended memory: the labelled field 9 is no number, at every try.
  Use(Wire().unread("READ:ALAR:STAT?", kLabelled));
  ExpectRaises([&] { driver.AlarmStatistics(); }, kQueryFailed, "clsKorAx.AlarmStatistics",
               "Get AlarmStatistics failed");
  // The first reply has ten fields where eleven are needed, and the second is empty. The third has
  // "---" in field 9, a count; the dashes are accepted for times but not there.
  const char* broken[] = {"0:10:00,0:00:30,5,0:01:00,10,0:00:00,0,0:00:06,1,12", "",
                          "0:10:00,0:00:30,5,0:01:00,10,0:00:00,0,0:00:06,1,---,345"};
  for (const char* reply : broken) {
    SCOPED_TRACE(reply);
    Use(Wire().unread("READ:ALAR:STAT?", reply));
    ExpectRaises([&] { driver.AlarmStatistics(); }, kQueryFailed, "clsKorAx.AlarmStatistics",
                 "Get AlarmStatistics failed");
  }
  Use(Wire().refused("READ:ALAR:STAT?"));
  ExpectRaises([&] { driver.AlarmStatistics(); }, kQueryFailed, "clsKorAx.AlarmStatistics",
               "Get AlarmStatistics failed.  Error : " + kReceiverError);

  driver::ax::clsStatistics s;
  // Decoding works without the driver. Two parts are hours and minutes, so 0:10 is 600 seconds,
  // and hours may pass a day: 25:00:00 gives 1 + 1/24.
  s.setStatistics("0:10,0,0,25:00:00,0,0,0,0,0,0,0");
  EXPECT_DOUBLE_EQ(s.MonitoringTime() * 86400, 600);
  EXPECT_NEAR(s.Synchronisation(), 1 + 1.0 / 24, 1e-12);
  // A part of a time that is no number makes the report unreadable, never a time of 0.
  try {
    s.setStatistics("12,0,0,1:xx:30,0,0,0,0,0,0,0");
    ADD_FAILURE() << "no error";
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), rt::TypeMismatch);
  }
}

TEST_F(AxTest, AlarmRegisterClearByTheOptions) {
  WithOptions("KOR-P8");
  Use(FakePort::Script{kErrOk,
                       {"READ:ALAR:LINE? 0", "0"},
                       kErrOk,
                       {"CONF:ALAR:QAM:RF:LEV:STAT ON", std::nullopt},
                       kErrOk,
                       {"CONF:ALAR:RES", std::nullopt},
                       kErrOk,
                       {"CONF:ALAR:RES", std::nullopt},
                       kErrOk,
                       {"READ:ALAR:LINE? 0", "0"}});
  driver.AlarmRegisterClear();
  EXPECT_EQ(Waited(), 3);
  EXPECT_TRUE(port->done());
  // The pause comes before the last line read.
  EXPECT_EQ(port->calls().back().command, "READ:ALAR:LINE? 0");

  WithOptions("KOR-P8,EXTMEM");
  // With the extended memory a single reset command is enough and no line is read, but the pause
  // of 3 stays.
  Use(Wire().cmd("CONF:ALAR:RES"));
  driver.AlarmRegisterClear();
  EXPECT_EQ(Waited(), 3);
  EXPECT_TRUE(port->done());

  // Every failure is the method's, 40006 and a failed option read included.
  Use(Wire().refused("CONF:ALAR:RES"));
  ExpectRaises([&] { driver.AlarmRegisterClear(); }, kCommandFailed, "clsKorAx.AlarmRegisterClear",
               "AlarmRegisterClear method failed.  Error : " + kReceiverError);
  Use(FakePort::Script{kErrOk, FakePort::Raise("CONF:ALAR:RES", FakePort::Dropped())});
  // Unlike MeasureRfLevel, this method does not let the dropped connection's number through.
  ExpectRaises([&] { driver.AlarmRegisterClear(); }, kCommandFailed, "clsKorAx.AlarmRegisterClear",
               "AlarmRegisterClear method failed");
  // Marking the held options invalid makes the method read them from the receiver before it can
  // choose a sequence, so the failure comes before any reset is sent.
  driver.mblnInstalledHardwareValid = false;
  Use(FakePort::Script{kErrOk, FakePort::Raise("READ:INFO:DATA?", FakePort::Dropped())});
  ExpectRaises([&] { driver.AlarmRegisterClear(); }, kCommandFailed, "clsKorAx.AlarmRegisterClear",
               "AlarmRegisterClear method failed");
}

}  // namespace
}  // namespace vel::test
