// The command and query layer: queue emptying, repeats, stop rules, the traffic log.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "driver/core/KorIdentity.h"
#include "platform/eventlog/ChronelLog.h"
#include "tests/common/TempFolder.h"
#include "tests/driver/CxSettingsFixture.h"
#include "tests/driver/DriverFixture.h"

namespace vel::test {
namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Commands : public DriverTest {
 protected:
  std::shared_ptr<FakePort> Attach(FakePort::Script script, int16_t limit = 10) {
    auto port = std::make_shared<FakePort>(std::move(script));
    driver.Attach(port, limit);
    return port;
  }
  std::shared_ptr<FakePort> Attach(FakePort::Rule rule, int16_t limit = 10) {
    auto port = std::make_shared<FakePort>(std::move(rule));
    driver.Attach(port, limit);
    return port;
  }
  int Sent(const FakePort& port, const std::string& cmd) {
    int n = 0;
    for (const auto& s : port.sent()) n += s == cmd;
    return n;
  }
  CxProbe driver;
};

TEST_F(Commands, AReplyWithDashesIsAskedForElevenTimesThenReturned) {
  FakePort::Script script;
  for (int i = 0; i < 11; ++i) {
    script.push_back(kErrOk);
    script.push_back({"READ:RF:LEVEL?", i < 10 ? "---" : "--- last"});
  }
  auto port = Attach(script);
  std::string answer;
  driver.SendCommand("READ:RF:LEVEL?", &answer);
  EXPECT_EQ(answer, "--- last");
  EXPECT_DOUBLE_EQ(clock->Waited(), 10);
  EXPECT_TRUE(port->done());
}

TEST_F(Commands, ExpectedWordsAreCaseSensitiveSubstrings) {
  struct Case {
    std::optional<std::string> words;
    const char* reply;
    bool accepted;
  };
  const Case cases[] = {
      {"SLOW,FAST", "SLOW", true},   {"SLOW,FAST", "FAST", true},    {"SLOW,FAST", "xFASTy", true},
      {"SLOW,FAST", "slow", false},  {"SLOW,", "anything", true},    {"", "SLOW", false},
      {std::nullopt, "12.5", true},  {std::nullopt, "1---2", false}, {"0,1", "10", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.words.value_or("(none)")) + " / " + c.reply);
    const std::string reply = c.reply;
    auto port = Attach([reply](const std::string& cmd) -> std::optional<std::string> {
      return cmd == "SYST:ERR?" ? std::string(kNoErrorText()) : reply;
    }, 1);
    std::string answer;
    driver.SendCommand("Q?", &answer, c.words);
    EXPECT_EQ(answer, reply);
    EXPECT_EQ(Sent(*port, "Q?"), c.accepted ? 1 : 2);
  }
}

TEST_F(Commands, TransientErrorsAreRepeatedUpToTheLimitThenPassedOn) {
  // Ten time-outs and a busy link, then the answer: the eleventh try succeeds.
  auto port = Attach([n = 0](const std::string& cmd) mutable -> std::optional<std::string> {
    if (cmd == "SYST:ERR?") return std::string(kNoErrorText());
    if (++n <= 10) throw n % 2 ? FakePort::TimedOut() : FakePort::Busy();
    return "7";
  });
  std::string answer;
  driver.SendCommand("Q?", &answer);
  EXPECT_EQ(answer, "7");
  EXPECT_EQ(Sent(*port, "Q?"), 11);

  // The eleventh consecutive one is passed on unchanged.
  port = Attach([](const std::string& cmd) -> std::optional<std::string> {
    if (cmd == "SYST:ERR?") return std::string(kNoErrorText());
    throw FakePort::TimedOut();
  });
  try {
    driver.SendCommand("Q?", &answer);
    ADD_FAILURE();
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), trasso::kErrTimeout);
    EXPECT_EQ(e.Source(), "FakePort");
  }
  EXPECT_EQ(Sent(*port, "Q?"), 11);

  // With the limit 0 the first is.
  port = Attach({kErrOk, FakePort::Raise("Q?", FakePort::TimedOut())}, 0);
  EXPECT_THROW(driver.SendCommand("Q?", &answer), VelError);
  EXPECT_TRUE(port->done());
}

