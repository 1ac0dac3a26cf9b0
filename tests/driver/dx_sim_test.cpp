// clsKorDx against the simulated Dx receiver over the real TCP/IP port: every member
// written and read back end to end (the suite the two QAM families share).
#include <gtest/gtest.h>

#include "driver/Dx/clsKorDx.h"
#include "tests/driver/qam_sim_suite.h"

namespace vel::test {
namespace {

using namespace vel::driver::dx;

struct DxOnSim {
  using Driver = clsKorDx;
  static constexpr const char* kFamily = "Dx";
  static constexpr const char* kSerial = "100345/002";
  static constexpr const char* kOptions = "KOR-P8,KOR-P33,KOR-S6,EXTMEM,EXTREF,KOR-P27";
  static constexpr KorModes kStartStandard = korJ83A;
  static constexpr KorModes kStandard = korJ83C;
  static constexpr KorStatusSawFilterBWs kFittedSaw = korSaw8MHz;
  static constexpr KorStatusSawFilterBWs kOtherSaw = korSaw6MHz;
  static constexpr KorStatusOrderOfQam kQam256 = korQam256;
  // The packet errors of a clean channel.
  static double ErrorRatio(clsKorDx& d) { return d.MeasurePacketErrRatio(); }
  static int32_t ErrorsPerSecond(clsKorDx& d) { return d.MeasurePacketErrPerSec(); }
  static constexpr double kErrorRatio = 0;
  static constexpr int32_t kErrorsPerSecond = 0;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Dx, QamOnSimulator, DxOnSim);

}  // namespace vel::test
