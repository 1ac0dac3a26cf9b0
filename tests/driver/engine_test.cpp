// The property engine: validation, guards, commands, reply mapping, failure wordings and
// numbers, time-outs restored on every path. A probe family declares sample rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/trasso/Trasso.h"

#include "tests/driver/DriverFixture.h"

namespace vel::test {
namespace {

using driver::Conversion;
using driver::PropertySpec;
using driver::Unrecognised;
// These are the error numbers 380, 2004, 2005 and 2016 added to 0x80040000; 0x17C is 380 and 0x7D4
// is 2004. They stand for a refused value or reply, a failed get, a failed let or method, and a
// wrong measurement mode. The cast gives the negative 32-bit value that Number() is compared with.
constexpr int32_t k380 = static_cast<int32_t>(0x8004017C);
constexpr int32_t k2004 = static_cast<int32_t>(0x800407D4);
constexpr int32_t k2005 = static_cast<int32_t>(0x800407D5);
constexpr int32_t k2016 = static_cast<int32_t>(0x800407E0);

// The words serve both directions: member 1 is sent as FAST, and a reply FAST is read as 1. The
// fallback of 0 is also the member SLOW, so an unreadable reply cannot be told from SLOW by the
// value alone.
const PropertySpec kLoopAgc{
    .name = "SpecFuncLoopAgc",
    .header = "SENSE:ATSC:AGC ",
    .words = {{0, "SLOW"}, {1, "FAST"}},
    .query = "SENSE:ATSC:AGC?",
    .expect = "SLOW,FAST",
    .unknown = Unrecognised::Zero,
};
// The value is rounded to one decimal and checked against the range in hertz. The header has no
// trailing blank, unlike the others, because a number in this form brings its own.
const PropertySpec kPilot{
    .name = "RfPilotFrequency",
    .header = "SENS:ATSC:FREQUENCY:PILOT",
    .form = driver::NumberForm::Rounded,
    .pattern = "0.0",
    .min = 3000000,
    .max = 1000000000,
    .invalid = "Invalid property value (RfPilotFrequency = %v Hz)",
    .query = "SENS:ATSC:FREQUENCY:PILOT?",
};
// The time-out applies while the command is out, and the wait follows only a command that
// succeeded.
const PropertySpec kMode{
    .name = "Mode",
    .header = "SYST:MODE ",
    .words = {{14, "ATSC"}},
    .timeout = 10,
    .wait = 10,
};
// The third entry of a word is its own settling wait in seconds, so changing to SP_2 waits 10 s
// and changing to CCDF not at all. The long time-out is shared by the whole row.
const PropertySpec kMeasureMode{
    .name = "MeasureMode",
    .header = "SENS:ATSC:MEAS ",
    .words = {{0, "NORM", 5}, {2, "CCDF", 0}, {3, "SP_2", 10}},
    .timeout = 100,
};
// In the message %r is replaced by the reply as it came, quotes included. With no number given,
// the error raised is 380.
const PropertySpec kEqualizer{
    .name = "SpecFuncEqualizer",
    .query = "SENSE:ATSC:EQU?",
    .expect = "ON,FRE,OFF",
    .replies = {{1, "ON"}, {2, "FRE"}, {0, "OFF"}},
    .unknown = Unrecognised::Raise,
    .unknownText = "Device reported an unrecognised equalizer setting (%r)",
};
// This row names its own error number, and it lists no expected words for the command layer to
// check a reply against.
const PropertySpec kEquMode{
    .name = "SpecFuncEqualizerMode",
    .query = "SENS:ATSC:EQU:MODE?",
    .replies = {{0, "COMP"}, {1, "REAL"}},
    .unknown = Unrecognised::Raise,
    .unknownNumber = k2004,
    .unknownText = "Device reported an unrecognised equalizer mode ( %r )",
};
// Two words lead to the same member, so NORM and IGN both read as 1. A reply outside the list
// becomes the ordinary failure of the get, without quoting what came.
const PropertySpec kAttenMode{
    .name = "InputAttenuationMode_Receiver",
    .query = "INP:ATT:MODE?",
    .replies = {{0, "LNO"}, {1, "IGN"}, {1, "NORM"}},
    .unknown = Unrecognised::Fail,
};
// The row has neither words nor a range, so a let sends any value, even 5, which is not among the
// expected replies. A get must fit into 16 bits.
const PropertySpec kBerInt{
    .name = "SpecFuncMinBerIntegration",
    .header = "SENS:ATSC:BER:INT ",
    .form = driver::NumberForm::General,
    .query = "SENSE:ATSC:BER:INTEGRATION?",
    .expect = "1,10,100,1000",
    .conversion = Conversion::Int16,
};
const PropertySpec kRfLevel{.name = "MeasureRfLevel", .query = "READ:ATSC:LEV?", .modes = {0, 1}};
// Unlike the row above, this one keeps its mode check while a stop is requested.
const PropertySpec kRfLevelStrict{.name = "MeasureRfLevel", .query = "READ:ATSC:LEV?", .modes = {0}, .modeGuardOnStop = true};
const PropertySpec kLocked{.name = "MeasureMpegTsUnSync", .query = "READ:ATSC:MPEG:SYNC?"};
// The error named in succeedsOn counts as success for this let, so the after hook runs and nothing
// is raised.
const PropertySpec kSaw{
    .name = "StatusSawFilterBW",
    .header = "SENSE:ATSC:FILTER:SAW ",
    .words = {{0, "OFF"}, {6, "MHZ6"}},
    .invalid = "Invalid property value (Filter Bandwidth = %v)",
    .succeedsOn = trasso::kErrDeviceError,
};
const PropertySpec kResetBer{.name = "MeasureResetBer", .header = "SENS:ATSC:BER:RES"};
// Error 40006 normally travels on unchanged. Here it is turned into the row's own failure, with a
// wording that takes no error text from the receiver.
const PropertySpec kAlarmClear{.name = "AlarmRegisterClear", .header = "CONF:ALAR:RES", .wait = 3,
                               .failText = "AlarmRegisterClear method failed", .pass40006 = false};
const PropertySpec kCodeRate{
    .name = "MeasureCodeRate",
    .query = "SENS:DVBT:CODE?",
    .expect = "1/2;2/3",
    .delimiter = ";",
    .replies = {{0, "1/2"}, {1, "2/3"}},
};
const PropertySpec kOuter{.name = "InputPort"};

// A family with a handful of rows and one hand-written member.
class Probe : public KorDriver {
 public:
  // The name given here becomes the first half of each error source, as in "clsKorProbe.Mode".
  Probe() : KorDriver("clsKorProbe") {}
  // The limit counts repeats after the first try, so a limit of 10 allows 11 queries and a limit
  // of 0 takes the first reply as the last.
  void Attach(const std::shared_ptr<FakePort>& port, int16_t limit) {
    port->setOpenNow();
    HoldPort(port);
    mintRetryLimit = limit;
  }
  using KorDriver::GetBool;
  using KorDriver::GetNumber;
  using KorDriver::GetText;
  using KorDriver::GetWord;
  using KorDriver::Let;
  using KorDriver::Method;
  int32_t mode = 0;
  bool ghost = true;

