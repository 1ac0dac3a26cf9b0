#pragma once
// The fixture of the clsKorCx tests against the receiver simulator: the driver over the
// real TCP/IP port of libTrasso.so to a simulated Cx receiver on 127.0.0.1, on the
// virtual clock.
#include <gtest/gtest.h>

#include <memory>

#include "driver/Cx/clsKorCx.h"
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"
#include "sim/Receiver.h"
#include "sim/Server.h"
#include "support/FakePort.h"

namespace vel::test {

class CxOnSimulator : public ::testing::Test {
 protected:
  CxOnSimulator() {
    run.Reset();
    const uint16_t tcp = server.ListenTcp();
    server.Start();
    auto settings = driver.Settings();
    settings->Item("Remote Control")->setValue(Variant("TCP/IP"));
    settings->Item("TCP/IP.Remote Host")->setValue(Variant("127.0.0.1"));
    settings->Item("TCP/IP.Remote Port")->setValue(Variant(int32_t{tcp}));
  }
  ~CxOnSimulator() override {
    if (driver.OnLine()) driver.setOnLine(false);
    server.Stop();
    run.Reset();
  }

  ScopedVirtualClock clock;
  IPaceletState run;
  sim::Receiver rx;  // a Cx receiver
  sim::Server server{rx};
  // The serial port is a fake: the port listing at creation must not touch this
  // computer's ports.
  FakePort::Inject comm{"Trasso.clsComm",
                        [] { return std::make_shared<FakePort>(FakePort::Script{}, trasso::PortKind::Comm); }};
  driver::cx::clsKorCx driver;
};

}  // namespace vel::test
