#pragma once
// The fixture of the driver tests against the receiver simulator: a family's driver over
// the real TCP/IP port of libTrasso.so to a simulated receiver of that family on
// 127.0.0.1, on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/Cx/clsKorCx.h"
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"
#include "sim/Receiver.h"
#include "sim/Server.h"
#include "support/FakePort.h"

namespace vel::test {

template <class Driver>
class OnSimulator : public ::testing::Test {
 protected:
  explicit OnSimulator(const std::string& family) : rx(family) {
    run.Reset();
    const uint16_t tcp = server.ListenTcp();
    server.Start();
    auto settings = driver.Settings();
    settings->Item("Remote Control")->setValue(Variant("TCP/IP"));
    settings->Item("TCP/IP.Remote Host")->setValue(Variant("127.0.0.1"));
    settings->Item("TCP/IP.Remote Port")->setValue(Variant(int32_t{tcp}));
  }
  ~OnSimulator() override {
    if (driver.OnLine()) driver.setOnLine(false);
    server.Stop();
    run.Reset();
  }

  ScopedVirtualClock clock;
  IPaceletState run;
  sim::Receiver rx;
  sim::Server server{rx};
  // The serial port is a fake: the port listing at creation must not touch this
  // computer's ports.
  FakePort::Inject comm{"Trasso.clsComm",
                        [] { return std::make_shared<FakePort>(FakePort::Script{}, trasso::PortKind::Comm); }};
  Driver driver;
};

class CxOnSimulator : public OnSimulator<driver::cx::clsKorCx> {
 protected:
  CxOnSimulator() : OnSimulator("Cx") {}
};

}  // namespace vel::test