TEST_F(Commands, ACommandThatCouldNotBeWrittenInTimeIsNotSentAgain) {
  for (const char* text : {"Send timed out after 5 s", "SEND TIMED OUT", "link: send Timed Out"}) {
    auto port = Attach({kErrOk, FakePort::Raise("SENS:FREQ:CENT 1", FakePort::Error(trasso::kErrTimeout, text))});
    try {
      driver.SendCommand("SENS:FREQ:CENT 1");
      ADD_FAILURE() << text;
    } catch (const VelError& e) {
      EXPECT_EQ(e.Description(), text);
    }
    EXPECT_TRUE(port->done());
    EXPECT_DOUBLE_EQ(clock->Waited(), 0);
  }
}

TEST_F(Commands, WhichErrorsEachOperationRepeats) {
  struct Case {
    const char* what;
    VelError error;
    bool sendRepeats;   // SendCommand
    bool queryRepeats;  // QueryString
    bool writeRepeats;  // WriteCommand
    bool queueRepeats;  // ReadErrorQueue
  };
  // A reply the port could not hand over, or one too long, came: a query asks again.
  const Case cases[] = {
      {"time-out", FakePort::TimedOut(), true, true, true, false},
      {"busy", FakePort::Busy(), true, true, true, true},
      {"type mismatch", VelError(rt::TypeMismatch, "x", "Type mismatch"), true, true, false, false},
      {"reply too long", FakePort::Error(trasso::kErrReplyTooLong, "too long"), true, true, false, false},
      {"receiver error", FakePort::Error(trasso::kErrDeviceError, "refused"), false, false, false, false},
      {"dropped link", FakePort::Dropped(), false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto once = [&](const std::string& failing) {
      return Attach([failing, error = c.error, n = 0](const std::string& cmd) mutable -> std::optional<std::string> {
        if (cmd == failing && n++ == 0) throw error;
        if (cmd == "SYST:ERR?") return std::string(kNoErrorText());
        return "1";
      });
    };
    auto expect = [&](bool repeats, const std::function<void()>& call) {
      if (repeats) {
        EXPECT_NO_THROW(call());
      } else {
        try {
          call();
          ADD_FAILURE() << "not passed on";
        } catch (const VelError& e) {
          EXPECT_EQ(e.Number(), c.error.Number());  // unchanged
          EXPECT_EQ(e.Source(), c.error.Source());
          EXPECT_EQ(e.Description(), c.error.Description());
        }
      }
    };
    std::string answer;
    once("Q?");
    expect(c.sendRepeats, [&] { driver.SendCommand("Q?", &answer); });
    once("Q?");
    expect(c.queryRepeats, [&] { driver.QueryString(std::string("Q?")); });
    once("W");
    expect(c.writeRepeats, [&] { driver.WriteCommand("W"); });
    once("SYST:ERR?");
    expect(c.queueRepeats, [&] { driver.ReadErrorQueue(); });
  }
}

// A query that went unanswered is asked again once the queue has named nothing for it.
TEST_F(Commands, QueryStringReadsTheQueueBeforeItsRepeatAndWriteCommandRepeatsTheWrite) {
  auto port = Attach({kErrOk, FakePort::Raise("*IDN?", FakePort::TimedOut()), kErrOk, {"*IDN?", "Kor,Cx3,123,4.48"}});
  EXPECT_EQ(driver.QueryString(std::string("*IDN?")), "Kor,Cx3,123,4.48");
  EXPECT_TRUE(port->done());
  port = Attach({kErrOk, FakePort::Raise("SYST:RES", FakePort::Busy()), {"SYST:RES", std::nullopt}});
  driver.WriteCommand("SYST:RES");
  EXPECT_TRUE(port->done());
  // A read without a command neither empties the queue nor logs a command.
  port = Attach({{std::nullopt, "more"}});
  EXPECT_EQ(driver.QueryString(), "more");
  EXPECT_TRUE(port->done());
}

// The one rule of every query, for each operation that asks one: a refusal the receiver
// names after a try (its queue naming an error that a lost reply does not itself cause) is
// the answer, raised at once; a reply that came but could not be read, and one that did not
// come, is asked again, the queue read before the repeat.
TEST_F(Commands, ARefusalIsTheAnswerAtOnceAndAReplyThatCouldNotBeReadIsAskedAgain) {
  const auto reads = [](const std::string& reply) {
    if (reply != "1") RaiseRuntime(rt::TypeMismatch);
  };
  struct Operation {
    const char* name;
    std::function<std::string(CxProbe&)> ask;
  };
  const Operation operations[] = {
      {"SendCommand", [&](CxProbe& d) {
         std::string answer;
         d.SendCommand("Q?", &answer, std::nullopt, ",", reads);
         return answer;
       }},
      {"QueryString", [&](CxProbe& d) {
         std::string reply;
         d.QueryString(std::string("Q?"), reply, reads);
         return reply;
       }},
      {"QueryBinary", [](CxProbe& d) {
         const ByteArray bytes = d.QueryBinary(1, std::string("Q?")).ToBytes();
         return std::string(bytes.begin(), bytes.end());
       }},
  };
  const std::string refusal = "-221,\"Settings conflict\"";
  struct Row {
    const char* what;
    std::optional<std::string> first;  // the first try's reply (none: it times out)
    std::string queue;                 // what the queue names after it
    bool refused;
    bool binaryToo;  // a byte block has no reading: only rows of a reply that did not come
  };
  const Row rows[] = {
      {"no reply, a refusal in the queue", std::nullopt, refusal, true, true},
      {"no reply, the error a lost reply causes", std::nullopt, "-410,\"Query INTERRUPTED\"", false, true},
      {"no reply, an input buffer overrun", std::nullopt, "-363,\"Input buffer overrun\"", false, true},
      {"no reply, nothing in the queue", std::nullopt, kNoErrorText(), false, true},
      {"no reply, a refusal written with blanks", std::nullopt, " -221 , \"Settings conflict\"", true, true},
      // A late reply read in place of the queue's answer names nothing: not the queue's form.
      {"no reply, a frequency read as the queue's answer", std::nullopt, "474000000", false, true},
      {"no reply, a level read as the queue's answer", std::nullopt, "12.5", false, true},
      {"no reply, a number and a word", std::nullopt, "5,OFF", false, true},
      {"no reply, a quote left open", std::nullopt, "-221,\"Settings conflict", false, true},
      {"an empty line", "", kNoErrorText(), false, false},
      {"line noise", "#?x!~", kNoErrorText(), false, false},
      {"line noise, then a refusal in the queue", "#?x!~", refusal, true, false},
  };
  for (const Operation& op : operations) {
    for (const Row& row : rows) {
      if (std::string(op.name) == "QueryBinary" && !row.binaryToo) continue;
      SCOPED_TRACE(std::string(op.name) + ", " + row.what);
      auto port = Attach([&, tries = 0, queue = 0](const std::string& cmd) mutable -> std::optional<std::string> {
        if (cmd == "SYST:ERR?") return ++queue == 2 ? row.queue : std::string(kNoErrorText());
        return ++tries == 1 ? row.first : std::optional<std::string>("1");
      });
      clock->ResetWaited();
      try {
        EXPECT_EQ(op.ask(driver), "1");
        EXPECT_FALSE(row.refused) << "no error";
        EXPECT_EQ(Sent(*port, "Q?"), 2);
      } catch (const VelError& e) {
        EXPECT_TRUE(row.refused) << e.Description();
        EXPECT_EQ(Sent(*port, "Q?"), 1) << "a refusal is not asked again";
        EXPECT_EQ(e.Description(), row.queue);
        EXPECT_FALSE(trasso::IsCommunicationFault(e));
        EXPECT_DOUBLE_EQ(clock->Waited(), 0);
      }
    }
  }

  // A reply unreadable at every try is asked within the retry limit and returned as it came.
  for (const int16_t limit : {10, 0}) {
    SCOPED_TRACE(limit);
    auto port = Attach(Always("ZORK"), limit);
    std::string reply;
    CxProbe::Verdict verdict = driver.QueryString(std::string("Q?"), reply, reads);
    EXPECT_EQ(reply, "ZORK");
    EXPECT_EQ(Sent(*port, "Q?"), limit + 1);
    // The verdict of the last try: unread, and why (the reading's own refusal).
    EXPECT_EQ(verdict.end, CxProbe::Asked::Unread);
    EXPECT_TRUE(verdict.refusal);
    port = Attach(Always("ZORK"), limit);
    std::string answer;
    verdict = driver.SendCommand("Q?", &answer, std::nullopt, ",", reads);
    EXPECT_EQ(answer, "ZORK");
    EXPECT_EQ(Sent(*port, "Q?"), limit + 1);
    EXPECT_EQ(verdict.end, CxProbe::Asked::Unread);
    EXPECT_TRUE(verdict.refusal);
  }
}

// A query whose reply could not be read at any try costs its repeats once: asked again, it is
// asked once, until a reply of it reads or the driver forgets (a new pass, a new link); a
// reply that did not come is repeated as ever, and other queries keep their repeats.
TEST_F(Commands, AQueryUnreadableAtEveryTryIsAskedOnceUntilForgotten) {
  const auto reads = [](const std::string& reply) {
    if (reply != "1") RaiseRuntime(rt::TypeMismatch);
  };
  std::string reply = "ZORK";
  int timeouts = 0;
  auto port = Attach([&](const std::string& cmd) -> std::optional<std::string> {
    if (cmd == "SYST:ERR?") return std::string(kNoErrorText());
    if (cmd == "Q?" && timeouts > 0) {
      --timeouts;
      throw FakePort::TimedOut();
    }
    return cmd == "Q?" ? reply : "ZORK";
  });
  auto ask = [&](const std::string& cmd) {
    const int before = Sent(*port, cmd);
    clock->ResetWaited();
    std::string came;
    driver.QueryString(cmd, came, reads);
    return Sent(*port, cmd) - before;
  };
  EXPECT_EQ(ask("Q?"), 11);
  EXPECT_EQ(ask("Q?"), 1);
  EXPECT_DOUBLE_EQ(clock->Waited(), 0);
  EXPECT_EQ(ask("R?"), 11) << "another query keeps its repeats";
  timeouts = 2;
  EXPECT_EQ(ask("Q?"), 3) << "a reply that did not come is asked again";
  driver.ForgetUnreadReplies();
  EXPECT_EQ(ask("Q?"), 11);
  reply = "1";
  EXPECT_EQ(ask("Q?"), 1);
  reply = "ZORK";
  EXPECT_EQ(ask("Q?"), 11) << "a reply that read forgets the query's past";
  // "---" is a value the receiver has not got yet: its repeats are not spared.
  reply = "---";
  EXPECT_EQ(ask("Q?"), 11);
  EXPECT_EQ(ask("Q?"), 11);
}

// Before a query is asked again, the queue is read and emptied of what the lost reply left
// (-410), so that the next read of it names what the repeat itself caused; a command's queue
// is emptied before its repeat.
TEST_F(Commands, TheQueueIsEmptiedBeforeEveryRepeat) {
  struct Case {
    const char* what;
    std::function<void(CxProbe&)> call;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"a query, its reply lost, -410 left in the queue",
       [](CxProbe& d) {
         std::string answer;
         d.SendCommand("Q?", &answer);
       },
       {"SYST:ERR?", "Q?", "SYST:ERR?", "SYST:ERR?", "Q?"}},
      {"QueryString, its reply lost, -410 left in the queue",
       [](CxProbe& d) { d.QueryString(std::string("Q?")); },
       {"SYST:ERR?", "Q?", "SYST:ERR?", "SYST:ERR?", "Q?"}},
      {"a command on a busy link", [](CxProbe& d) { d.SendCommand("C"); },
       {"SYST:ERR?", "C", "SYST:ERR?", "SYST:ERR?", "C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto port = Attach([first = true, queue = 0](const std::string& cmd) mutable -> std::optional<std::string> {
      if (cmd == "SYST:ERR?") return ++queue == 2 ? "-410,\"Query INTERRUPTED\"" : std::string(kNoErrorText());
      if (std::exchange(first, false)) throw cmd == "C" ? FakePort::Busy() : FakePort::TimedOut();
      return cmd == "C" ? std::nullopt : std::optional<std::string>("1");
    });
    c.call(driver);
    EXPECT_EQ(port->sent(), c.sent);
  }
}

