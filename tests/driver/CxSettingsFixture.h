#pragma once
// The fixture of the clsKorCx settings tests against the scripted port: the exchanges of
// a member, the error check, and a driver with its caches opened.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/trasso/Trasso.h"
#include "tests/driver/DriverFixture.h"

namespace vel::test {

constexpr int32_t kInvalid = vbObjectError + 380;
constexpr int32_t kQueryFailed = vbObjectError + 2004;
constexpr int32_t kCommandFailed = vbObjectError + 2005;
const std::string kReceiverError = "-221,\"Settings conflict\"";
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The exchanges of one member: every command and query follows the emptying of the
// receiver's error queue.
struct Wire {
  FakePort::Script s;
  Wire& cmd(const std::string& c) {
    s.push_back(kErrOk);
    s.emplace_back(c, std::nullopt);
    return *this;
  }
  Wire& ask(const std::string& q, const std::string& reply) {
    s.push_back(kErrOk);
    s.emplace_back(q, reply);
    return *this;
  }
  // `q` answered `reply` at every try of the retry limit (1 and 10 repeats): a reply the
  // driver cannot read is asked for again, and only the last one is the answer.
  Wire& unread(const std::string& q, const std::string& reply, int tries = 11) {
    for (int i = 0; i < tries; ++i) ask(q, reply);
    return *this;
  }
  // The receiver refuses `c` with the transport's device error; the handler then reads
  // the receiver's text from its queue.
  Wire& refused(const std::string& c) {
    s.push_back(kErrOk);
    s.push_back(FakePort::Raise(c, FakePort::Error(trasso::kErrDeviceError, "Device error")));
    s.emplace_back("SYST:ERR?", kReceiverError);
    return *this;
  }
};

inline void ExpectRaises(const std::function<void()>& call, int32_t number, const std::string& source,
                  const std::string& description) {
  try {
    call();
    ADD_FAILURE() << "no error; expected " << description;
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), number) << e.Description();
    EXPECT_EQ(e.Source(), source);
    EXPECT_EQ(e.Description(), description);
  }
}

class CxState : public CxProbe {
 public:
  using KorDriver::mlngMeasureMode;
  using KorDriver::mstrIdentity;
  using KorDriver::mstrInstalledHardware;
};

// A driver of class `State` over a scripted port, on the virtual clock.
template <class State>
class ScriptedDriverTest : public DriverTest {
 protected:
  FakePort& Use(FakePort::Script script) { return Attach(std::make_shared<FakePort>(std::move(script))); }
  FakePort& Use(const Wire& w) { return Use(w.s); }
  FakePort& UseRule(FakePort::Rule rule) { return Attach(std::make_shared<FakePort>(std::move(rule))); }
  double Waited() { return clock->Waited(); }
  // The time-out in force when `command` went out.
  float TimeoutAt(const std::string& command) {
    for (const auto& c : port->calls())
      if (c.command == command) return c.timeout;
    ADD_FAILURE() << command << " was not sent";
    return -1;
  }

  State driver;
  std::shared_ptr<FakePort> port;

 private:
  FakePort& Attach(std::shared_ptr<FakePort> p) {
    port = std::move(p);
    port->setTimeout(5);  // the connection's time-out
    driver.Attach(port);
    clock->ResetWaited();
    return *port;
  }
};

using CxSettings = ScriptedDriverTest<CxState>;

// A rule that answers the error queue and then `reply` to everything else.
inline FakePort::Rule Always(const std::string& reply) {
  return [reply](const std::string& cmd) -> std::optional<std::string> {
    if (cmd == "SYST:ERR?") return "0,\"No error\"";
    return reply;
  };
}

// A reading's reply: a bit error ratio's, or an error ratio's of its form, with the count
// of bits that ends it.
inline std::string ReadingReply(const std::string& query, const std::string& number) {
  const bool counted = query.find("BER") != std::string::npos || query.find("ERROR:RATIO") != std::string::npos;
  return query.rfind("READ:", 0) == 0 && counted ? number + " (10/10)" : number;
}

// What the driver says of the gets that went on past a reply unreadable at every try since the
// last call, one line each.
inline std::vector<std::string> ReadPastSaid(KorDriver& driver) {
  std::vector<std::string> said;
  for (const std::exception_ptr& past : driver.TakeReadPast()) {
    try {
      std::rethrow_exception(past);
    } catch (const VelError& e) {
      said.push_back(trasso::WhatHappened(e));
    }
  }
  return said;
}

// The line of a get that gave its unknown member for `reply` to `query`, unreadable at every try.
inline std::string ReadPastLine(const std::string& member, const std::string& query, const std::string& reply) {
  return "Get " + member + " gave its unknown value: The reply to " + query + " could not be read: \"" + reply +
         "\"";
}

inline int Sent(const FakePort& port, const std::string& command) {
  int n = 0;
  for (const auto& c : port.sent()) n += c == command;
  return n;
}


}  // namespace vel::test
