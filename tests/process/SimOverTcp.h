#pragma once
// The receiver simulator served over TCP/IP on the loopback, for the end-to-end tests of
// a setup: the virtual clock and a reset run state for the driver's waits, stand-in
// serial ports (listing them needs no hardware), and the route a driver's settings take
// to reach the simulator. SimOverPty serves it over RS-232 instead.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/omnival/OmnivalNode.h"
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"
#include "sim/Receiver.h"
#include "sim/Server.h"
#include "tests/common/PtyComPort.h"
#include "tests/support/FakePort.h"

namespace vel::test {

class SimOverTcp {
 public:
  // A receiver of family Cx, or of the family named.
  explicit SimOverTcp(const std::string& family = "Cx") : rx(family), server(rx) { Listen(); }
  // A receiver of another family's profile.
  explicit SimOverTcp(sim::FamilyProfile profile) : rx(std::move(profile)), server(rx) { Listen(); }
  ~SimOverTcp() {
    server.Stop();
    run.Reset();
  }
  SimOverTcp(const SimOverTcp&) = delete;
  SimOverTcp& operator=(const SimOverTcp&) = delete;

  // Points a driver's settings tree at the simulator.
  void Route(IOmnivalNode& settings) const {
    settings.Item("Remote Control")->setValue(Variant("TCP/IP"));
    settings.Item("TCP/IP.Remote Host")->setValue(Variant("127.0.0.1"));
    settings.Item("TCP/IP.Remote Port")->setValue(Variant(static_cast<int32_t>(tcp)));
  }

  void Listen() {
    run.Reset();
    tcp = server.ListenTcp();
    server.Start();
  }

  ScopedVirtualClock clock;
  IPaceletState run;
  FakePort::Inject comm{"Trasso.clsComm", [] {
                          return std::make_shared<FakePort>(
                              FakePort::Rule([](const std::string&) { return std::nullopt; }),
                              trasso::PortKind::Comm);
                        }};
  sim::Receiver rx;
  sim::Server server;
  uint16_t tcp = 0;
};

// The same receiver served on a pty, which the real serial port opens as COM1.
class SimOverPty {
 public:
  explicit SimOverPty(const std::string& family = "Cx") : rx(family), server(rx), com(server.OpenPty()) {
    run.Reset();
    server.Start();
  }
  ~SimOverPty() {
    server.Stop();
    run.Reset();
  }
  SimOverPty(const SimOverPty&) = delete;
  SimOverPty& operator=(const SimOverPty&) = delete;

  void Route(IOmnivalNode& settings) const {
    settings.Item("Remote Control")->setValue(Variant("RS232"));
    settings.Item("RS232.Comm Port")->setValue(Variant("COM1"));
  }

  ScopedVirtualClock clock;
  IPaceletState run;
  sim::Receiver rx;
  sim::Server server;
  PtyAsCom1 com;
};

}  // namespace vel::test