TEST_F(Commands, BinaryTransfers) {
  auto port = Attach({kErrOk, {"READ:BUFFER:PCX?", "#14abcd"}});
  Variant v = driver.QueryBinary(2, std::string("READ:BUFFER:PCX?"));
  EXPECT_EQ(v.ToBytes(), (ByteArray{'#', '1'}));
  EXPECT_EQ(driver.QueryBinary(5).ToBytes(), (ByteArray{'4', 'a', 'b', 'c', 'd'}));
  EXPECT_TRUE(port->done());
  port = Attach({kErrOk, FakePort::Raise("X?", FakePort::Dropped())});
  run.Start();
  run.Stop();
  EXPECT_TRUE(driver.QueryBinary(2, std::string("X?")).IsEmpty());  // quietly, after a stop
}

TEST_F(Commands, ErrorQueueIsReadUntilNoErrorAndSkippedOnTheGuiRoute) {
  auto port = Attach({{"SYST:ERR?", "-113,\"Undefined header\""},
                      {"SYST:ERR?", "-222,\"Data out of range\""},
                      kErrOk,
                      {"SYST:MODE ATSC", std::nullopt}});
  driver.SendCommand("SYST:MODE ATSC");
  EXPECT_TRUE(port->done());

  driver.setRoute("GUI");
  port = Attach({{"SYST:MODE ATSC", std::nullopt}, {"SYST:ERR?", "-200,\"Execution error\""}});
  driver.SendCommand("SYST:MODE ATSC");
  // The failure descriptions still read one entry on that route.
  EXPECT_EQ(driver.ReadErrorQueue(), "-200,\"Execution error\"");
  EXPECT_TRUE(port->done());
}

