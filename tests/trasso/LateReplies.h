#pragma once
// A receiver that answers the pilot-frequency query later than the port waits: across
// rounds of a timed-out query, its immediate repeat (as the driver makes it) and other
// commands, every reply is the one its own command asked for, or the transfer fails;
// none is the late reply of an earlier command.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/error/VelError.h"
#include "platform/runtime/Clock.h"
#include "platform/trasso/Trasso.h"

namespace vel::test {

constexpr char kPilotQuery[] = "SENS:ATSC:FREQUENCY:PILOT?";

// `setDelay` makes the receiver answer the pilot query that many milliseconds late (0:
// at once); `idn` and `pilot` are its replies to "*IDN?" and the pilot query.
inline void LateRepliesNeverShift(ITrassoText& port, const std::string& idn, const std::string& pilot,
                                  float timeout, int lateMs, const std::function<void(int)>& setDelay) {
  ASSERT_FALSE(idn.empty());
  ASSERT_FALSE(pilot.empty());
  port.setTimeout(timeout);
  int timedOut = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    setDelay(lateMs);
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        EXPECT_EQ(port.Query(std::string(kPilotQuery)), pilot);
      } catch (const VelError& e) {
        EXPECT_EQ(e.Number(), trasso::kErrTimeout) << e.Description();
        ++timedOut;
      }
    }
    EXPECT_EQ(port.Query(std::string("*IDN?")), idn);
    EXPECT_EQ(port.Query(std::string("SYST:ERR?")), "0,\"No error\"");
    setDelay(0);
    std::string answer;
    port.Send(kPilotQuery, &answer);
    EXPECT_EQ(answer, pilot);
    EXPECT_EQ(port.Query(std::string("*IDN?")), idn);
  }
  EXPECT_GE(timedOut, 3);  // the delay did take effect
}

// Calls made from the events that a waiting pilot query lets run, as the close of a display
// that went meanwhile makes its own: each gets its own reply, none the pilot's, which comes
// `lateMs` late (within the time-out); the waiting query, given up, fails as soon as they
// have returned, and the late reply reaches no later command either.
inline void ReenteredCallsTakeTheirOwnReplies(ITrassoText& port, const std::string& idn, const std::string& pilot,
                                              int lateMs, const std::function<void(int)>& setDelay) {
  ASSERT_FALSE(idn.empty());
  ASSERT_FALSE(pilot.empty());
  port.setTimeout(3);
  setDelay(lateMs);
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> inner;
  bool entered = false;
  SetPumpEvents([&] {
    if (entered) return;
    entered = true;
    inner.push_back(port.Query(std::string("*IDN?")));
    inner.push_back(port.Query(std::string("SYST:ERR?")));
  });
  std::string outcome;
  try {
    outcome = "the reply " + port.Query(std::string(kPilotQuery));
  } catch (const VelError& e) {
    outcome = std::to_string(e.Number() - trasso::kErrBase) + ": " + e.Description();
  }
  SetPumpEvents(nullptr);
  setDelay(0);
  EXPECT_EQ(inner, (std::vector<std::string>{idn, "0,\"No error\""}));
  EXPECT_EQ(outcome.rfind("2013: The reply awaited from ", 0), 0u) << outcome;
  std::this_thread::sleep_until(start + std::chrono::milliseconds(lateMs + 100));
  EXPECT_EQ(port.Query(std::string("*IDN?")), idn);
}

}  // namespace vel::test
