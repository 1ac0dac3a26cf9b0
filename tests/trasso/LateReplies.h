#pragma once
// A receiver that answers the pilot-frequency query later than the port waits: across
// rounds of a timed-out query, its immediate repeat (as the driver makes it) and other
// commands, every reply is the one its own command asked for, or the transfer fails;
// none is the late reply of an earlier command.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/error/VelError.h"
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

}  // namespace vel::test
