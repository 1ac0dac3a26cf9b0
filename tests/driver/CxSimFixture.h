#pragma once
// The fixture of the driver tests against the receiver simulator: a family's driver over
// the real TCP/IP port of libTrasso.so to a simulated receiver of that family on
// 127.0.0.1 (or over the real serial port to it on a pty), on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "driver/Cx/clsKorCx.h"
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"
#include "sim/Receiver.h"
#include "sim/Server.h"
#include "support/FakePort.h"
#include "tests/common/PtyComPort.h"

namespace vel::test {

template <class Driver>
class OnSimulator : public ::testing::Test {
 protected:
  explicit OnSimulator(const std::string& family, SimRoute route = SimRoute::Tcp) : rx(family), line(server, route) {
    run.Reset();
    auto settings = driver.Settings();
    if (route == SimRoute::Serial) {
      settings->Item("Remote Control")->setValue(Variant("RS232"));
      return;
    }
    settings->Item("Remote Control")->setValue(Variant("TCP/IP"));
    settings->Item("TCP/IP.Remote Host")->setValue(Variant("127.0.0.1"));
    settings->Item("TCP/IP.Remote Port")->setValue(Variant(int32_t{line.tcp}));
  }
  ~OnSimulator() override {
    if (driver.OnLine()) driver.setOnLine(false);
    server.Stop();
    run.Reset();
  }

  // Serves the route; over TCP/IP the serial port is a fake, for the port listing at the
  // driver's creation must not touch this computer's ports; over RS-232 the listing finds
  // the pty alone, as COM1.
  struct Line {
    Line(sim::Server& server, SimRoute route) {
      if (route == SimRoute::Serial) {
        com.emplace(server.OpenPty());
      } else {
        tcp = server.ListenTcp();
        comm.emplace("Trasso.clsComm",
                     [] { return std::make_shared<FakePort>(FakePort::Script{}, trasso::PortKind::Comm); });
      }
      server.Start();
    }
    uint16_t tcp = 0;
    std::optional<PtyAsCom1> com;
    std::optional<FakePort::Inject> comm;
  };

  ScopedVirtualClock clock;
  IPaceletState run;
  sim::Receiver rx;
  sim::Server server{rx};
  Line line;
  Driver driver;
};

class CxOnSimulator : public OnSimulator<driver::cx::clsKorCx> {
 protected:
  CxOnSimulator() : OnSimulator("Cx") {}
};

}  // namespace vel::test
