// clsKorEx against the simulated Ex receiver over the real TCP/IP port: every member
// written and read back end to end (the suite the two QAM families share), and its own
// members on the receiver.
#include <gtest/gtest.h>

#include "driver/Ex/clsKorEx.h"
#include "tests/driver/CxSettingsFixture.h"
#include "tests/driver/qam_sim_suite.h"

namespace vel::test {
namespace {

using namespace vel::driver::ex;

struct ExOnSim {
  using Driver = clsKorEx;
  static constexpr const char* kFamily = "Ex";
  static constexpr const char* kSerial = "100377/001";
  static constexpr const char* kOptions = "KOR-P8,KOR-P33,KOR-S9,EXTMEM,EXTREF,KOR-P24";
  // J.83/B is the only standard the driver sets.
  static constexpr KorModes kStartStandard = korJ83B;
  static constexpr KorModes kStandard = korJ83B;
  static constexpr KorStatusSawFilterBWs kFittedSaw = korSaw6MHz;
  static constexpr KorStatusSawFilterBWs kOtherSaw = korSaw8MHz;
  static constexpr KorStatusOrderOfQam kQam256 = korQam256;
  // A channel with a few errored segments.
  static double ErrorRatio(clsKorEx& d) { return d.MeasureSegErrRatio(); }
  static int32_t ErrorsPerSecond(clsKorEx& d) { return d.MeasureSegErrPerSec(); }
  static constexpr double kErrorRatio = 1.5e-6;
  static constexpr int32_t kErrorsPerSecond = 3;
};

class ExOnSimulator : public OnSimulator<clsKorEx> {
 protected:
  ExOnSimulator() : OnSimulator("Ex") {}
};

// The driver created by identifier, its standard, its orders of QAM, its segment errors
// outside korNORM.
TEST_F(ExOnSimulator, ItsOwnMembersOnTheReceiver) {
  auto created = CreateObjectAs<IDriverSetup>("KordrvEx.clsKorEx");
  ASSERT_TRUE(created);
  EXPECT_EQ(created->Settings()->Item("General.Type")->Value().ToString(), "Kor");

  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());
  ExpectRaises([&] { driver.setMode(korJ83A); }, kInvalid, "clsKorEx.Mode", "Invalid property value (Mode = J83A)");
  driver.setMode(korJ83B);
  EXPECT_EQ(driver.Mode(), korJ83B);
  EXPECT_EQ(driver.StatusOrderOfQam(), korQam64);
  driver.setStatusOrderOfQam(korQam256);
  EXPECT_EQ(driver.StatusOrderOfQam(), korQam256);
  driver.setMeasureMode(korNORM);
  EXPECT_EQ(driver.MeasureSegErrPerSec(), 3);
  driver.setMeasureMode(korCDI);
  ExpectRaises([&] { driver.MeasureSegErrRatio(); }, vbObjectError + 2016, "clsKorEx.MeasureSegErrRatio",
               "Wrong measurement mode selected");
  EXPECT_TRUE(rx.Errors().empty()) << rx.Errors().front();
}

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Ex, QamOnSimulator, ExOnSim);

}  // namespace vel::test
