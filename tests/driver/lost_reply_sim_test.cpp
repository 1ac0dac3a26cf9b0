// A reply lost right after the tuning, against the simulated receiver of each family over
// the real TCP/IP port: the error-queue read that opens the change of measurement mode
// goes unanswered. The change takes a long time-out for its own command only; the read
// before it times out as any other lost reply does, and the next change goes through.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "driver/Ax/clsKorAx.h"
#include "driver/Bx/clsKorBx.h"
#include "driver/Cx/clsKorCx.h"
#include "driver/Dx/clsKorDx.h"
#include "driver/Ex/clsKorEx.h"
#include "tests/driver/CxSimFixture.h"

namespace vel::test {
namespace {

// A family: its driver, the simulator's profile and the symbol rate of its channel (0:
// the family tunes by frequency alone).
template <size_t N>
struct Family {
  constexpr Family(const char (&name)[N]) { std::copy_n(name, N, text); }
  char text[N];
};
template <class D, Family F, int32_t Rate>
struct Tuning {
  using Driver = D;
  static constexpr const char* kFamily = F.text;
  static constexpr double kSymbolRate = Rate;
};

// The channel tuned as the process tunes it: the frequency, then the symbol rate.
template <class F>
void Tune(typename F::Driver& d) {
  if constexpr (requires { d.setRF(0.0); })
    d.setRF(474000000);
  else
    d.setRfCenterFrequency(474000000);
  if constexpr (F::kSymbolRate > 0) d.setStatusSymbolRate(F::kSymbolRate);
}

template <class F>
class LostReplyAfterTuning : public OnSimulator<typename F::Driver> {
 protected:
  LostReplyAfterTuning() : OnSimulator<typename F::Driver>(F::kFamily) {}
};

struct Ax : Tuning<driver::ax::clsKorAx, "Ax", 6900000> {};
struct Bx : Tuning<driver::bx::clsKorBx, "Bx", 0> {};
struct Cx : Tuning<driver::cx::clsKorCx, "Cx", 10762238> {};
struct Dx : Tuning<driver::dx::clsKorDx, "Dx", 6900000> {};
struct Ex : Tuning<driver::ex::clsKorEx, "Ex", 5360537> {};
using Families = ::testing::Types<Ax, Bx, Cx, Dx, Ex>;
TYPED_TEST_SUITE(LostReplyAfterTuning, Families);

TYPED_TEST(LostReplyAfterTuning, TimesOutAsAnyLostReplyAndLeavesTheLinkAsItWas) {
  auto& driver = this->driver;
  auto& rx = this->rx;
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());
  Tune<TypeParam>(driver);
  const auto normal = static_cast<decltype(driver.MeasureMode())>(0);

  // The connection's 5 s and the wait for the late reply, far from the 100 s of the
  // command's own time-out (the bound leaves room for a busy machine).
  constexpr auto kBound = std::chrono::seconds(50);
  using Clock = std::chrono::steady_clock;
  rx.SilentFor("SYST:ERR", 1);
  const auto start = Clock::now();
  EXPECT_THROW(driver.setMeasureMode(normal), VelError);
  EXPECT_LT(Clock::now() - start, kBound);

  // The receiver answers again: the change goes out and reads back.
  driver.setMeasureMode(normal);
  EXPECT_EQ(driver.MeasureMode(), normal);
}

}  // namespace
}  // namespace vel::test
