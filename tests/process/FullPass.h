#pragma once
// A full pass of a setup against the simulator over TCP/IP: every measured type selected,
// the setup configured, and after a clean pass every cell read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/process/SimOverTcp.h"

namespace vel::test {

// Types `first` to `last` selected, the settings every group can run with (10 s settling,
// the shoulders' filter chosen, the equaliser on, 10 BER samples); the setup routed to the
// simulator, on-line, the receiver configured and the results table reset.
template <class Setup, class Sim>
void PrepareFullPass(Setup& setup, const Sim& sim, int16_t first, int16_t last) {
  setup.setMaxSettlingTime(10);
  setup.setAutoShoulderSAW(1);
  setup.setEqualizerState(1);
  setup.setBerSamples(10);
  for (int16_t t = first; t <= last; ++t) setup.setParameter(MP_MEASURE, t, true);
  sim.Route(*setup.Settings());
  setup.setOnline(true);
  ASSERT_TRUE(setup.Online());
  ASSERT_TRUE(setup.SetConfiguration());
  setup.ResetMeasurement();
}

// A clean, locked channel: every cell of `first` to `last` holds its reading.
template <class Setup>
void ExpectEveryCellRead(Setup& setup, int16_t first, int16_t last) {
  EXPECT_EQ(setup.Result(rfValue, MP_STATUS, 1), "Done");
  for (int16_t t = first; t <= last; ++t) {
    const std::string prefix = setup.Result(rfPrefix, t, 1), value = setup.Result(rfValue, t, 1);
    EXPECT_FALSE(prefix.empty() && value.empty()) << t;
    EXPECT_NE(prefix, "---") << t;
  }
}

}  // namespace vel::test
