// The Cx driver against a receiver that answers later than the port waits, over the real
// TCP/IP port: pilot-frequency gets and the identity, round after round, each give the
// value asked for or an error, never the late reply of an earlier command; and a going
// off-line made from the events a slow get lets run takes none of that get's reply.
#include <gtest/gtest.h>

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

TEST_F(LateReplies, DriverGetsNeverTakeAnEarlierCommandsReply) {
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
  EXPECT_EQ(failed, 3);  // every delayed get timed out, its repeat too
  driver.setOnLine(false);
}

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