TEST_F(Commands, AnErrorQueueThatNeverClearsEndsAfterABoundedNumberOfReads) {
  int pumps = 0;
  SetPumpEvents([&] { ++pumps; });
  auto port = Attach([](const std::string& cmd) -> std::optional<std::string> {
    return cmd == "SYST:ERR?" ? std::optional<std::string>("0, No error") : std::nullopt;
  });
  try {
    driver.SendCommand("SYST:MODE ATSC");
    ADD_FAILURE();
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), driver::kordrv::kErrorQueueNotCleared);
    EXPECT_NE(e.Description().find("did not clear"), std::string::npos) << e.Description();
    EXPECT_NE(e.Description().find("0, No error"), std::string::npos) << e.Description();
  }
  SetPumpEvents(nullptr);
  EXPECT_EQ(Sent(*port, "SYST:ERR?"), driver::kordrv::kMaxErrorQueueReads);
  EXPECT_EQ(Sent(*port, "SYST:MODE ATSC"), 0);  // nothing sent after it
  EXPECT_GE(pumps, driver::kordrv::kMaxErrorQueueReads - 1);
}

TEST_F(Commands, StopRules) {
  run.Start();
  // A stop requested during the wait of a repeat ends SendCommand at the next repeat point.
  SetPumpEvents([&] { run.Stop(); });
  auto port = Attach({kErrOk, {"Q?", "---"}, kErrOk, {"Q?", "--- again"}});
  std::string answer;
  driver.SendCommand("Q?", &answer);
  EXPECT_EQ(answer, "--- again");
  EXPECT_TRUE(port->done());
  SetPumpEvents(nullptr);

  // While stopped: a repeatable error ends SendCommand quietly, any other is passed on;
  // the plain transfers and the queue read return quietly with an empty result.
  port = Attach({kErrOk, FakePort::Raise("Q?", FakePort::TimedOut()), kErrOk,
                 FakePort::Raise("Q?", FakePort::Dropped()), kErrOk, FakePort::Raise("Q?", FakePort::Dropped()),
                 kErrOk, FakePort::Raise("W", FakePort::Dropped()), FakePort::Raise("SYST:ERR?", FakePort::Dropped())});
  EXPECT_NO_THROW(driver.SendCommand("Q?", &answer));
  EXPECT_THROW(driver.SendCommand("Q?", &answer), VelError);
  EXPECT_EQ(driver.QueryString(std::string("Q?")), "");
  EXPECT_NO_THROW(driver.WriteCommand("W"));
  EXPECT_EQ(driver.ReadErrorQueue(), "");
  EXPECT_TRUE(port->done());
}

