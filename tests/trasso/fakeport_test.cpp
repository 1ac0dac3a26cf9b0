// The scripted fake port that the driver's protocol tests stand on.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/com/ComObject.h"
#include "support/FakePort.h"

namespace vel {
namespace {

using trasso::PortKind;

// Drives a scripted port through its public calls and checks what it answers, records and reports.
// A port is built from a list of command and reply pairs, or from a rule function, and must be
// opened before its transfers. Each scripted transfer uses up the next entry, and done() tells
// whether the script was played to its end. Errors can be scripted, or injected by transfer number
// or by command. The last test puts the fake in place of a real port under its identifier.
TEST(FakePort, ScriptPlaysInOrderAndRecordsTimeouts) {
  FakePort port({{"SYST:ERR?", "0,\"No error\""},
                 {"SYST:MODE ATSC", std::nullopt},
                 {"*IDN?", "Kor,CX,1,2"}});
  port.setOpen(true);
  EXPECT_EQ(port.Query("SYST:ERR?"), "0,\"No error\"");
  port.Write("SYST:MODE ATSC");
  port.setTimeout(5);
  std::string answer;
  port.Send("*IDN?", &answer);
  EXPECT_EQ(answer, "Kor,CX,1,2");
  EXPECT_TRUE(port.done());
  EXPECT_EQ(port.sent(), (std::vector<std::string>{"SYST:ERR?", "SYST:MODE ATSC", "*IDN?"}));
  // One time-out is recorded per transfer, so setTimeout(5) shows up only in the third.
  EXPECT_EQ(port.timeouts(), (std::vector<float>{trasso::kDefaultTimeout, trasso::kDefaultTimeout, 5.0f}));
}

TEST(FakePort, ReportsWrongMissingAndExtraTransfers) {
  {  // wrong command: the failure names the index, what was expected and what came
    FakePort port({{"A?", "1"}});
    port.setOpen(true);
    // The outer macro demands exactly one non-fatal failure, the port's own; if VelError were not
    // thrown, EXPECT_THROW would add a second and the check would fail. Script entries count from
    // 0, transfers from 1.
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(port.Query("B?"), VelError),
                            "exchange [0] expected write \"A?\", answered \"1\", got transfer #1 Query(\"B?\")");
    EXPECT_FALSE(port.done());
  }
  {  // a read where the receiver was to stay silent
    FakePort port({{"MODE ATSC", std::nullopt}});
    port.setOpen(true);
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(port.Query("MODE ATSC"), VelError), "waits for a reply");
  }
  {  // extra
    FakePort port({{"A", std::nullopt}});
    port.setOpen(true);
    port.Write("A");
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(port.Write("A"), VelError), "nothing more was expected");
  }
  {  // missing
    FakePort port({{"A", std::nullopt}, {"B", std::nullopt}});
    port.setOpen(true);
    port.Write("A");
    // The result is kept because it carries a message as well as a truth value.
    auto r = port.done();
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("[1] write \"B\", nothing read"), std::string::npos) << r.message();
  }
}

TEST(FakePort, RaisesScriptedAndInjectedErrors) {
  FakePort port({FakePort::Raise("X?", FakePort::Busy()), {"X?", "7"}, {"Y", std::nullopt}});
  // Transfers count from 1 and a scripted error counts too: busy is 1, the answer "7" is 2, and
  // the first write of "Y" is 3.
  port.FailAt(3, FakePort::SendTimedOut());
  port.setOpen(true);
  try {
    port.Query("X?");
    FAIL() << "no error";
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), trasso::kErrBusy);
  }
  EXPECT_EQ(port.Query("X?"), "7");
  try {
    port.Write("Y");  // the third transfer: injected, the script entry stays
    FAIL() << "no error";
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), trasso::kErrTimeout);
    EXPECT_NE(e.Description().find("Send timed out"), std::string::npos);
  }
  port.Write("Y");
  EXPECT_TRUE(port.done());
}

