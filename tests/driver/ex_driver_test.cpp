// clsKorEx against the scripted port: its identity and error sources, and its own
// members (the J.83/B standard, the order of QAM with its reply words, the segment
// errors). Everything else it shares with clsKorDx, whose tests cover it.
#include <gtest/gtest.h>

#include <string>

#include "driver/Dx/clsKorDx.h"
#include "driver/Ex/clsRegister.h"
#include "platform/trasso/Trasso.h"
#include "tests/driver/ex_fixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::ex;

// Runs the Ex driver against a fake port and checks what it sends, what it returns or raises, and
// what it leaves behind in the caches, the prefix, the time-out and the waited seconds. A test
// installs either a fixed script with Use, whose full consumption port->done() confirms, or one
// standing answer with UseRule, whose queries Sent counts. The driver object outlives each change
// of script, so a mode set by InMode still holds for the scripts that follow.
constexpr int32_t kWrongMode = vbObjectError + 2016;

// The Dx driver's names of the segment-error reads are not the Ex driver's.
template <class T>
concept ReadsPacketErrors = requires(T& d) { d.MeasurePacketErrRatio(); } || requires(T& d) {
  d.MeasurePacketErrPerSec();
};
// The concept holds if either name exists, so its negation proves that clsKorEx has neither. The
// Dx half keeps the check meaningful: were both names misspelt, the negation alone would still
// pass.
static_assert(ReadsPacketErrors<driver::dx::clsKorDx> && !ReadsPacketErrors<clsKorEx>);
// The return type must be the enumeration itself; a plain int32_t would fail here.
static_assert(requires(clsKorEx& d) { { d.StatusOrderOfQam() } -> std::same_as<KorStatusOrderOfQam>; });

// ---------------------------------------------------------------- identity

TEST(ExRegister, NamesTheDriverClassAndBothAreCreatableByIdentifier) {
  clsRegister reg;
  IRegister& r = reg;
  EXPECT_EQ(r.GetClassDescription(), "KorEx");
  EXPECT_EQ(r.GetClassName(), "clsKorEx");
  // Put in place before the driver is created, so that a request for the port class yields a fake
  // with an empty script.
  FakePort::Inject comm{"Trasso.clsComm",
                        [] { return std::make_shared<FakePort>(FakePort::Script{}, trasso::PortKind::Comm); }};
  auto created = CreateObjectAs<IDriverSetup>("KordrvEx.clsKorEx");
  ASSERT_TRUE(created);
  EXPECT_EQ(created->Settings()->Name(), "General");
  EXPECT_TRUE(std::dynamic_pointer_cast<clsKorEx>(created));
  EXPECT_EQ(CreateObjectAs<IRegister>("KordrvEx.clsRegister")->GetClassName(), "clsKorEx");
}