TEST_F(Commands, WithoutAPortEveryTransferFails) {
  try {
    driver.SendCommand("Q?");
    ADD_FAILURE();
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), driver::kordrv::kNoPort);
  }
  EXPECT_THROW(driver.QueryString(), VelError);
}

class TrafficLog : public Commands {
 protected:
  TrafficLog() {
    log.setLogFolder(folder.Path());
    log.setFilterFile("");
    log.setCategoryEnabled(5, true);
    log.setCategoryEnabled(6, true);
  }
  ~TrafficLog() override { log.setLogFolder(""); }
  std::string Entries() {
    std::ifstream in(log.EventFile(GetClock().Now()), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    auto eol = text.find('\n');  // past the header line
    return eol == std::string::npos ? std::string() : text.substr(eol + 1);
  }
  TempFolder folder;
  IChronelLog log;
};

TEST_F(TrafficLog, CommandsAndRepliesWithLogMessagesYes) {
  Attach({kErrOk, {"SYST:MODE?", "ATSC"}});
  std::string answer;
  driver.SendCommand("SYST:MODE?", &answer, std::string("ATSC"));
  const std::string entries = Entries();
  EXPECT_NE(entries.find("\"6\",\"Kor\",\"SYST:ERR?\",\"\""), std::string::npos) << entries;
  EXPECT_NE(entries.find("\"5\",\"Kor\",\"\",\"0,\"\"No error\"\"\""), std::string::npos) << entries;
  EXPECT_NE(entries.find("\"6\",\"Kor\",\"SYST:MODE?\",\"\""), std::string::npos) << entries;
  EXPECT_NE(entries.find("\"5\",\"Kor\",\"\",\"ATSC\""), std::string::npos) << entries;
}

TEST_F(TrafficLog, NothingWithLogMessagesNo) {
  driver.Settings()->Item("General.Log Messages")->setValue(Variant("No"));
  auto port = Attach({kErrOk, {"SYST:MODE?", "ATSC"}});
  std::string answer;
  driver.SendCommand("SYST:MODE?", &answer);
  EXPECT_EQ(answer, "ATSC");
  EXPECT_EQ(Entries(), "");
  EXPECT_TRUE(port->done());
  // A value that is no truth value writes nothing either, and never fails.
  driver.Settings()->Item("General.Log Messages")->setList("");
  driver.Settings()->Item("General.Log Messages")->setValue(Variant("maybe"));
  EXPECT_NO_THROW(driver.LogMessage(6, "X", ""));
  EXPECT_EQ(Entries(), "");
}

// A query goes into the log as sent once its command has been written, once for each
// asking: not when its write fails, so that every reply stands under the query it answers.
TEST_F(TrafficLog, AQueryIsLoggedAsSentOnlyOnceItsWriteHasGoneOut) {
  using Script = FakePort::Script;
  const auto dropped = FakePort::Dropped();
  struct Case {
    const char* what;
    Script script;
    std::function<void(CxProbe&)> call;
    size_t logged;  // entries of "X?" as sent
  } cases[] = {
      {"QueryString, its write fails", {kErrOk, FakePort::RaiseInWrite("X?", dropped)},
       [](CxProbe& d) { d.QueryString(std::string("X?")); }, 0},
      {"QueryString, written, no reply, then the query again",
       {kErrOk, FakePort::Raise("X?", FakePort::TimedOut()), kErrOk, {"X?", "1"}},
       [](CxProbe& d) { d.QueryString(std::string("X?")); }, 2},
      {"QueryString, a reply that could not be read, then the query again",
       {kErrOk, {"X?", ""}, kErrOk, {"X?", "Kor,Cx3,123,4.48"}},
       [](CxProbe& d) {
         std::string reply;
         d.QueryString(std::string("X?"), reply, [](const std::string& came) {
           if (!driver::IsIdentity(came)) RaiseRuntime(rt::TypeMismatch);
         });
       }, 2},
      {"QueryString, busy in its write, then written",
       {kErrOk, FakePort::RaiseInWrite("X?", FakePort::Busy()), kErrOk, {"X?", "1"}},
       [](CxProbe& d) { d.QueryString(std::string("X?")); }, 1},
      {"QueryBinary, its write fails", {kErrOk, FakePort::RaiseInWrite("X?", dropped)},
       [](CxProbe& d) { d.QueryBinary(2, std::string("X?")); }, 0},
      {"SendCommand, its write fails", {kErrOk, FakePort::RaiseInWrite("X?", dropped)},
       [](CxProbe& d) {
         std::string answer;
         d.SendCommand("X?", &answer);
       },
       0},
      {"SendCommand, a reply not accepted, then asked again", {kErrOk, {"X?", "---"}, kErrOk, {"X?", "1"}},
       [](CxProbe& d) {
         std::string answer;
         d.SendCommand("X?", &answer);
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = Count(Entries(), "\"6\",\"Kor\",\"X?\"");
    auto port = Attach(c.script);
    try {
      c.call(driver);
    } catch (const VelError&) {
    }
    EXPECT_TRUE(port->done());
    EXPECT_EQ(Count(Entries(), "\"6\",\"Kor\",\"X?\"") - before, c.logged) << Entries();
  }
  // The error queue's own read is a query like any other.
  const size_t queueReads = Count(Entries(), "\"6\",\"Kor\",\"SYST:ERR?\"");
  auto port = Attach({FakePort::RaiseInWrite("SYST:ERR?", dropped)});
  EXPECT_THROW(driver.ReadErrorQueue(), VelError);
  EXPECT_TRUE(port->done());
  EXPECT_EQ(Count(Entries(), "\"6\",\"Kor\",\"SYST:ERR?\""), queueReads);
}

}  // namespace
}  // namespace vel::test