TEST(FakePort, RuleAnswersLoopsAndSilenceTimesOut) {
  int errors = 2;
  FakePort port([&](const std::string& cmd) -> std::optional<std::string> {
    // The count is tested before it drops: 2 and 1 give the error, 0 gives "No error", so the loop
    // below counts two reads.
    if (cmd == "SYST:ERR?") return errors-- > 0 ? "-100,\"Command error\"" : "0,\"No error\"";
    return std::nullopt;
  });
  port.FailOn("BAD", FakePort::Error(trasso::kErrDeviceError, "refused"), 1);
  port.setOpen(true);
  int reads = 0;
  while (port.Query("SYST:ERR?") != "0,\"No error\"" && reads < 10) ++reads;
  EXPECT_EQ(reads, 2);
  EXPECT_THROW(port.Write("BAD"), VelError);
  port.Write("BAD");  // only once
  // The rule returns no reply here, which a query turns into an error, while a write accepts it.
  EXPECT_THROW(port.Query("SILENT?"), VelError);
  EXPECT_TRUE(port.done());
}

TEST(FakePort, BinaryReadsTakeBytesFromTheReplyStream) {
  // The zero byte is appended separately because a string built from a literal would end at it.
  // The eight bytes are read below as 1 + 1 + 1 + 5.
  FakePort port({{"READ:BUFFER:PCX?", std::string("#15AB") + '\0' + "DE"}});
  port.setOpen(true);
  EXPECT_EQ(port.ReadBytes(1, "READ:BUFFER:PCX?"), ByteArray{'#'});
  EXPECT_EQ(port.ReadBytes(1), ByteArray{'1'});
  EXPECT_EQ(port.ReadBytes(1), ByteArray{'5'});
  EXPECT_EQ(port.ReadBytes(5), (ByteArray{'A', 'B', 0, 'D', 'E'}));
  EXPECT_TRUE(port.done());
  // Nothing left: a stray read is reported.
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW(port.ReadBytes(1), VelError), "nothing more was expected");
}

TEST(FakePort, ClosedPortRaises40006AndOpenCanBeRefused) {
  FakePort port({}, PortKind::Comm);
  EXPECT_EQ(port.Settings()->Name(), "RS232");
  try {
    // The closed port must raise before it looks at the empty script, or an extra-transfer failure
    // would be reported as well.
    port.Write("X");
    FAIL() << "no error";
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), trasso::kErrNotOpen);
  }
  port.OnOpen([](IOmnivalNode& g) { return g.Item("Comm Port")->Value().ToString() == "3"; });
  port.setOpen(true);
  // A refused open raises nothing; only Open() shows it.
  EXPECT_FALSE(port.Open());
  port.Settings()->Item("Comm Port")->setList("COM3=3");
  port.Settings()->Item("Comm Port")->setValue(Variant("3"));
  port.setOpen(true);
  EXPECT_TRUE(port.Open());
  port.Drop();
  EXPECT_FALSE(port.Open());
}

TEST(FakePort, InjectedUnderAnIdentifier) {
  auto port = std::make_shared<FakePort>(FakePort::Script{}, PortKind::Ethernet);
  {
    FakePort::Inject inject("Trasso.clsEthernet", port);
    auto made = CreateObjectAs<ITrassoPort>("Trasso.clsEthernet");
    // Both sides are compared as the same interface, since the bases of one object can lie at
    // different addresses.
    EXPECT_EQ(made.get(), static_cast<ITrassoPort*>(port.get()));
    EXPECT_EQ(made->Settings()->Name(), "TCP/IP");
    EXPECT_TRUE(QueryInterface<ITrassoText>(made));
    EXPECT_TRUE(QueryInterface<ITrassoBinary>(made));
  }
  // Afterwards the identifier reaches the library again (or fails without it), never the fake.
  try {
    auto again = CreateObject("Trasso.clsEthernet");
    // The injection ended with the block above, though the fake itself is still alive here.
    EXPECT_NE(again.get(), static_cast<ComObject*>(port.get()));
  } catch (const VelError&) {
  }
}

}  // namespace
}  // namespace vel
