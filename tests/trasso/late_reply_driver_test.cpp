// The Cx driver against a receiver that answers later than the port waits, over the real
// TCP/IP and serial ports: pilot-frequency gets and the identity, round after round, each
// give the value asked for or an error, never the late reply of an earlier command; a going
// off-line made from the events a slow get lets run takes none of that get's reply; and
// one whose error-queue read goes unanswered still puts the receiver back to local.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "driver/Cx/clsKorCx.h"
#include "platform/runtime/Clock.h"
#include "platform/trasso/PortSettings.h"
#include "tests/driver/CxSimFixture.h"
#include "tests/trasso/LateReplies.h"

namespace vel::test {
namespace {

class LateCx : public driver::cx::clsKorCx {
 public:
  using driver::KorDriver::mblnIdentityValid;
  using driver::KorDriver::mintRetryLimit;
  using driver::KorDriver::mobjPort;
};

// On line to the simulated Cx receiver. The virtual clock takes the driver's waits; the
// port's time-out runs on real time.
class LateReplies : public OnSimulator<LateCx> {
 protected:
  LateReplies() : OnSimulator("Cx") {}
  void SetUp() override {
    driver.setOnLine(true);
    ASSERT_TRUE(driver.OnLine());
  }
  void TearDown() override { SetPumpEvents(nullptr); }
};

// Pilot-frequency gets 6.5 s late against 5 s, at a tenth of the time, and the identity
// between them.
void GetsNeverTakeAnEarlierCommandsReply(LateCx& driver, sim::Receiver& rx) {
  const double pilot = driver.RfPilotFrequency();
  const std::string identity = driver.Identity();
  ASSERT_GT(pilot, 0);
  ASSERT_FALSE(identity.empty());
  // The receiver 6.5 s late against 5 s, at a tenth of the time.
  driver.mobjPort->setTimeout(0.5f);
  driver.mintRetryLimit = 1;

  int failed = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    rx.setDelay(kPilotQuery, 650);
    try {
      EXPECT_DOUBLE_EQ(driver.RfPilotFrequency(), pilot);
    } catch (const VelError&) {
      ++failed;
    }
    driver.mblnIdentityValid = false;
    EXPECT_EQ(driver.Identity(), identity);
    rx.setDelay(kPilotQuery, 0);
    EXPECT_DOUBLE_EQ(driver.RfPilotFrequency(), pilot);
    driver.mblnIdentityValid = false;
    EXPECT_EQ(driver.Identity(), identity);
  }
  // Each delayed get times out, its repeat too, unless the machine held the port back past
  // its time while the late reply came in: a reply found waiting when the port looks is
  // its own and may be taken. At least one must have timed out, or nothing was tested; what
  // must never happen is the identity taking the pilot's reply, checked above.
  EXPECT_GE(failed, 1);
  driver.setOnLine(false);
}

TEST_F(LateReplies, DriverGetsNeverTakeAnEarlierCommandsReply) { GetsNeverTakeAnEarlierCommandsReply(driver, rx); }

class LateRepliesOverRs232 : public OnSimulator<LateCx> {
 protected:
  LateRepliesOverRs232() : OnSimulator("Cx", SimRoute::Serial) {}
  void SetUp() override {
    driver.setOnLine(true);
    ASSERT_TRUE(driver.OnLine());
  }
};

TEST_F(LateRepliesOverRs232, DriverGetsNeverTakeAnEarlierCommandsReply) {
  GetsNeverTakeAnEarlierCommandsReply(driver, rx);
}

// Going off-line while the receiver leaves the error-queue read before "SYST:LOC"
// unanswered: silent to that query, or late with every reply beyond the time-out (the
// driver's own 5 s), over TCP/IP and over RS-232. "SYST:LOC" asks for no reply and goes
// out all the same; the receiver goes local once it has taken it, in its own order.
struct CloseCase {
  const char* name;
  SimRoute route;
  bool late;  // every reply 6 s late, else no reply to the queue read
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class LocalAtTheClose : public OnSimulator<LateCx>, public ::testing::WithParamInterface<CloseCase> {
 protected:
  LocalAtTheClose() : OnSimulator("Cx", GetParam().route) {}
};

TEST_P(LocalAtTheClose, TheReceiverGoesLocalThoughTheQueueReadBeforeItGoesUnanswered) {
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());
  ASSERT_FALSE(driver.Identity().empty());  // answered: the receiver has taken "SYST:REM"
  ASSERT_TRUE(rx.Remote());
  if (GetParam().late)
    rx.setReplyDelay(6000);
  else
    rx.SilentFor("SYST:ERR", 1);
  EXPECT_NO_THROW(driver.setOnLine(false));
  EXPECT_FALSE(driver.OnLine());
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       rx.Remote() && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(rx.Remote()) << "still remote a minute after the close";
  EXPECT_EQ(rx.Count("SYST:LOC"), 1);
}

INSTANTIATE_TEST_SUITE_P(Routes, LocalAtTheClose,
                         ::testing::Values(CloseCase{"TcpSilent", SimRoute::Tcp, false},
                                           CloseCase{"TcpLate", SimRoute::Tcp, true},
                                           CloseCase{"SerialSilent", SimRoute::Serial, false},
                                           CloseCase{"SerialLate", SimRoute::Serial, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LateReplies, GoingOffLineWhileAGetWaitsSendsItsOwnExchangeOnACleanLink) {
  // The pilot's reply late, within the time-out; the get's wait lets events run, and one
  // of them takes the driver off-line, as the close of a display that went does.
  ASSERT_FALSE(driver.Identity().empty());  // answered: the receiver has taken in what came before
  ASSERT_TRUE(rx.Remote());
  rx.ClearHistory();
  rx.setDelay(kPilotQuery, 400);
  const int links = server.Accepted();
  bool entered = false;
  SetPumpEvents([&] {
    if (entered) return;
    entered = true;
    driver.setOnLine(false);
  });
  int32_t number = 0;
  try {
    driver.RfPilotFrequency();
  } catch (const VelError& e) {
    number = e.Number();
  }
  SetPumpEvents(nullptr);
  ASSERT_TRUE(entered);
  EXPECT_FALSE(driver.OnLine());
  EXPECT_EQ(number, trasso::kErrNotOpen);  // the port the get was waiting on has gone
  ASSERT_TRUE(server.AllDisconnected(std::chrono::seconds(30))) << "the driver's links stay open";
  // The error queue read once, its `0,"No error"` taken as its own, then back to local.
  EXPECT_EQ(rx.History(), (std::vector<std::string>{"SYST:ERR?", kPilotQuery, "SYST:ERR?", "SYST:LOC"}));
  EXPECT_FALSE(rx.Remote());
  EXPECT_EQ(server.Accepted() - links, 1);  // on a link of its own
}

}  // namespace
}  // namespace vel::test
