#pragma once
// The driver of receiver family Ex (QAM, J.83/B): one object stands for one receiver.
//
// An Ex receiver speaks the Dx receiver's command set, so clsKorEx is clsKorDx under its
// own name (every error source reads "clsKorEx."): the members, settings tree, caches
// and wordings are the Dx driver's. What is its own: the standard it drives (J.83/B),
// an order of QAM of 64 or 256, the reply words its order-of-QAM read waits for, and the
// transport stream's errors, which it reads as segment errors in place of the Dx
// driver's packet errors.
#include <cstdint>

#include "driver/Dx/clsKorDx.h"
#include "driver/Ex/clsStatistics.h"

namespace vel::driver::ex {

// The enumerations every family shares, and those of the Dx driver, which this family
// numbers alike; only the order of QAM is its own.
using namespace driver::types;
using dx::ErrorConstants;
using enum dx::ErrorConstants;
using dx::KorMeasureModes;
using enum dx::KorMeasureModes;
using dx::KorStatusSawFilterBWs;
using enum dx::KorStatusSawFilterBWs;
using dx::KorStatusRolloffFactors;
using enum dx::KorStatusRolloffFactors;
using dx::KorSpecFuncMpegDataOutputIqPositions;
using enum dx::KorSpecFuncMpegDataOutputIqPositions;
using dx::KorSpecFuncLoopAgcs;
using enum dx::KorSpecFuncLoopAgcs;
using dx::KorEchoPatternRanges;
using enum dx::KorEchoPatternRanges;
using dx::KorEchoPatternScales;
using enum dx::KorEchoPatternScales;
using dx::KorFdDetectors;
using enum dx::KorFdDetectors;
using dx::KorEmIntervals;
using enum dx::KorEmIntervals;
using dx::KorFdJitterApplications;
using enum dx::KorFdJitterApplications;

// J.83/B carries 64-QAM or 256-QAM.
enum KorStatusOrderOfQam : int32_t { korQam64 = 64, korQam256 = 256 };

class clsKorEx : public dx::clsKorDx {
 public:
  clsKorEx();
  ~clsKorEx() override;

  // J.83/B (korJ83B) only; any other standard is refused by its word.
  void setMode(KorModes value) override;
  // A reply holding neither "64" nor "256" is asked for again up to the retry limit,
  // then taken as it stands (a 16 that survives the tries reads 16).
  KorStatusOrderOfQam StatusOrderOfQam();
  void setStatusOrderOfQam(KorStatusOrderOfQam value);
  // The transport stream's segment errors, in korNORM: the ratio, and the errored
  // segments per second.
  double MeasureSegErrRatio();
  int32_t MeasureSegErrPerSec();

 protected:
  int32_t OrderOfQamRead() override;

 private:
  // The Dx driver's names of the two error reads; this family has only its own.
  using dx::clsKorDx::MeasurePacketErrPerSec;
  using dx::clsKorDx::MeasurePacketErrRatio;
};

}  // namespace vel::driver::ex
