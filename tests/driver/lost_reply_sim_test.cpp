// A reply lost right after the tuning, against the simulated receiver of each family over
// the real TCP/IP port: the error-queue read that opens the change of measurement mode
// goes unanswered. The change takes a long time-out for its own command only; the read
// before it times out as any other lost reply does, and the next change goes through.
#include <gtest/gtest.h>

#include <chrono>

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
struct AxTuning {
  using Driver = driver::ax::clsKorAx;
  static constexpr const char* kFamily = "Ax";
  static constexpr double kSymbolRate = 6900000;
};
struct BxTuning {
  using Driver = driver::bx::clsKorBx;
  static constexpr const char* kFamily = "Bx";
  static constexpr double kSymbolRate = 0;
};
struct CxTuning {
  using Driver = driver::cx::clsKorCx;
  static constexpr const char* kFamily = "Cx";
  static constexpr double kSymbolRate = 10762238;
};
struct DxTuning {
  using Driver = driver::dx::clsKorDx;
  static constexpr const char* kFamily = "Dx";
  static constexpr double kSymbolRate = 6900000;
};
struct ExTuning {
  using Driver = driver::ex::clsKorEx;
  static constexpr const char* kFamily = "Ex";
  static constexpr double kSymbolRate = 5360537;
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

using Families = ::testing::Types<AxTuning, BxTuning, CxTuning, DxTuning, ExTuning>;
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
