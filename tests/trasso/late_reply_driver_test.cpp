// The Cx driver against a receiver that answers later than the port waits, over the real
// TCP/IP port: pilot-frequency gets and the identity, round after round, each give the
// value asked for or an error, never the late reply of an earlier command.
#include <gtest/gtest.h>

#include "driver/Cx/clsKorCx.h"
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"
#include "platform/trasso/PortSettings.h"
#include "sim/Receiver.h"
#include "sim/Server.h"
#include "support/FakePort.h"

namespace vel::test {
namespace {

class LateCx : public driver::cx::clsKorCx {
 public:
  using driver::KorDriver::mblnIdentityValid;
  using driver::KorDriver::mintRetryLimit;
  using driver::KorDriver::mobjPort;
};

TEST(LateReplies, DriverGetsNeverTakeAnEarlierCommandsReply) {
  ScopedVirtualClock clock;  // the driver's waits; the port's time-out runs on real time
  IPaceletState run;
  run.Reset();
  sim::Receiver rx;
  sim::Server server(rx);
  const uint16_t tcp = server.ListenTcp();
  server.Start();
  // Only the serial port is a fake: the listing must not touch this computer's ports.
  FakePort::Inject comm{"Trasso.clsComm",
                        [] { return std::make_shared<FakePort>(FakePort::Script{}, trasso::PortKind::Comm); }};
  LateCx driver;
  auto settings = driver.Settings();
  settings->Item("Remote Control")->setValue(Variant("TCP/IP"));
  settings->Item("TCP/IP.Remote Host")->setValue(Variant("127.0.0.1"));
  settings->Item("TCP/IP.Remote Port")->setValue(Variant(int32_t{tcp}));
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());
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
    rx.setDelay("SENS:ATSC:FREQUENCY:PILOT?", 650);
    try {
      EXPECT_DOUBLE_EQ(driver.RfPilotFrequency(), pilot);
    } catch (const VelError&) {
      ++failed;
    }
    driver.mblnIdentityValid = false;
    EXPECT_EQ(driver.Identity(), identity);
    rx.setDelay("SENS:ATSC:FREQUENCY:PILOT?", 0);
    EXPECT_DOUBLE_EQ(driver.RfPilotFrequency(), pilot);
    driver.mblnIdentityValid = false;
    EXPECT_EQ(driver.Identity(), identity);
  }
  EXPECT_EQ(failed, 3);  // every delayed get timed out, its repeat too
  driver.setOnLine(false);
  server.Stop();
  run.Reset();
}

}  // namespace
}  // namespace vel::test