  // Departs from the pattern: asks a second property inside its own handler, so a
  // direct error of that property arrives here as an ordinary failure.
  int32_t InputPort() {
    int32_t v = 0;
    // Armed supplies the error handling that the row members otherwise get from the engine. An
    // error leaving the inner GetWord is caught here and reworded as a failure of InputPort.
    Armed(kOuter, driver::Direction::Get, [&] { v = GetWord(kEquMode); });
    return v;
  }

 protected:
  // Rows with a modes list are checked against this number, so a test picks the measurement mode
  // by setting one field.
  int32_t MeasureModeForGuard() override { return mode; }
};

class Engine : public DriverTest {
 protected:
  // In the scripts each command or query is preceded by kErrOk, because the command layer reads
  // the receiver's error queue first. The port is returned so that the test can check that the
  // script was used up, and a new call replaces the port the driver holds.
  std::shared_ptr<FakePort> Attach(FakePort::Script script, int16_t limit = 0) {
    auto port = std::make_shared<FakePort>(std::move(script));
    driver.Attach(port, limit);
    return port;
  }
  static VelError Expect(const std::function<void()>& call) {
    try {
      call();
    } catch (const VelError& e) {
      return e;
    }
    // The failure is recorded without leaving the test, so an error with number 0 is returned and
    // the caller's comparisons have something to work on.
    ADD_FAILURE() << "no error raised";
    return VelError(0, "", "");
  }
  Probe driver;
};

TEST_F(Engine, LetsSendHeaderAndArgument) {
  // An entry without a reply is a plain command. The pilot value 474000000.06 has to arrive as
  // 474000000.1, while the whole number before it gets no decimal at all.
  auto port = Attach({kErrOk, {"SENSE:ATSC:AGC FAST", std::nullopt},
                      kErrOk, {"SENS:ATSC:FREQUENCY:PILOT 213000000", std::nullopt},
                      kErrOk, {"SENS:ATSC:FREQUENCY:PILOT 474000000.1", std::nullopt},
                      kErrOk, {"SENS:ATSC:BER:INT 5", std::nullopt},
                      kErrOk, {"SENS:ATSC:BER:RES", std::nullopt}});
  driver.Let(kLoopAgc, 1);
  driver.Let(kPilot, 213000000);
  driver.Let(kPilot, 474000000.06);
  driver.Let(kBerInt, 5);  // no check: every value is sent
  driver.Method(kResetBer);
  EXPECT_TRUE(port->done());
}

TEST_F(Engine, ValuesOutsideTheRowAreRefusedBeforeAnythingIsSent) {
  struct Case {
    const PropertySpec* p;
    double value;
    const char* text;
  };
  // The value 0.5 must not be rounded to a neighbouring member, and the two pilot values lie 1 Hz
  // outside the range. The number in the text is the one passed in, in the row's own wording where
  // it has one.
  const Case cases[] = {
      {&kLoopAgc, 2, "Invalid property value (SpecFuncLoopAgc = 2)"},
      {&kLoopAgc, 0.5, "Invalid property value (SpecFuncLoopAgc = 0.5)"},
      {&kPilot, 2999999, "Invalid property value (RfPilotFrequency = 2999999 Hz)"},
      {&kPilot, 1000000001, "Invalid property value (RfPilotFrequency = 1000000001 Hz)"},
      {&kSaw, -1, "Invalid property value (Filter Bandwidth = -1)"},
  };
  auto port = Attach({});
  port->setTimeout(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    VelError e = Expect([&] { driver.Let(*c.p, c.value); });
    EXPECT_EQ(e.Number(), k380);
    EXPECT_EQ(e.Source(), "clsKorProbe." + std::string(c.p->name));
    EXPECT_EQ(e.Description(), c.text);
  }
  // NaN compares false with both ends of a range, so a check for too small or too large alone
  // would let it through to the receiver.
  EXPECT_EQ(Expect([&] { driver.Let(kPilot, std::nan("")); }).Number(), k380);
  // A refused value must not leave the row's time-out on the port either.
  EXPECT_FLOAT_EQ(port->Timeout(), 5);
  EXPECT_TRUE(port->done());  // nothing sent
}

TEST_F(Engine, FailureWordingsAndNumbers) {
  struct Case {
    const char* what;
    VelError error;
    bool readsQueue;
    bool passedOn;
  };
  // Only base+2010 to base+2013 lead the handler to ask the receiver for its error text. The
  // neighbours 2009 and 2014 and an ordinary run-time error do not, and 40006 is handed on with
  // its number, source and text untouched.
  const Case cases[] = {
      {"base+2010", FakePort::Error(trasso::kErrBase + 2010, "io"), true, false},
      {"base+2011", FakePort::Error(trasso::kErrBase + 2011, "refused"), true, false},
      {"base+2012", FakePort::Error(trasso::kErrBase + 2012, "too long"), true, false},
      {"base+2013", FakePort::TimedOut(), true, false},
      {"base+2009", FakePort::Error(trasso::kErrBase + 2009, "x"), false, false},
      {"base+2014", FakePort::Error(trasso::kErrBase + 2014, "x"), false, false},
      {"type mismatch", VelError(13, "x", "Type mismatch"), false, false},
      {"40006", FakePort::Dropped(), false, true},
  };
  const std::string queue = "-224,\"Illegal parameter value\"";
  struct Member {
    std::function<void()> call;
    std::string command;
    int32_t number;
    std::string text;
  };
  // One let, one get and one method run through each error. A let and a method fail with 2005 and
  // a get with 2004, and a method's text has no leading Let or Get.
  const Member members[] = {
      {[&] { driver.Let(kLoopAgc, 0); }, "SENSE:ATSC:AGC SLOW", k2005, "Let SpecFuncLoopAgc failed"},
      {[&] { driver.GetWord(kLoopAgc); }, "SENSE:ATSC:AGC?", k2004, "Get SpecFuncLoopAgc failed"},
      {[&] { driver.Method(kResetBer); }, "SENS:ATSC:BER:RES", k2005, "MeasureResetBer failed"},
  };
  for (const auto& c : cases) {
    for (const auto& m : members) {
      SCOPED_TRACE(std::string(c.what) + " / " + m.text);
      FakePort::Script script{kErrOk, FakePort::Raise(m.command, c.error)};
      // The extra exchange is scripted only where the queue is expected to be read, so done()
      // catches both a missing and a needless read.
      if (c.readsQueue) script.push_back({"SYST:ERR?", queue});
      auto port = Attach(script);
      VelError e = Expect(m.call);
      if (c.passedOn) {
        EXPECT_EQ(e.Number(), c.error.Number());
        EXPECT_EQ(e.Source(), c.error.Source());
        EXPECT_EQ(e.Description(), c.error.Description());
      } else {
        EXPECT_EQ(e.Number(), m.number);
        // The member's name is cut out of the expected text. In "Let SpecFuncLoopAgc failed" the
        // first blank is at position 3, so the name starts at 4; "MeasureResetBer failed" has its
        // first blank later and the name starts at 0.
        EXPECT_EQ(e.Source(), "clsKorProbe." + m.text.substr(m.text.find(' ') == 3 ? 4 : 0, m.text.find(" failed") - (m.text.find(' ') == 3 ? 4 : 0)));
        EXPECT_EQ(e.Description(), c.readsQueue ? m.text + ".  Error : " + queue : m.text);
      }
      EXPECT_TRUE(port->done());
    }
  }
  // A method with its own wording that reports 40006 as its failure.
  Attach({kErrOk, FakePort::Raise("CONF:ALAR:RES", FakePort::Dropped())});
  VelError e = Expect([&] { driver.Method(kAlarmClear); });
  EXPECT_EQ(e.Number(), k2005);
  EXPECT_EQ(e.Description(), "AlarmRegisterClear method failed");
}

TEST_F(Engine, TheTimeOutIsPutBackOnEveryPath) {
  // Success: the error queue is read at the connection's 5 s, the command goes out at
  // 10 s, then 5 s again and the 10 s wait.
  auto port = Attach({kErrOk, {"SYST:MODE ATSC", std::nullopt}});
  // The 5 s stands for the connection's own setting. The engine has to find it and put it back,
  // not fall back to a fixed value.
  port->setTimeout(5);
  driver.Let(kMode, 14);
  // The port notes the time-out in force at each exchange, so the list shows which exchange ran
  // under which limit.
  EXPECT_EQ(port->timeouts(), (std::vector<float>{5, 10}));
  EXPECT_FLOAT_EQ(port->Timeout(), 5);
  EXPECT_DOUBLE_EQ(clock->Waited(), 10);
  // Failure: back to 5 s before the handler reads the receiver's error text.
  port = Attach({kErrOk, FakePort::Raise("SYST:MODE ATSC", FakePort::TimedOut()), {"SYST:ERR?", "-1,\"x\""}});
  port->setTimeout(5);
  clock->ResetWaited();
  VelError e = Expect([&] { driver.Let(kMode, 14); });
  EXPECT_EQ(e.Description(), "Let Mode failed.  Error : -1,\"x\"");
  // The third entry is the handler's read of the error queue. If the time-out were put back only
  // after the handler, it would be 10.
  EXPECT_EQ(port->timeouts(), (std::vector<float>{5, 10, 5}));
  EXPECT_FLOAT_EQ(port->Timeout(), 5);
  EXPECT_DOUBLE_EQ(clock->Waited(), 0);  // no wait after a failed command
  // Each member's own settling wait; only the commands take the 100 s.
  port = Attach({kErrOk, {"SENS:ATSC:MEAS SP_2", std::nullopt}, kErrOk, {"SENS:ATSC:MEAS CCDF", std::nullopt}});
  port->setTimeout(5);
  driver.Let(kMeasureMode, 3);
  EXPECT_DOUBLE_EQ(clock->Waited(), 10);
  driver.Let(kMeasureMode, 2);
  // The clock adds up the waits. The total stays at 10 after the second let because CCDF has a
  // settling wait of 0.
  EXPECT_DOUBLE_EQ(clock->Waited(), 10);
  EXPECT_EQ(port->timeouts(), (std::vector<float>{5, 100, 5, 100}));
  EXPECT_FLOAT_EQ(port->Timeout(), 5);
}

TEST_F(Engine, GetsMapRepliesToMembers) {
  struct Case {
    const PropertySpec* p;
    const char* reply;
    int32_t result;
    const char* prefix;
  };
  // Quotes round a word and a remark in parentheses after it do not stop it from matching. The
  // stored response string still holds the reply exactly as it came.
  const Case cases[] = {
      {&kEqualizer, "FRE", 2, ""},      {&kEqualizer, "\"ON\"", 1, ""},      {&kLoopAgc, "FAST", 1, ""},
      {&kEquMode, "REAL (x)", 1, ""},     {&kAttenMode, "NORM", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    auto port = Attach({kErrOk, {std::string(c.p->query), c.reply}});
    EXPECT_EQ(driver.GetWord(*c.p), c.result);
    EXPECT_EQ(driver.Prefix().ToString(), c.prefix);
    EXPECT_EQ(driver.ResponseString().ToString(), c.reply);
    EXPECT_TRUE(port->done());
  }
}

TEST_F(Engine, ExpectedWordsWithAnotherSeparator) {
  // The script holds a single reply although ten repeats are allowed. Split at commas, the list
  // would be one long word that 2/3 does not contain, and the query would go out again.
  auto port = Attach({kErrOk, {"SENS:DVBT:CODE?", "2/3"}}, 10);  // accepted at once
  EXPECT_EQ(driver.GetWord(kCodeRate), 1);
  EXPECT_TRUE(port->done());
}

TEST_F(Engine, UnrecognisedRepliesRaiseReturnZeroOrFail) {
  // The command layer asks again up to its limit first; the raw reply is quoted.
  FakePort::Script script;
  // Eleven rounds are the first try and ten repeats. The last reply differs from the others so
  // that the message shows which one it quotes.
  for (int i = 0; i < 11; ++i) {
    script.push_back(kErrOk);
    script.push_back({"SENSE:ATSC:EQU?", i < 10 ? "\"XYZ\"" : "\"LAST\""});
  }
  auto port = Attach(script, 10);
  VelError e = Expect([&] { driver.GetWord(kEqualizer); });
  EXPECT_EQ(e.Number(), k380);
  EXPECT_EQ(e.Source(), "clsKorProbe.SpecFuncEqualizer");
  EXPECT_EQ(e.Description(), "Device reported an unrecognised equalizer setting (\"LAST\")");
  EXPECT_TRUE(port->done());
  EXPECT_EQ(driver.Prefix().ToString(), "");  // the reply was parsed
  // "FREEZE" holds the expected word "FRE": accepted by the command layer, yet no word
  // exactly, so the get asks again as well.
  FakePort::Script freeze;
  // The same 11 queries must suffice here. The repeats for a word that does not match exactly
  // share the limit with those of the command layer and do not come on top of it.
  for (int i = 0; i < 11; ++i) {
    freeze.push_back(kErrOk);
    freeze.push_back({"SENSE:ATSC:EQU?", "FREEZE"});
  }
  port = Attach(freeze, 10);
  EXPECT_EQ(Expect([&] { driver.GetWord(kEqualizer); }).Description(),
            "Device reported an unrecognised equalizer setting (FREEZE)");
  EXPECT_TRUE(port->done());

  // With the retry limit 0 the first reply is the last.
  Attach({kErrOk, {"SENS:ATSC:EQU:MODE?", "X"}});
  e = Expect([&] { driver.GetWord(kEquMode); });
  EXPECT_EQ(e.Number(), k2004);
  EXPECT_EQ(e.Description(), "Device reported an unrecognised equalizer mode ( X )");

  // A row whose unknown member is one of its own (SLOW) reads a word with more after it, or
  // none of its words, at the last try as that member, and says what came.
  for (const char* reply : {"SLOWER", "FASTER", "LOW"}) {
    SCOPED_TRACE(reply);
    port = Attach({kErrOk, {"SENSE:ATSC:AGC?", reply}});
    EXPECT_EQ(driver.GetWord(kLoopAgc), 0);
    EXPECT_TRUE(port->done());
    EXPECT_EQ(driver.TakeReadPast().size(), 1u);
  }

  Attach({kErrOk, {"INP:ATT:MODE?", "XYZ"}});
  e = Expect([&] { driver.GetWord(kAttenMode); });
  EXPECT_EQ(e.Number(), k2004);
  EXPECT_EQ(e.Description(), "Get InputAttenuationMode_Receiver failed");
}

TEST_F(Engine, AnUnknownMemberIsReadOnlyForTheReceiversWordsOrPastEveryTry) {
  // -1 is none of the row's members; "NOSY" is an expected word the row reads as 0, a state;
  // the signal row reads 0 only where the receiver said so.
  const PropertySpec unknown{.name = "MeasureMode", .query = "READ:MODE?", .expect = "2K,8K",
                             .replies = {{0, "2K"}, {1, "8K"}}, .unknown = Unrecognised::Zero, .none = -1};
  // NOSY is an expected word without an entry in the replies, so it reads as 0 as a proper answer
  // and leaves no note.
  const PropertySpec state{.name = "StateSync", .query = "READ:SYNC?", .expect = "NOSY,SYNC",
                           .replies = {{1, "SYNC"}}, .unknown = Unrecognised::Zero};
  // ZeroIfSaid gives 0 for a word of the receiver that is not OK, but a reply that is no such word
  // makes the read fail and does not pass as no signal.
  const PropertySpec signal{.name = "StateSignal", .query = "READ:SIGN:RF?", .expect = "OK,UND,NORF,OVER",
                            .replies = {{1, "OK"}}, .unknown = Unrecognised::ZeroIfSaid};
  struct Case {
    const PropertySpec* p;
    std::vector<std::string> replies;  // the tries (the retry limit is theirs less one)
    int32_t result;                    // -2: the read fails
    bool said;                         // read past, and said
  };
  // A damaged reply such as "8K#junk" is asked for again, and the 2K that follows counts as if
  // nothing had happened. Dashes or a status word settle the read at the first try with the
  // unknown value. Lower-case 8k matches nothing, and when the last try is no better the unknown
  // value is returned and a note is left.
  const Case cases[] = {
      {&unknown, {"8K"}, 1, false},
      {&unknown, {"8K#junk", "2K"}, 0, false},
      {&unknown, {"---"}, -1, false},
      {&unknown, {"UNDER 20"}, -1, false},
      {&unknown, {"UNDER 8K"}, 1, false},  // a status word before a word leaves the word
      {&unknown, {"8k", "8k"}, -1, true},
      {&unknown, {"8K#junk"}, -1, true},
      {&unknown, {""}, -1, true},
      {&state, {"NOSY"}, 0, false},
      {&state, {"NORF"}, 0, false},
      {&state, {"SYNCED", "SYNC"}, 1, false},
      {&state, {"SYNCED", "SYNCED"}, 0, true},
      {&signal, {"UNDER"}, 0, false},
      {&signal, {"NORF 3"}, 0, false},
      {&signal, {"OKAY", "OK"}, 1, false},
      {&signal, {"OKAY", "OKAY"}, -2, false},
      {&signal, {"#?x!~"}, -2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replies.front() + " x" + std::to_string(c.replies.size()));
    FakePort::Script script;
    for (const auto& r : c.replies) {
      script.push_back(kErrOk);
      script.push_back({std::string(c.p->query), r});
    }
    // The script holds exactly as many replies as there are tries. Giving up early leaves some
    // unused, and one try too many finds none left.
    auto port = Attach(script, static_cast<int16_t>(c.replies.size() - 1));
    if (c.result == -2) {
      try {
        driver.GetWord(*c.p);
        ADD_FAILURE() << "read";
      } catch (const VelError& e) {
        EXPECT_EQ(trasso::WhatHappened(e), "Get " + std::string(c.p->name) + " failed: The reply to " +
                                               std::string(c.p->query) + " could not be read: \"" +
                                               c.replies.back() + "\"");
      }
    } else {
      EXPECT_EQ(driver.GetWord(*c.p), c.result);
    }
    EXPECT_TRUE(port->done());
    // Reading past a bad reply does not throw, so the value alone looks normal. These notes are
    // how a caller learns that the fallback was used.
    const auto past = driver.TakeReadPast();
    EXPECT_EQ(past.size(), c.said ? 1u : 0u);
    if (!past.empty()) {
      try {
        // A note is a stored exception, and its source and text can be looked at only by throwing
        // it again.
        std::rethrow_exception(past[0]);
      } catch (const VelError& e) {
        const std::string name(c.p->name);
        EXPECT_EQ(e.Source(), "clsKorProbe." + name);
        EXPECT_EQ(trasso::WhatHappened(e), "Get " + name + " gave its unknown value: The reply to " +
                                               std::string(c.p->query) + " could not be read: \"" +
                                               c.replies.back() + "\"");
      }
      // The prefix marks the returned number as no real reading, in the same way as for a reply of
      // dashes.
      EXPECT_EQ(driver.Prefix().ToString(), "---");
    }
  }
}

// A member's check judges each reply the row reads once, the last one too: one read at a try
// ends the repeats with its value, and one refused at every try fails in the row's words with
// the last reply as their cause.
TEST_F(Engine, AMembersCheckJudgesEachReplyOnce) {
  // The value -1 stands for a failing read, which works because none of the replies is negative.
  struct Case {
    std::vector<std::string> replies;  // the tries (the retry limit is theirs less one)
    double result;                     // -1: the read fails
  };
  const Case cases[] = {
      {{"12.5"}, 12.5},
      {{"99", "12.5"}, 12.5},
      {{"99", "98"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replies.front() + " x" + std::to_string(c.replies.size()));
    std::vector<std::string> judged;
    // The check turns a value down by throwing. A 99 is above 50 and causes a repeat, and 12.5
    // ends the tries. Each text is noted before the judgement, so refused replies are listed too.
    const driver::Hooks hooks{.check = [&](double value, const std::string& text) {
      judged.push_back(text);
      if (value > 50) RaiseRuntime(rt::TypeMismatch);
    }};
    FakePort::Script script;
    for (const auto& r : c.replies) {
      script.push_back(kErrOk);
      script.push_back({std::string(kRfLevel.query), r});
    }
    auto port = Attach(script, static_cast<int16_t>(c.replies.size() - 1));
    if (c.result < 0) {
      try {
        driver.GetNumber(kRfLevel, hooks);
        ADD_FAILURE() << "read";
      } catch (const VelError& e) {
        EXPECT_EQ(trasso::WhatHappened(e), "Get MeasureRfLevel failed: The reply to READ:ATSC:LEV? could not be "
                                           "read: \"" + c.replies.back() + "\"");
      }
    } else {
      EXPECT_DOUBLE_EQ(driver.GetNumber(kRfLevel, hooks), c.result);
    }
    // Equal lists mean that each reply was judged once and in the order it came, the last one
    // included.
    EXPECT_EQ(judged, c.replies);
    EXPECT_TRUE(port->done());
  }
}

// A try's refusal belongs to that try: a last reply the command layer did not take (it holds
// "---") is read as the row reads one, not refused for what the reply before it was.
TEST_F(Engine, ALastReplyTheLayerDidNotTakeIsReadNotRefusedForTheTryBefore) {
  std::vector<std::string> judged;
  const driver::Hooks hooks{.check = [&](double value, const std::string& text) {
    judged.push_back(text);
    if (value > 50) RaiseRuntime(rt::TypeMismatch);
  }};
  // With the limit at 1 there are two tries. The check refuses the 99, and the dashes then end the
  // read as 0 with a prefix, so the refusal of the first try must not be raised after the second.
  auto port = Attach({kErrOk, {std::string(kRfLevel.query), "99"}, kErrOk, {std::string(kRfLevel.query), "---"}}, 1);
  EXPECT_DOUBLE_EQ(driver.GetNumber(kRfLevel, hooks), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  // The result 0 is not a measured value, and this is what tells a caller so.
  EXPECT_FALSE(driver.ValueCame());
  // For the dashes the check is called with an empty text. A check that relies on its text has to
  // cope with that.
  EXPECT_EQ(judged, (std::vector<std::string>{"99", ""}));
  EXPECT_TRUE(port->done());
}

TEST_F(Engine, ADirectErrorOfAnotherPropertyIsAnOrdinaryFailureOfTheCaller) {
  Attach({kErrOk, {"SENS:ATSC:EQU:MODE?", "X"}});
  VelError e = Expect([&] { driver.InputPort(); });
  // The inner error has the number 2004 as well, so the source and the text below are what show
  // that it was reworded and not passed on.
  EXPECT_EQ(e.Number(), k2004);
  EXPECT_EQ(e.Source(), "clsKorProbe.InputPort");
  EXPECT_EQ(e.Description(), "Get InputPort failed");
}

TEST_F(Engine, NumericGets) {
  // The limit is 0, so each reply is final, even "abc" and 40000, which are not among the expected
  // ones. The first cannot be converted and the second is above 32767, the largest 16-bit value.
  auto port = Attach({kErrOk, {"SENSE:ATSC:BER:INTEGRATION?", "100"},
                      kErrOk, {"SENSE:ATSC:BER:INTEGRATION?", "abc"},
                      kErrOk, {"SENSE:ATSC:BER:INTEGRATION?", "40000"},
                      kErrOk, {"READ:ATSC:LEV?", "<-23.5 (dBm)"},
                      kErrOk, {"READ:ATSC:LEV?", "---"}});
  EXPECT_EQ(driver.GetNumber(kBerInt), 100);
  EXPECT_EQ(Expect([&] { driver.GetNumber(kBerInt); }).Description(), "Get SpecFuncMinBerIntegration failed");
  EXPECT_EQ(Expect([&] { driver.GetNumber(kBerInt); }).Number(), k2004);  // outside 16 bits
  EXPECT_DOUBLE_EQ(driver.GetNumber(kRfLevel), -23.5);
  // The sign before the number and the unit after it are split off and kept, so a reading below
  // the measuring range can still be recognised.
  EXPECT_EQ(driver.Prefix().ToString(), "<");
  EXPECT_EQ(driver.Postfix().ToString(), "(dBm)");
  EXPECT_DOUBLE_EQ(driver.GetNumber(kRfLevel), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  EXPECT_TRUE(port->done());
}

TEST_F(Engine, BooleanAndTextGets) {
  // A state may come as a digit or as a word. Anything else fails and does not count as false, and
  // a text read drops the quotes and the remark in parentheses.
  Attach({kErrOk, {"READ:ATSC:MPEG:SYNC?", "1"}, kErrOk, {"READ:ATSC:MPEG:SYNC?", "false"},
          kErrOk, {"READ:ATSC:MPEG:SYNC?", "maybe"}, kErrOk, {"READ:ATSC:MPEG:SYNC?", "\"text (p)\""}});
  EXPECT_TRUE(driver.GetBool(kLocked));
  EXPECT_FALSE(driver.GetBool(kLocked));
  EXPECT_EQ(Expect([&] { driver.GetBool(kLocked); }).Description(), "Get MeasureMpegTsUnSync failed");
  EXPECT_EQ(driver.GetText(kLocked), "text");
}

TEST_F(Engine, AStopRequestGivesZeroAndLeavesThePrefixAtDashes) {
  driver.mode = 7;  // the guard lets a stop pass
  run.Start();
  run.Stop();
  // Both queries are still sent and answered. The values 12.5 and ON are then dropped, so ON gives
  // 0 here although it normally reads as 1.
  auto port = Attach({kErrOk, {"READ:ATSC:LEV?", "12.5"}, kErrOk, {"SENSE:ATSC:EQU?", "ON"}});
  EXPECT_DOUBLE_EQ(driver.GetNumber(kRfLevel), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  EXPECT_EQ(driver.ResponseString().ToString(), "");  // nothing parsed
  EXPECT_EQ(driver.GetWord(kEqualizer), 0);
  EXPECT_TRUE(port->done());
}

TEST_F(Engine, TheMeasurementModeGuard) {
  auto port = Attach({kErrOk, {"READ:ATSC:LEV?", "1"}});
  driver.mode = 1;
  EXPECT_DOUBLE_EQ(driver.GetNumber(kRfLevel), 1);
  driver.mode = 5;
  // The script is already used up, so a query in mode 5 would show. The guard refuses before
  // anything goes out and sets the prefix to dashes.
  VelError e = Expect([&] { driver.GetNumber(kRfLevel); });
  EXPECT_EQ(e.Number(), k2016);
  EXPECT_EQ(e.Source(), "clsKorProbe.MeasureRfLevel");
  EXPECT_EQ(e.Description(), "Wrong measurement mode selected");
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  run.Start();
  run.Stop();
  // Mode 5 is still set. The ordinary row would return 0 during a stop, as in the test before,
  // while this one raises.
  EXPECT_EQ(Expect([&] { driver.GetNumber(kRfLevelStrict); }).Number(), k2016);  // no stop test
  EXPECT_TRUE(port->done());
}

TEST_F(Engine, HooksAndADoneError) {
  int guards = 0, afters = 0, cleanups = 0;
  driver::Hooks hooks{.guard = [&] { ++guards; }, .after = [&] { ++afters; }, .cleanup = [&] { ++cleanups; }};
  // The SAW filter let takes the receiver's base+2011 as done.
  auto port = Attach({kErrOk, FakePort::Raise("SENSE:ATSC:FILTER:SAW MHZ6", FakePort::Error(trasso::kErrBase + 2011, "x")),
                      kErrOk, FakePort::Raise("SENSE:ATSC:FILTER:SAW MHZ6", FakePort::Error(trasso::kErrBase + 2012, "x")),
                      {"SYST:ERR?", "-221,\"Settings conflict\""}});
  driver.Let(kSaw, 6, hooks);
  EXPECT_EQ(afters, 1);
  VelError e = Expect([&] { driver.Let(kSaw, 6, hooks); });
  EXPECT_EQ(e.Description(), "Let StatusSawFilterBW failed.  Error : -221,\"Settings conflict\"");
  EXPECT_EQ(afters, 1);
  // The first let met an error that counts as done and ran after but not cleanup; the second
  // failed and ran cleanup but not after. The guard ran for both.
  EXPECT_EQ(cleanups, 1);
  EXPECT_EQ(guards, 2);
  EXPECT_TRUE(port->done());
  // A guard that refuses stops the let before anything is sent.
  Attach({});
  // The error thrown by a guard reaches the caller with its own text and is not reworded as a
  // failed let.
  driver::Hooks refuse{.guard = [&] { throw VelError(driver::kordrv::Raised(driver::kordrv::kBadInputPort), "clsKorProbe.X", "Wrong input port selected"); }};
  EXPECT_EQ(Expect([&] { driver.Let(kSaw, 6, refuse); }).Description(), "Wrong input port selected");
}

TEST_F(Engine, TheHandlersOwnQueueRead) {
  // Its failure replaces the property's error.
  Attach({kErrOk, FakePort::Raise("SENSE:ATSC:AGC?", FakePort::TimedOut()), FakePort::Raise("SYST:ERR?", FakePort::Dropped())});
  VelError e = Expect([&] { driver.GetWord(kLoopAgc); });
  EXPECT_EQ(e.Number(), FakePort::Dropped().Number());
  // While a stop is requested the text is empty.
  run.Start();
  auto port = Attach({kErrOk, FakePort::Raise("SENSE:ATSC:AGC SLOW", FakePort::Error(trasso::kErrBase + 2011, "x")),
                      FakePort::Raise("SYST:ERR?", FakePort::TimedOut())});
  // The cleanup hook runs before the handler asks for the error text, so requesting the stop there
  // places it exactly between the failure and that read. The time-out of the queue read is then
  // swallowed and the text after "Error : " stays empty.
  driver::Hooks stop{.cleanup = [&] { run.Stop(); }};
  e = Expect([&] { driver.Let(kLoopAgc, 0, stop); });
  EXPECT_TRUE(port->done());
  EXPECT_EQ(e.Description(), "Let SpecFuncLoopAgc failed.  Error : ");
}

TEST_F(Engine, AnErrorQueueThatNeverClearsFailsTheMemberAndSaysSo) {
  // Each command gets the answer "1", the error queue included, so the queue never reports that it
  // is empty. The driver has to give up by itself or the call would not return.
  auto port = std::make_shared<FakePort>(FakePort::Rule([](const std::string&) { return std::optional<std::string>("1"); }));
  driver.Attach(port, 10);
  VelError e = Expect([&] { driver.GetWord(kLoopAgc); });
  EXPECT_EQ(e.Number(), k2004);
  // Finding the text at position 0 means that the description starts with it; what follows is left
  // open.
  EXPECT_EQ(e.Description().rfind("Get SpecFuncLoopAgc failed.  Error : The receiver's error queue did not clear", 0), 0u)
      << e.Description();
}

}  // namespace
}  // namespace vel::test