// Members of the Dx driver, of the shared core and of its own: every source is the Ex
// class's.
TEST_F(ExTest, EveryErrorCarriesTheExClassName) {
  // This driver is never taken on-line, so its failures carry no receiver text after the message.
  ExState off;
  ExpectRaises([&] { off.RF(); }, kQueryFailed, "clsKorEx.RF", "Get RF failed");
  ExpectRaises([&] { off.Identity(); }, kQueryFailed, "clsKorEx.Identity", "Get Identity failed");
  ExpectRaises([&] { off.setStatusOrderOfQam(korQam64); }, kCommandFailed, "clsKorEx.StatusOrderOfQam",
               "Let StatusOrderOfQam failed");
  ExpectRaises([&] { off.StatusOrderOfQam(); }, kQueryFailed, "clsKorEx.StatusOrderOfQam",
               "Get StatusOrderOfQam failed");
  // This number is raised bare, without the vbObjectError offset that kWrongMode has.
  ExpectRaises([&] { off.setOnLine(false); }, 2003, "clsKorEx.OnLine", "Driver already off-line");

  Use(Wire().refused("READ:QAM:TS:BITRATE?"));
  ExpectRaises([&] { driver.MeasureTsBitrate(); }, kQueryFailed, "clsKorEx.MeasureTsBitrate",
               "Get MeasureTsBitrate failed.  Error : " + kReceiverError);
  // The script is empty, so the mode error has to come from the driver's own copy of the mode.
  InMode(korSP_1);
  Use(FakePort::Script{});
  ExpectRaises([&] { driver.MeasureBERBeforeRS(); }, kWrongMode, "clsKorEx.MeasureBERBeforeRS",
               "Wrong measurement mode selected");
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- standard

TEST_F(ExTest, ModeRefusesEveryStandardButJ83BBeforeAnythingIsSent) {
  Use(FakePort::Script{});
  CachesValid();
  const std::pair<int, const char*> refused[] = {
      {6, "Invalid property value (Mode = J83A)"}, {8, "Invalid property value (Mode = J83C)"},
      {14, "Invalid property value (Mode = ATSC)"}, {1, "Invalid property value (Mode = NYQI)"},
      {0, "Invalid property value (Mode = 0)"},     {16, "Invalid property value (Mode = 16)"},
  };
  // The cast lets through numbers that name no standard. The message shows the name where there is
  // one (6 gives J83A) and the bare number otherwise (16 gives 16).
  for (const auto& [value, text] : refused)
    ExpectRaises([&, v = value] { driver.setMode(static_cast<KorModes>(v)); }, kInvalid, "clsKorEx.Mode", text);
  // A refused value leaves the caches alone, unlike a command that was sent and failed.
  EXPECT_TRUE(AllCachesValid());
  EXPECT_TRUE(port->calls().empty());
}

TEST_F(ExTest, ModeJ83BUnderATenSecondTimeOutThenTenSecondsAndTheModeIsAskedAgain) {
  Use(Wire().cmd("SYST:MODE J83B").ask("SENSE:QAM:MEASURE:MODE?", "CCDF"));
  InMode(korNORM);
  CachesValid();
  driver.setMode(korJ83B);
  // Three separate times: 10 s is the time-out in force as the command goes out, 5 s the one put
  // back afterwards, and the 10 s of Waited the pause that follows success.
  EXPECT_FLOAT_EQ(TimeoutAt("SYST:MODE J83B"), 10);
  EXPECT_FLOAT_EQ(port->Timeout(), 5);
  EXPECT_EQ(Waited(), 10);
  EXPECT_FALSE(AnyCacheValid());
  // The copy held korNORM before the change. Getting korCCDF shows that the dropped copy was not
  // used and the receiver was asked.
  EXPECT_EQ(driver.MeasureMode(), korCCDF);
  EXPECT_TRUE(port->done());
}

TEST_F(ExTest, AFailedModeCommandClearsTheCachesAndPutsTheTimeOutBack) {
  Use(Wire().refused("SYST:MODE J83B"));
  CachesValid();
  ExpectRaises([&] { driver.setMode(korJ83B); }, kCommandFailed, "clsKorEx.Mode",
               "Let Mode failed.  Error : " + kReceiverError);
  EXPECT_FLOAT_EQ(port->Timeout(), 5);
  EXPECT_FALSE(AnyCacheValid());
  // The ten-second pause belongs to a successful change only.
  EXPECT_EQ(Waited(), 0);
  EXPECT_TRUE(port->done());

  // Off-line there is no time-out to change: the plain failure, the caches gone all the same.
  ExState off;
  // Set by hand, because CachesValid acts on the fixture's driver and not on this one.
  off.mblnMeasureModeValid = off.mblnInstalledHardwareValid = off.mblnEchoPatternValid = true;
  ExpectRaises([&] { off.setMode(korJ83B); }, kCommandFailed, "clsKorEx.Mode", "Let Mode failed");
  EXPECT_FALSE(off.mblnMeasureModeValid || off.mblnInstalledHardwareValid || off.mblnEchoPatternValid);
}

// ---------------------------------------------------------------- order of QAM

TEST_F(ExTest, OrderOfQamTakesAReplyHolding64Or256AtOnce) {
  // The quoted reply shows that the number only has to be contained in the text.
  const std::pair<const char*, int32_t> cases[] = {{"256", 256}, {"64", 64}, {"\"256\"", 256}};
  for (const auto& [reply, value] : cases) {
    SCOPED_TRACE(reply);
    Use(Wire().ask("SENSE:QAM:ORDER?", reply));
    EXPECT_EQ(driver.StatusOrderOfQam(), value);
    EXPECT_EQ(Waited(), 0);
    EXPECT_TRUE(port->done());
  }
  Use(Wire().cmd("SENSE:QAM:ORDER 256"));
  driver.setStatusOrderOfQam(korQam256);
  EXPECT_TRUE(port->done());
}

// Eleven queries 1 s apart, then the last reply as it stands: another order is returned,
// no number fails. The same through the QAM body's member: the Ex words hold.
TEST_F(ExTest, OrderOfQamAsksElevenTimesForAnotherReplyAndTakesTheLast) {
  UseRule(Always("16"));
  EXPECT_EQ(driver.StatusOrderOfQam(), 16);
  EXPECT_EQ(Sent(*port, "SENSE:QAM:ORDER?"), 11);
  // Eleven queries have ten gaps of 1 s between them, hence 10 and not 11.
  EXPECT_EQ(Waited(), 10);

  UseRule(Always("16"));
  driver::qam::clsKorQam& asQam = driver;
  EXPECT_EQ(asQam.StatusOrderOfQam(), 16);
  EXPECT_EQ(Sent(*port, "SENSE:QAM:ORDER?"), 11);

  // An empty reply uses up the eleven tries as well, but then holds no number to return, so the
  // read fails.
  UseRule(Always(""));
  ExpectRaises([&] { driver.StatusOrderOfQam(); }, kQueryFailed, "clsKorEx.StatusOrderOfQam",
               "Get StatusOrderOfQam failed");
  EXPECT_EQ(Sent(*port, "SENSE:QAM:ORDER?"), 11);

  // A stop ends the tries at once and reads nothing.
  UseRule(Always("16"));
  // With the stop pending, one query still goes out, but its reply of 16 is dropped and the result
  // is 0.
  run.Stop();
  EXPECT_EQ(driver.StatusOrderOfQam(), 0);
  EXPECT_EQ(Sent(*port, "SENSE:QAM:ORDER?"), 1);
  run.Reset();
}

// ---------------------------------------------------------------- segment errors

TEST_F(ExTest, SegmentErrorRatioKeepsTheReplysMark) {
  // Without a valid copy of the mode, the driver would ask for it first and the scripts below
  // would not match.
  InMode(korNORM);
  // The mark is split from the number: "<1.0E-9 (10/10)" gives the value 1.0e-9 and the prefix
  // "<", and the bracketed count appears in neither.
  struct Case {
    const char* reply;
    double value;
    const char* prefix;
  };
  // The bit error ratio's form: the ratio and its count.
  const Case cases[] = {{"1.5E-6 (10/10)", 1.5e-6, ""}, {"<1.0E-9 (10/10)", 1.0e-9, "<"}, {"2E-4 (8/10)", 2e-4, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Use(Wire().ask("READ:QAM:PACK:ERROR:RATIO?", c.reply));
    EXPECT_DOUBLE_EQ(driver.MeasureSegErrRatio(), c.value);
    EXPECT_EQ(driver.Prefix().ToString(), c.prefix);
    EXPECT_TRUE(port->done());
  }
  // A reply that stays without a value is no error: after eleven queries the result is 0, and only
  // the prefix tells it from a measured zero.
  UseRule(Always("---"));
  EXPECT_EQ(driver.MeasureSegErrRatio(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  EXPECT_EQ(Sent(*port, "READ:QAM:PACK:ERROR:RATIO?"), 11);
}

TEST_F(ExTest, SegmentErrorsPerSecondRoundHalfToEvenAndFailOutsideTheRange) {
  InMode(korNORM);
  // Ties go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. A leading mark does not stop
  // the conversion: "<1" gives 1.
  const std::pair<const char*, int32_t> cases[] = {{"2.5", 2}, {"3.5", 4}, {"7", 7}, {"<1", 1}};
  for (const auto& [reply, value] : cases) {
    Use(Wire().ask("READ:QAM:PACK:ERROR?", reply));
    EXPECT_EQ(driver.MeasureSegErrPerSec(), value) << reply;
    EXPECT_TRUE(port->done());
  }
  // 3E10 is a valid number but exceeds the int32_t maximum of 2147483647, so the read fails
  // instead of wrapping.
  Use(Wire().unread("READ:QAM:PACK:ERROR?", "3E10"));
  ExpectRaises([&] { driver.MeasureSegErrPerSec(); }, kQueryFailed, "clsKorEx.MeasureSegErrPerSec",
               "Get MeasureSegErrPerSec failed");
  Use(Wire().refused("READ:QAM:PACK:ERROR:RATIO?"));
  ExpectRaises([&] { driver.MeasureSegErrRatio(); }, kQueryFailed, "clsKorEx.MeasureSegErrRatio",
               "Get MeasureSegErrRatio failed.  Error : " + kReceiverError);
}

TEST_F(ExTest, SegmentErrorsOnlyInNormalModeUnlessAStopIsRequested) {
  // Both reads go through one signature; the per-second count is widened to double to fit it.
  struct Member {
    const char* name;
    const char* query;
    double (*read)(ExState&);
  };
  const Member members[] = {
      {"MeasureSegErrRatio", "READ:QAM:PACK:ERROR:RATIO?", [](ExState& d) { return d.MeasureSegErrRatio(); }},
      {"MeasureSegErrPerSec", "READ:QAM:PACK:ERROR?",
       [](ExState& d) { return static_cast<double>(d.MeasureSegErrPerSec()); }},
  };
  for (const Member& m : members) {
    SCOPED_TRACE(m.name);
    InMode(korSP_1);
    Use(FakePort::Script{});
    ExpectRaises([&] { m.read(driver); }, kWrongMode, std::string("clsKorEx.") + m.name,
                 "Wrong measurement mode selected");
    // The refused read also sets the prefix to "---", so no mark from an earlier reading remains.
    EXPECT_EQ(driver.Prefix().ToString(), "---");
    EXPECT_TRUE(port->calls().empty());

    // The mode is still korSP_1, yet with a stop requested the query is sent and no mode error is
    // raised. The reply of 12 is discarded for 0.
    Use(Wire().ask(m.query, "12"));
    run.Stop();
    EXPECT_EQ(m.read(driver), 0);
    EXPECT_EQ(driver.Prefix().ToString(), "---");
    // The stop has to be cleared before the next step, which expects an error again.
    run.Reset();
    EXPECT_TRUE(port->done());

    // With no copy of the mode the receiver is asked first; its failure is the mode's own.
    driver.mblnMeasureModeValid = false;
    Use({kErrOk, FakePort::Raise("SENSE:QAM:MEASURE:MODE?", FakePort::Error(vbObjectError + 2009, "lost"))});
    // The error carries the name MeasureMode, not that of the segment read which was called.
    ExpectRaises([&] { m.read(driver); }, kQueryFailed, "clsKorEx.MeasureMode", "Get MeasureMode failed");
  }
}

}  // namespace
}  // namespace vel::test
