// The Cx driver against the receiver simulator over TCP/IP on loopback, through the
// real "Trasso.clsEthernet" port.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sim/Receiver.h"
#include "sim/Server.h"
#include "tests/driver/DriverFixture.h"

namespace vel::test {
namespace {

class CxOverTcp : public ::testing::Test {
 protected:
  CxOverTcp() : server(rx) {
    run.Reset();
    const uint16_t port = server.ListenTcp();
    server.Start();
    driver.setRoute("TCP/IP");
    driver.Settings()->Item("General.TCP/IP.Remote Host")->setValue(Variant("127.0.0.1"));
    driver.Settings()->Item("General.TCP/IP.Remote Port")->setValue(Variant(int32_t{port}));
  }
  // The server answers on its own thread: the last lines may still be on their way.
  std::vector<std::string> HistoryOf(size_t lines) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (rx.History().size() < lines && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return rx.History();
  }

  ScopedVirtualClock clock;  // the driver's waits; the port's time-outs run on real time
  IPaceletState run;
  sim::Receiver rx;
  sim::Server server;
  // Only the serial port is a fake: the listing must not touch this computer's ports.
  FakePort::Inject comm{"Trasso.clsComm", [] {
    return std::make_shared<FakePort>(FakePort::Script{}, trasso::PortKind::Comm);
  }};
  CxProbe driver;
};

TEST_F(CxOverTcp, OnLineQueryOffLine) {
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());
  // An error left in the receiver's queue is read out before the query.
  rx.PushError(-113, "Undefined header");
  EXPECT_EQ(driver.Mode(), driver::cx::korATSC);
  EXPECT_EQ(driver.Prefix().ToString(), "");
  EXPECT_TRUE(rx.Remote());  // "SYST:REM" was handled before the queries were answered
  driver.setOnLine(false);
  EXPECT_FALSE(driver.OnLine());
  EXPECT_EQ(HistoryOf(9), (std::vector<std::string>{"SYST:ERR?", "*CLS;*SRE 0;*ESE 0", "SYST:ERR?", "SYST:REM",
                                                     "SYST:ERR?", "SYST:ERR?", "SYST:MODE?", "SYST:ERR?",
                                                     "SYST:LOC"}));
  EXPECT_FALSE(rx.Remote());
  EXPECT_DOUBLE_EQ(clock->Waited(), 2);  // one second on, one off
}

TEST_F(CxOverTcp, AReceiverErrorReachesTheCallerWithItsText) {
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());
  rx.OverrideReply("SYST:MODE?", "XYZ");
  try {
    driver.Mode();
    ADD_FAILURE();
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), static_cast<int32_t>(0x8004017C));
    EXPECT_EQ(e.Description(), "Device reported an unrecognised mode (XYZ)");
  }
  EXPECT_EQ(rx.Count("SYST:MODE?"), 11);  // asked again up to the retry limit
  driver.setOnLine(false);
}

// A reply past the time-out makes the next transfer connect anew over TCP/IP. The receiver
// takes the new connection for a new controller's, in local (korsim's SIM:REMOTE LINK): the
// driver, which holds it in remote, puts it back there first.
TEST_F(CxOverTcp, AReconnectionInsideATransferPutsTheReceiverBackInRemote) {
  rx.Query("SIM:REMOTE LINK");
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());
  rx.Query("SIM:DELAY 6000,SYST:ERR?,0,1");  // the next error-queue read comes 1 s late
  try {
    driver.Mode();
  } catch (const VelError&) {
    // The time-out; whether the read is given up on it is the command layer's rule.
  }
  EXPECT_EQ(driver.Mode(), driver::cx::korATSC);
  EXPECT_TRUE(rx.Remote()) << ::testing::PrintToString(rx.History());
  EXPECT_EQ(rx.Count("SYST:REM"), 2);
  driver.setOnLine(false);
  EXPECT_TRUE(server.AllDisconnected(std::chrono::seconds(20)));
  EXPECT_FALSE(rx.Remote());
}

// Going off-line the receiver is to go local: the link connected anew for SYST:LOC (the
// queue's read before it answered past the time-out) gets no SYST:REM first.
TEST_F(CxOverTcp, TheLinkConnectedAnewForGoingLocalGetsNoSystRem) {
  rx.Query("SIM:REMOTE LINK");
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());
  rx.Query("SIM:DELAY 6000,SYST:ERR?,0,1");  // the next error-queue read comes 1 s late
  driver.setOnLine(false);
  EXPECT_FALSE(driver.OnLine());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (rx.Count("SYST:LOC") == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(server.AllDisconnected(std::chrono::seconds(20)));
  EXPECT_EQ(rx.Count("SYST:LOC"), 1) << ::testing::PrintToString(rx.History());
  EXPECT_EQ(rx.Count("SYST:REM"), 1) << ::testing::PrintToString(rx.History());
  EXPECT_FALSE(rx.Remote());
}

}  // namespace
}  // namespace vel::test
