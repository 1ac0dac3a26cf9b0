// A full pass of the Cx setup over RS-232, the simulator on a pty, with the pilot's
// frequency offset answered once later than the driver's 5 s time-out: 6.5 s late, which
// the repeat's sync waits for, and 11.5 s late, for which that sync times out as well and
// the next comes back in step. Every cell reads as in a pass without a late reply, or, the
// offset's read failed, is left unread; the next pass reads as the first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Clock.h"
#include "tests/process/MeasureFixture.h"
#include "tests/process/FullPass.h"
#include "tests/process/SimOverTcp.h"

namespace vel::test {
namespace {

TEST(CxPassOverRs232, RepliesLaterThanTheTimeOutLeaveEveryCellAsAPassWithoutThemReadsIt) {
  SimOverPty sim;
  sim.rx.setClock([] { return GetClock().Monotonic(); });
  CxOnTheCleanChannel cx;
  MeasureSetup& setup = cx.setup;
  PrepareFullPass(setup, sim, MP_RFLEV, MP_LAST);
  auto cells = [&] {
    std::vector<std::string> out;
    for (int16_t t = MP_STATUS; t <= MP_LAST; ++t)
      if (t != MP_TIMESTAMP)  // when the channel was measured
        out.push_back(std::to_string(t) + ": " + setup.Result(rfPrefix, t, 1) + "|" + setup.Result(rfValue, t, 1) +
                    "|" + setup.Result(rfPostfix, t, 1));
    return out;
  };

  ASSERT_TRUE(setup.Measure(1, true));
  ExpectEveryCellRead(setup, MP_RFLEV, MP_LAST);
  const std::vector<std::string> plain = cells();
  ASSERT_TRUE(setup.Measure(1, true));
  ASSERT_EQ(cells(), plain) << "a second pass reads otherwise";

  const std::string late = "READ:ATSC:FREQ:OFFSET?";
  for (int ms : {6500, 11500}) {
    SCOPED_TRACE(std::to_string(ms) + " ms late");
    const int asked = sim.rx.Count(late);
    sim.rx.setDelay(late, ms, 0, 1);
    setup.Measure(1, true);
    EXPECT_GE(sim.rx.Count(late), asked + 1);
    const std::vector<std::string> read = cells();
    ASSERT_EQ(read.size(), plain.size());
    // The 11.5 s: the offset's read fails, which ends the channel; a cell it did not reach
    // reads "---", none another value.
    for (size_t i = 0; i < read.size(); ++i) {
      const std::string type = plain[i].substr(0, plain[i].find(':'));
      if (ms > 10000 && (type == std::to_string(MP_STATUS) || read[i] == type + ": ---||")) continue;
      EXPECT_EQ(read[i], plain[i]);
    }
    if (ms > 10000) {
      EXPECT_EQ(read[0], std::to_string(MP_STATUS) + ": |Control Error|");
    }
    // The link is in step again: the next pass reads as the first.
    ASSERT_TRUE(setup.Measure(1, true));
    EXPECT_EQ(cells(), plain);
  }
  setup.setOnline(false);
}

}  // namespace
}  // namespace vel::test
