// The ports of libTrasso.so over real links: TCP loopback and a Unix-domain socket
// to the receiver simulator, a pty pair for the serial port, and the GPIB port on a
// machine without a GPIB library.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/runtime/Clock.h"
#include "platform/trasso/PortSettings.h"
#include "platform/trasso/Trasso.h"
#include "tests/common/TempFolder.h"
#include "tests/common/UnservedPort.h"
#include "tests/trasso/LateReplies.h"
#include "sim/Receiver.h"
#include "sim/Server.h"

namespace vel {
namespace {

using namespace std::chrono_literals;
namespace tr = vel::trasso;

struct Port {
  std::shared_ptr<ITrassoPort> link;
  std::shared_ptr<ITrassoText> text;
  std::shared_ptr<ITrassoBinary> binary;
};

Port Make(const std::string& progId) {
  Port p;
  p.link = CreateObjectAs<ITrassoPort>(progId);
  p.text = QueryInterface<ITrassoText>(p.link);
  p.binary = QueryInterface<ITrassoBinary>(p.link);
  EXPECT_TRUE(p.text && p.binary) << progId << " lacks a view";
  return p;
}

void Set(ITrassoPort& port, const char* item, const Variant& value) {
  auto node = port.Settings()->Item(item);
  node->setList("");
  node->setValue(value);
}

// The error a call raises; fails the test when it raises none.
template <class F>
VelError ErrorOf(F&& f) {
  try {
    f();
  } catch (const VelError& e) {
    return e;
  }
  ADD_FAILURE() << "no error was raised";
  return VelError(0, "", "");
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void LateRepliesNeverShift(Port& port, sim::Receiver& rx, float timeout, int lateMs) {
  test::LateRepliesNeverShift(*port.text, rx.Query("*IDN?"), rx.Query(test::kPilotQuery), timeout, lateMs,
                              [&](int ms) { rx.setDelay(test::kPilotQuery, ms); });
}

void ReenteredCallsTakeTheirOwnReplies(Port& port, sim::Receiver& rx, int lateMs) {
  test::ReenteredCallsTakeTheirOwnReplies(*port.text, rx.Query("*IDN?"), rx.Query(test::kPilotQuery), lateMs,
                                          [&](int ms) { rx.setDelay(test::kPilotQuery, ms); });
}

class EthernetPort : public ::testing::Test {
 protected:
  void SetUp() override {
    mTcp = mServer.ListenTcp();
    mServer.Start();
    mPort = Make("Trasso.clsEthernet");
    Set(*mPort.link, "Remote Host", Variant("127.0.0.1"));
    Set(*mPort.link, "Remote Port", Variant(int32_t{mTcp}));
  }
  sim::Receiver mRx;
  sim::Server mServer{mRx};
  uint16_t mTcp = 0;
  Port mPort;
};

TEST_F(EthernetPort, OpensAndExchangesTextAndBlocks) {
  EXPECT_EQ(mPort.link->Settings()->Name(), "TCP/IP");
  EXPECT_FALSE(mPort.link->Open());
  mPort.link->setOpen(true);
  ASSERT_TRUE(mPort.link->Open());
  const std::string idn = mRx.Query("*IDN?");
  ASSERT_FALSE(idn.empty());
  EXPECT_EQ(mPort.text->Query("*IDN?"), idn);
  std::string answer;
  mPort.text->Send("*IDN?", &answer);
  EXPECT_EQ(answer, idn);
  mPort.text->Write("SYST:REM");
  EXPECT_EQ(mPort.text->Query("SIM:REMOTE?"), "1");
  mPort.text->Send("SYST:LOC");
  mPort.text->Write("*IDN?");
  EXPECT_EQ(mPort.text->Query(), idn);  // a plain read

  // The screen block read in pieces, as the driver reads it; the line feed the
  // receiver may send after a block does not leak into the next reply.
  ASSERT_EQ(mPort.binary->ReadBytes(1, std::string("READ:BUFFER:PCX?")), ByteArray{'#'});
  ByteArray digits = mPort.binary->ReadBytes(1);
  ASSERT_TRUE(digits[0] >= '1' && digits[0] <= '9');
  ByteArray len = mPort.binary->ReadBytes(static_cast<int16_t>(digits[0] - '0'));
  const int size = std::stoi(std::string(len.begin(), len.end()));
  ByteArray data = mPort.binary->ReadBytes(static_cast<int16_t>(size));
  EXPECT_EQ(data.size(), static_cast<size_t>(size));
  EXPECT_EQ(data[0], 0x0A);
  EXPECT_EQ(mPort.text->Query("*IDN?"), idn);

  mPort.link->setOpen(false);
  EXPECT_FALSE(mPort.link->Open());
  EXPECT_EQ(ErrorOf([&] { mPort.text->Query("*IDN?"); }).Number(), tr::kErrNotOpen);
}

TEST_F(EthernetPort, SilentReceiverTimesOutAfterFiveSecondsWhilePumpingEvents) {
  mPort.link->setOpen(true);
  mPort.text->setTimeout(5);
  const auto start = std::chrono::steady_clock::now();
  auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  std::vector<double> pumps;  // when, in seconds after the query began
  SetPumpEvents([&] { pumps.push_back(since()); });
  mRx.setSilent(true);
  VelError e = ErrorOf([&] { mPort.text->Query("*IDN?"); });
  const double took = since();
  SetPumpEvents(nullptr);
  EXPECT_EQ(e.Number(), tr::kErrTimeout);
  EXPECT_EQ(e.Description(), "No reply within 5 s from 127.0.0.1:" + std::to_string(mTcp));
  EXPECT_FALSE(Has(e.Description(), "send timed out"));  // the driver repeats it
  EXPECT_GE(took, 4.95);
  // Events are pumped all through the one wait, in slices of 50 ms: most gaps between two
  // pumps are a slice long (a loaded machine stretches some, not most), and none is a fifth
  // of the wait. None comes after the time-out, as a second wait's would: the port's
  // deadline lies 5 s after it began to wait, before the first pump.
  ASSERT_FALSE(pumps.empty()) << "no events pumped in " << took << " s";
  std::vector<double> gaps;
  double previous = 0;
  for (double t : pumps) {
    gaps.push_back(t - previous);
    previous = t;
  }
  gaps.push_back(took - previous);
  const double longest = *std::max_element(gaps.begin(), gaps.end());
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  EXPECT_LT(gaps[gaps.size() / 2], 0.1) << "the median gap between pumps, in s";
  EXPECT_LT(longest, took / 5) << "the longest gap between pumps, in s";
  const double deadline = pumps.front() + 5.0;
  EXPECT_EQ(std::count_if(pumps.begin(), pumps.end(), [&](double t) { return t > deadline + 0.05; }), 0)
      << "events pumped after the time-out; the wait ended after " << took << " s";
  // A wait blocked past its time-out ends later still; the scheduler alone is not that late.
  EXPECT_LT(took, 7.5);
  EXPECT_TRUE(mPort.link->Open());
}

TEST_F(EthernetPort, LateReplyOfATimedOutQueryIsNotTakenForTheNextOne) {
  mPort.link->setOpen(true);
  mPort.text->setTimeout(0.1f);
  mRx.setDelay("SYST:ERR?", 300);
  EXPECT_EQ(ErrorOf([&] { mPort.text->Query("SYST:ERR?"); }).Number(), tr::kErrTimeout);
  std::this_thread::sleep_for(400ms);  // the late reply arrives meanwhile
  mPort.text->setTimeout(2);
  EXPECT_EQ(mPort.text->Query("*IDN?"), mRx.Query("*IDN?"));
}

TEST_F(EthernetPort, AReplyLaterThanTheTimeOutNeverAnswersALaterCommand) {
  mPort.link->setOpen(true);
  LateRepliesNeverShift(mPort, mRx, 0.2f, 450);
  EXPECT_TRUE(mPort.link->Open());
  EXPECT_GE(mServer.Accepted(), 4);  // each time-out was followed by a new connection
}

TEST_F(EthernetPort, ACallMadeWhileAReplyIsAwaitedStartsOnANewConnection) {
  mPort.link->setOpen(true);
  ReenteredCallsTakeTheirOwnReplies(mPort, mRx, 400);
  EXPECT_EQ(mServer.Accepted(), 2);
}

TEST(EthernetPortOpen, AReceiverGoneAtTheReconnectClosesThePort) {
  // A receiver that takes the connection and never answers, then goes away.
  // Its port stays held once it has gone, so that the reconnect is refused.
  const test::UnservedPort held;
  const int listener = held.Listen(4);
  ASSERT_GE(listener, 0);
  auto port = Make("Trasso.clsEthernet");
  Set(*port.link, "Remote Host", Variant("127.0.0.1"));
  Set(*port.link, "Remote Port", Variant(int32_t{held.Port()}));
  port.link->setOpen(true);
  port.text->setTimeout(0.1f);
  EXPECT_EQ(ErrorOf([&] { port.text->Query("*IDN?"); }).Number(), tr::kErrTimeout);
  ::close(listener);
  VelError e = ErrorOf([&] { port.text->Query("*IDN?"); });
  EXPECT_EQ(e.Number(), tr::kErrNotOpen);
  EXPECT_TRUE(Has(e.Description(), "after a time-out (Connection refused")) << e.Description();
  EXPECT_FALSE(port.link->Open());
}

TEST_F(EthernetPort, DroppedLinkRaises40006AndThePortReadsClosed) {
  mPort.link->setOpen(true);
  mRx.DropNext();
  VelError e = ErrorOf([&] { mPort.text->Query("*IDN?"); });
  EXPECT_EQ(e.Number(), tr::kErrNotOpen);
  EXPECT_TRUE(Has(e.Description(), "127.0.0.1:" + std::to_string(mTcp))) << e.Description();
  EXPECT_FALSE(mPort.link->Open());
  // Opening again works; a receiver going away is seen by Open alone.
  mPort.link->setOpen(true);
  ASSERT_TRUE(mPort.link->Open());
  EXPECT_EQ(mPort.text->Query("*IDN?"), mRx.Query("*IDN?"));  // served, not just queued
  mServer.Stop();
  bool open = true;
  for (int i = 0; i < 100 && open; ++i) {
    open = mPort.link->Open();
    if (open) std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(open);
}

// The port tells its user once a transfer's command has been written: once for each transfer
// that writes one, never for a plain read, and not for a transfer that fails before its write
// (a closed port); a query whose reply never comes was written all the same.
TEST_F(EthernetPort, TellsOnceEachCommandIsWritten) {
  auto written = QueryInterface<ITrassoWritten>(mPort.link);
  ASSERT_TRUE(written);
  int calls = 0;
  written->setOnWritten([&] { ++calls; });
  mPort.link->setOpen(true);
  std::string answer;
  struct Row {
    const char* what;
    std::function<void()> transfer;
    int calls;
  } rows[] = {
      {"Query", [&] { mPort.text->Query("*IDN?"); }, 1},
      {"Send with an answer", [&] { mPort.text->Send("*IDN?", &answer); }, 1},
      {"Send", [&] { mPort.text->Send("SYST:REM"); }, 1},
      {"Write", [&] { mPort.text->Write("*IDN?"); }, 1},
      {"a plain read", [&] { mPort.text->Query(); }, 0},
      {"ReadBytes with a command", [&] { mPort.binary->ReadBytes(1, std::string("*IDN?")); }, 1},
      {"ReadBytes alone", [&] { mPort.binary->ReadBytes(1); }, 0},
      {"WriteBytes", [&] { mPort.binary->WriteBytes(1, ByteArray{'\n'}, "SYST:LOC"); }, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    calls = 0;
    r.transfer();
    EXPECT_EQ(calls, r.calls);
  }
  mPort.text->setTimeout(0.2f);
  mRx.setSilent(true);
  calls = 0;
  EXPECT_EQ(ErrorOf([&] { mPort.text->Query("*IDN?"); }).Number(), tr::kErrTimeout);
  EXPECT_EQ(calls, 1);
  mRx.setSilent(false);
  mPort.link->setOpen(false);
  calls = 0;
  EXPECT_EQ(ErrorOf([&] { mPort.text->Query("*IDN?"); }).Number(), tr::kErrNotOpen);
  EXPECT_EQ(calls, 0);
}

TEST(EthernetPortOpen, RefusedAndBadSettingsGiveNumberedErrors) {
  auto port = Make("Trasso.clsEthernet");
  const test::UnservedPort held;
  const uint16_t unused = held.Port();
  Set(*port.link, "Remote Host", Variant("127.0.0.1"));
  Set(*port.link, "Remote Port", Variant(int32_t{unused}));
  VelError e = ErrorOf([&] { port.link->setOpen(true); });
  EXPECT_EQ(e.Number(), tr::kErrOpenFailed);
  EXPECT_EQ(e.Description(), "Connection refused by 127.0.0.1:" + std::to_string(unused));
  EXPECT_EQ(e.Source(), "Trasso.clsEthernet");
  EXPECT_FALSE(port.link->Open());

  struct Case {
    const char* host;
    Variant portValue;
    const char* says;
  } cases[] = {{"", Variant(int32_t{5025}), "Remote Host is empty"},
               {"127.0.0.1", Variant(int32_t{0}), "Remote Port \"0\" is not a TCP port number"},
               {"127.0.0.1", Variant(int32_t{70000}), "Remote Port \"70000\""},
               {"127.0.0.1", Variant("50x"), "Remote Port \"50x\""},
               {"127.0.0.1", Variant(-1.5), "Remote Port \"-1.5\""}};
  for (const auto& c : cases) {
    Set(*port.link, "Remote Host", Variant(c.host));
    Set(*port.link, "Remote Port", c.portValue);
    VelError bad = ErrorOf([&] { port.link->setOpen(true); });
    EXPECT_EQ(bad.Number(), tr::kErrSettings) << c.says;
    EXPECT_TRUE(Has(bad.Description(), c.says)) << bad.Description();
    EXPECT_FALSE(port.link->Open());
  }
  EXPECT_EQ(ErrorOf([&] { port.text->setTimeout(-1); }).Number(), rt::InvalidPropertyValue);
}

TEST(PortGroups, EachKindHasItsGroupAndDefaults) {
  struct Case {
    const char* progId;
    const char* group;
    std::vector<std::pair<const char*, std::string>> items;
  } cases[] = {
      {"Trasso.clsGPIB", "GPIB", {{"Board", "0"}, {"Primary Address", "1"}}},
      {"Trasso.clsComm",
       "RS232",
       {{"Comm Port", "1"}, {"Baud Rate", "9600"}, {"Data Bits", "8"}, {"Parity", "N"}, {"Stop Bits", "1"},
        {"Handshaking", "0"}}},
      {"Trasso.clsEthernet", "TCP/IP", {{"Remote Host", ""}, {"Remote Port", "5025"}}},
      {"Trasso.clsGUI", "GUI", {{"Socket Path", tr::DefaultGuiSocketPath()}}},
  };
  for (const auto& c : cases) {
    std::shared_ptr<IOmnivalNode> group;
    {
      auto port = Make(c.progId);
      group = port.link->Settings();
      EXPECT_FLOAT_EQ(port.text->Timeout(), tr::kDefaultTimeout);
    }
    // The group outlives its port.
    EXPECT_EQ(group->Name(), c.group);
    ASSERT_EQ(group->Children().size(), c.items.size()) << c.group;
    for (size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(group->Children()[i]->Name(), c.items[i].first);
      EXPECT_EQ(group->Children()[i]->Value().ToString(), c.items[i].second) << c.items[i].first;
    }
  }
}

TEST(GuiPort, TalksOverAUnixSocketAndReportsSendTimeouts) {
  const test::TempFolder sockets = test::TempFolder::ForSockets();
  const std::filesystem::path dir = sockets.Path();
  const std::string path = (dir / "front.sock").string();
  {
    sim::Receiver rx;
    sim::Server server(rx);
    server.ListenUnix(path);
    server.Start();
    auto port = Make("Trasso.clsGUI");
    Set(*port.link, "Socket Path", Variant(path));
    port.link->setOpen(true);
    ASSERT_TRUE(port.link->Open());
    EXPECT_EQ(port.text->Query("*IDN?"), rx.Query("*IDN?"));
  }
  auto port = Make("Trasso.clsGUI");
  Set(*port.link, "Socket Path", Variant(path));
  VelError gone = ErrorOf([&] { port.link->setOpen(true); });
  EXPECT_EQ(gone.Number(), tr::kErrOpenFailed);
  EXPECT_TRUE(Has(gone.Description(), path)) << gone.Description();

  // A front end that accepts but never reads: the send times out, with the words the
  // driver looks for so that it does not send again.
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  port.link->setOpen(true);
  ASSERT_TRUE(port.link->Open());
  port.text->setTimeout(0.2f);
  const ByteArray block(32000, 'x');
  std::optional<VelError> e;
  for (int i = 0; i < 2000 && !e; ++i) {
    try {
      port.binary->WriteBytes(32000, block, "");
    } catch (const VelError& err) {
      e = err;
    }
  }
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->Number(), tr::kErrTimeout);
  EXPECT_TRUE(Has(e->Description(), "Send timed out")) << e->Description();
  ::close(listener);
}

// A receiver served on a Unix socket in a folder of its own, and the GUI port open to it.
class GuiPortOnSimulator : public ::testing::Test {
 protected:
  void SetUp() override {
    server.ListenUnix(path);
    server.Start();
    Set(*port.link, "Socket Path", Variant(path));
    port.link->setOpen(true);
  }

  const test::TempFolder sockets = test::TempFolder::ForSockets();
  const std::string path = (std::filesystem::path(sockets.Path()) / "front.sock").string();
  sim::Receiver rx;
  sim::Server server{rx};
  Port port = Make("Trasso.clsGUI");
};

TEST_F(GuiPortOnSimulator, AReplyLaterThanTheTimeOutNeverAnswersALaterCommand) {
  LateRepliesNeverShift(port, rx, 0.2f, 450);
  EXPECT_GE(server.Accepted(), 4);
}

TEST_F(GuiPortOnSimulator, ACallMadeWhileAReplyIsAwaitedTakesItsOwnReply) {
  ReenteredCallsTakeTheirOwnReplies(port, rx, 400);
}

TEST(GuiPort, AnEndlessReplyIsCutOffAndTheLinkRecovers) {
  const test::TempFolder sockets = test::TempFolder::ForSockets();
  const std::filesystem::path dir = sockets.Path();
  const std::string path = (dir / "front.sock").string();
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  // A front end that answers the first line with more than the reply limit and no line
  // feed, and the next line properly.
  std::thread peer([listener] {
    int fd = ::accept(listener, nullptr, nullptr);
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') {
    }
    const std::string junk(tr::kMaxReply + 4096, 'x');
    for (size_t done = 0; done < junk.size();) {
      ssize_t n = ::write(fd, junk.data() + done, junk.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    while (::read(fd, &c, 1) == 1 && c != '\n') {
    }
    ::write(fd, "OK\n", 3);
    ::close(fd);
  });
  auto port = Make("Trasso.clsGUI");
  Set(*port.link, "Socket Path", Variant(path));
  port.link->setOpen(true);
  port.text->setTimeout(5);
  EXPECT_EQ(ErrorOf([&] { port.text->Query("DUMP?"); }).Number(), tr::kErrReplyTooLong);
  EXPECT_TRUE(port.link->Open());
  EXPECT_EQ(port.text->Query("NEXT?"), "OK");
  peer.join();
  ::close(listener);
}

class CommPort : public ::testing::Test {
 protected:
  void SetUp() override {
    mPty = mServer.OpenPty();
    mServer.Start();
    ::setenv("VELMAR_COMM_PORTS", ("3=" + mPty + ",4=/nonexistent/tty").c_str(), 1);
  }
  void TearDown() override { ::unsetenv("VELMAR_COMM_PORTS"); }
  Port Comm(const char* n) {
    Port p = Make("Trasso.clsComm");
    Set(*p.link, "Comm Port", Variant(n));
    return p;
  }
  sim::Receiver mRx;
  sim::Server mServer{mRx};
  std::string mPty;
};

TEST_F(CommPort, ExchangesTheQueryOverAPty) {
  Port port = Comm("3");
  port.link->setOpen(true);
  ASSERT_TRUE(port.link->Open());
  EXPECT_EQ(port.text->Query("*IDN?"), mRx.Query("*IDN?"));
  // Held by us, the line is not free for a second port (the COM-port listing skips it).
  Port second = Comm("COM3");
  VelError busy = ErrorOf([&] { second.link->setOpen(true); });
  EXPECT_EQ(busy.Number(), tr::kErrOpenFailed);
  EXPECT_EQ(busy.Description(), "COM3 (" + mPty + ") is in use by another program");
  EXPECT_FALSE(second.link->Open());
  port.link->setOpen(false);
  second.link->setOpen(true);
  EXPECT_TRUE(second.link->Open());
}

// The line opens out of step, and its first query syncs: in step whichever way the receiver
// renders the two numbers it reads back, one sync for the query and none for the next.
TEST_F(CommPort, ComesBackInStepWhateverRenderingTheReceiverGivesTheSyncsNumbers) {
  using Rendering = sim::Receiver::NumberRendering;
  for (Rendering rendering : {Rendering::Plain, Rendering::Sign, Rendering::Zeros, Rendering::Blanks}) {
    SCOPED_TRACE("rendering " + std::to_string(static_cast<int>(rendering)));
    mRx.setSreRendering(rendering);
    Port port = Comm("3");
    port.link->setOpen(true);
    port.text->setTimeout(2);
    const int syncReads = mRx.Count("*SRE?");
    try {
      EXPECT_EQ(port.text->Query("*IDN?"), mRx.Query("*IDN?"));
      EXPECT_EQ(port.text->Query(std::string(test::kPilotQuery)), mRx.Query(test::kPilotQuery));
    } catch (const VelError& e) {
      ADD_FAILURE() << e.Description();
    }
    EXPECT_EQ(mRx.Count("*SRE?"), syncReads + 2);
    port.link->setOpen(false);
  }
}

TEST_F(CommPort, AReplyLaterThanTheTimeOutNeverAnswersALaterCommand) {
  Port port = Comm("3");
  port.link->setOpen(true);
  // Later than the time-out, within two: the repeat's sync may fail, the next one waits
  // for the late reply and comes back in step.
  LateRepliesNeverShift(port, mRx, 0.2f, 450);
}

TEST_F(CommPort, ACallMadeWhileAReplyIsAwaitedTakesItsOwnReply) {
  Port port = Comm("3");
  port.link->setOpen(true);
  // The inner calls' sync waits for the reply the waiting query is owed.
  ReenteredCallsTakeTheirOwnReplies(port, mRx, 400);
}

// A reply (a line, or a block of bytes) many time-outs late, and the syncs that time out
// while it is owed: every later query gets its own reply or fails with a time-out, none
// takes the late reply or the reply to an earlier sync; then the line is back in step,
// the receiver's enable register at 0 and its error queue empty.
TEST_F(CommPort, RepliesLaterThanEverySyncWaitNeverAnswerALaterQuery) {
  const std::vector<std::pair<std::string, std::string>> asked = {
      {"*IDN?", mRx.Query("*IDN?")},
      {test::kPilotQuery, mRx.Query(test::kPilotQuery)},
      {"SYST:ERR?", "0,\"No error\""},
      {"*OPC?", "1"},
      {"READ:INFO:DATA?", mRx.Query("READ:INFO:DATA?")},
  };
  struct Late {
    const char* what;
    std::function<void(Port&)> ask;  // the call that times out
    const char* header;
  } cases[] = {
      {"a line", [](Port& p) { p.text->Query(std::string(test::kPilotQuery)); }, test::kPilotQuery},
      {"a block", [](Port& p) { p.binary->ReadBytes(200, std::string("READ:BUFFER:PCX?")); }, "READ:BUFFER:PCX?"},
  };
  Port port = Comm("3");
  port.link->setOpen(true);
  port.text->setTimeout(0.3f);
  for (const Late& c : cases) {
    SCOPED_TRACE(c.what);
    // Ten time-outs late, once.
    mRx.setDelay(c.header, 3000, 0, 1);
    EXPECT_EQ(ErrorOf([&] { c.ask(port); }).Number(), tr::kErrTimeout);
    int failed = 0, inStep = 0;
    const auto until = std::chrono::steady_clock::now() + 60s;
    for (size_t i = 0; inStep < 2 * static_cast<int>(asked.size()) && std::chrono::steady_clock::now() < until; ++i) {
      const auto& [query, reply] = asked[i % asked.size()];
      try {
        EXPECT_EQ(port.text->Query(query), reply) << query;
        ++inStep;
      } catch (const VelError& e) {
        EXPECT_EQ(e.Number(), tr::kErrTimeout) << e.Description();
        EXPECT_EQ(inStep, 0) << "out of step again: " << e.Description();
        ++failed;
      }
    }
    EXPECT_GE(failed, 1);  // the late reply did hold the line
    EXPECT_EQ(inStep, 2 * static_cast<int>(asked.size()));
    EXPECT_EQ(port.text->Query(std::string("*SRE?")), "0");
    EXPECT_TRUE(mRx.Errors().empty());
  }
}

TEST_F(CommPort, AQueryTheReceiverRejectsLeavesTheLineUsableAndItsErrorToRead) {
  Port port = Comm("3");
  port.link->setOpen(true);
  port.text->setTimeout(0.3f);
  mRx.RejectFor(test::kPilotQuery, 1);
  EXPECT_EQ(ErrorOf([&] { port.text->Query(std::string(test::kPilotQuery)); }).Number(), tr::kErrTimeout);
  EXPECT_EQ(port.text->Query(std::string("SYST:ERR?")), "-200,\"Execution error\"");
  EXPECT_EQ(port.text->Query(std::string("SYST:ERR?")), "0,\"No error\"");
  EXPECT_EQ(port.text->Query(std::string(test::kPilotQuery)), mRx.Query(test::kPilotQuery));
}

TEST_F(CommPort, AnOutOfStepLineSendsNoQueryUntilItSyncsAndAWriteAllTheSame) {
  Port port = Comm("3");
  port.link->setOpen(true);
  port.text->setTimeout(0.3f);
  ASSERT_EQ(port.text->Query(std::string("*IDN?")), mRx.Query("*IDN?"));
  mRx.setSilent(true);
  EXPECT_EQ(ErrorOf([&] { port.text->Query("SYST:ERR?"); }).Number(), tr::kErrTimeout);
  mRx.ClearHistory();
  // Each query fails at its sync, unsent; a command that reads nothing goes out.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ErrorOf([&] { port.text->Query("*IDN?"); }).Number(), tr::kErrTimeout);
  port.text->Write("SYST:LOC");
  EXPECT_EQ(ErrorOf([&] { port.text->Query("*OPC?"); }).Number(), tr::kErrTimeout);
  // The receiver takes the last line in its own time.
  std::vector<std::string> history = mRx.History();
  for (const auto until = std::chrono::steady_clock::now() + 30s;
       history.size() < 5 && std::chrono::steady_clock::now() < until; history = mRx.History())
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(history.size(), 5u);
  for (size_t i : {0u, 1u, 2u, 4u}) {
    EXPECT_TRUE(history[i].starts_with("*SRE ") && history[i].ends_with(";*SRE?;*SRE 0")) << history[i];
    EXPECT_EQ(std::count(history[i].begin(), history[i].end(), ';'), 4) << history[i];
  }
  EXPECT_EQ(history[3], "SYST:LOC");
  std::set<std::string> syncs = {history[0], history[1], history[2], history[4]};
  EXPECT_EQ(syncs.size(), 4u) << "a sync repeats an earlier one's values";
  mRx.setSilent(false);
  EXPECT_EQ(port.text->Query(std::string("*IDN?")), mRx.Query("*IDN?"));
}

// What the port writes to bring a serial line in step is not a command written for its user,
// and a query that fails at that sync was never written.
TEST_F(CommPort, TellsOfTheCommandWrittenNotOfTheSyncBeforeIt) {
  Port port = Comm("3");
  auto written = QueryInterface<ITrassoWritten>(port.link);
  ASSERT_TRUE(written);
  int calls = 0;
  written->setOnWritten([&] { ++calls; });
  port.link->setOpen(true);
  port.text->setTimeout(0.3f);
  ASSERT_EQ(port.text->Query(std::string("*IDN?")), mRx.Query("*IDN?"));  // synced first: it opens out of step
  EXPECT_EQ(calls, 1);
  mRx.setSilent(true);
  EXPECT_EQ(ErrorOf([&] { port.text->Query("SYST:ERR?"); }).Number(), tr::kErrTimeout);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ErrorOf([&] { port.text->Query("*IDN?"); }).Number(), tr::kErrTimeout);  // at its sync
  EXPECT_EQ(calls, 2);
  mRx.setSilent(false);
  EXPECT_EQ(port.text->Query(std::string("*IDN?")), mRx.Query("*IDN?"));
  EXPECT_EQ(calls, 3);
}

// A plain read (no command) takes the reply that came late, as it does after a time-out;
// but the sync that timed out before it is still owed its reply, which comes later still,
// and the next query syncs again.
TEST_F(CommPort, APlainReadAfterASyncThatTimedOutLeavesTheLineToSyncAgain) {
  Port port = Comm("3");
  port.link->setOpen(true);
  port.text->setTimeout(1);
  mRx.setDelay(test::kPilotQuery, 2500, 0, 1);
  mRx.setDelay("*SRE?", 700, 2, 1);  // the sync after the time-out answered late, not the open's
  EXPECT_EQ(ErrorOf([&] { port.text->Query(std::string(test::kPilotQuery)); }).Number(), tr::kErrTimeout);
  EXPECT_EQ(ErrorOf([&] { port.text->Query(std::string("*IDN?")); }).Number(), tr::kErrTimeout);  // its sync
  EXPECT_EQ(port.text->Query(), mRx.Query(test::kPilotQuery));
  EXPECT_EQ(port.text->Query(std::string("*IDN?")), mRx.Query("*IDN?"));
}

TEST_F(CommPort, ALineOpenedAnewTakesNoReplyOwedBeforeItOpened) {
  Port port = Comm("3");
  port.link->setOpen(true);
  port.text->setTimeout(0.3f);
  mRx.setDelay(test::kPilotQuery, 800, 0, 1);
  EXPECT_EQ(ErrorOf([&] { port.text->Query(std::string(test::kPilotQuery)); }).Number(), tr::kErrTimeout);
  port.link->setOpen(false);
  Port next = Comm("3");
  next.link->setOpen(true);
  next.text->setTimeout(3);
  EXPECT_EQ(next.text->Query(std::string("*IDN?")), mRx.Query("*IDN?"));
}

TEST_F(CommPort, BadSettingsAndMissingDevicesFailClearly) {
  struct Case {
    const char* item;
    const char* value;
    int32_t number;
    const char* says;
  } cases[] = {
      {"Comm Port", "0", tr::kErrSettings, "Comm Port \"0\" is not a COM port number"},
      {"Comm Port", "COMX", tr::kErrSettings, "Comm Port \"COMX\""},
      {"Baud Rate", "12345", tr::kErrSettings, "Baud Rate 12345 is not a rate"},
      {"Data Bits", "9", tr::kErrSettings, "Data Bits \"9\""},
      {"Parity", "X", tr::kErrSettings, "Parity \"X\""},
      {"Stop Bits", "3", tr::kErrSettings, "Stop Bits \"3\""},
      {"Handshaking", "5", tr::kErrSettings, "Handshaking \"5\""},
      {"Comm Port", "4", tr::kErrOpenFailed, "COM4 (/nonexistent/tty) cannot be opened"},
  };
  for (const auto& c : cases) {
    Port port = Comm("3");
    Set(*port.link, c.item, Variant(c.value));
    VelError e = ErrorOf([&] { port.link->setOpen(true); });
    EXPECT_EQ(e.Number(), c.number) << c.says;
    EXPECT_TRUE(Has(e.Description(), c.says)) << e.Description();
    EXPECT_FALSE(port.link->Open());
  }
}

TEST(GpibPort, WithoutAGpibLibraryOpenFailsClearly) {
  if (void* h = ::dlopen("libgpib.so.0", RTLD_LAZY)) {
    ::dlclose(h);
    GTEST_SKIP() << "a GPIB library is installed here";
  }
  auto port = Make("Trasso.clsGPIB");
  Set(*port.link, "Primary Address", Variant(int16_t{6}));
  VelError e = ErrorOf([&] { port.link->setOpen(true); });
  EXPECT_EQ(e.Number(), tr::kErrOpenFailed);
  EXPECT_TRUE(Has(e.Description(), "No GPIB library is installed")) << e.Description();
  EXPECT_FALSE(port.link->Open());
  EXPECT_EQ(ErrorOf([&] { port.text->Query("*IDN?"); }).Number(), tr::kErrNotOpen);
  // Settings are checked first.
  Set(*port.link, "Primary Address", Variant(int16_t{31}));
  EXPECT_EQ(ErrorOf([&] { port.link->setOpen(true); }).Number(), tr::kErrSettings);
}

}  // namespace
}  // namespace vel
