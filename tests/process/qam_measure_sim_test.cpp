// A full pass of each QAM family's setup with every type against the simulated receiver of
// that family over TCP/IP: configured, then one channel measured, every cell with its value.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "process/Dx/clsSetup.h"
#include "process/Ex/clsSetup.h"
#include "tests/process/CallLog.h"
#include "tests/process/QamMeasureFixture.h"
#include "tests/process/FullPass.h"
#include "tests/process/SimOverTcp.h"

namespace vel::test {
namespace {

struct ExPass {
  using Setup = Measuring<process::ex::clsSetup>;
  static constexpr const char* kFamily = "Ex";
  static constexpr VmModes kMode = vmJ83B;
};
struct DxPass {
  using Setup = Measuring<process::dx::clsSetup>;
  static constexpr const char* kFamily = "Dx";
  static constexpr VmModes kMode = vmJ83A;
};

template <class T>
class QamMeasureOnSimulator : public ::testing::Test {};
using Families = ::testing::Types<ExPass, DxPass>;
TYPED_TEST_SUITE(QamMeasureOnSimulator, Families);

TYPED_TEST(QamMeasureOnSimulator, AFullPassWithEveryTypeFillsEveryCell) {
  SimOverTcp sim(TypeParam::kFamily);
  sim.rx.setClock([] { return GetClock().Monotonic(); });
  typename TypeParam::Setup setup;
  auto parent = std::make_shared<CallLog<typename TypeParam::Setup, MP_STATUS>>(setup);
  setup.setParent(parent);
  setup.setMode(TypeParam::kMode);
  setup.setFrequency(1, 474.25);
  PrepareFullPass(setup, sim, MP_STATUS, MP_LAST);

  ASSERT_TRUE(setup.Measure(1, true));
  ExpectEveryCellRead(setup, MP_RFLEV, MP_LAST);
  for (int16_t t : {MP_REF, MP_SYNC, MP_DATA}) EXPECT_EQ(setup.Result(rfPrefix, t, 1), "OK") << t;
  EXPECT_EQ(setup.Result(rfPostfix, MP_BRS, 1), "(10/10)");
  EXPECT_EQ(setup.Result(rfPostfix, MP_SER, 1), "(10/10)");
  ASSERT_FALSE(parent->bars.empty());
  EXPECT_EQ(parent->bars.back(), 53);
  // The family's defaults need a wider filter than fitted: the shoulders were measured
  // 1 MHz away and the channel counts as not tuned; the shoulders' mode stays.
  EXPECT_EQ(setup.mdblLastFrequency, -1);
  EXPECT_EQ(sim.rx.Setting("SENS:QAM:MEASURE:MODE").value_or(""), "SP_3");

  // The next pass tunes again and starts in korNORM.
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(setup.Result(rfValue, MP_STATUS, 1), "Done");
  setup.setOnline(false);
}

}  // namespace
}  // namespace vel::test
