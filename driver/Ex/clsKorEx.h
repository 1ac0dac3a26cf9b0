#pragma once
// The driver of receiver family Ex (QAM, J.83/B): one object stands for one receiver.
//
// An Ex receiver speaks the Dx receiver's command set, so clsKorEx is the QAM body
// (driver/qam's clsKorQam) under its own name (every error source reads "clsKorEx."):
// the members, settings tree, caches and wordings are the body's. What is its own: the
// standard it drives (J.83/B), an order of QAM of 64 or 256, the reply words its
// order-of-QAM read waits for, and the transport stream's errors, which it reads as
// segment errors.
#include <cstdint>

#include "driver/Ex/clsStatistics.h"
#include "driver/qam/clsKorQam.h"

namespace vel::driver::ex {

// The enumerations every family shares, and those of the QAM body, which this family
// numbers alike; only the order of QAM is its own (so the body's names are taken one by
// one, not as a namespace).
using namespace driver::types;
using qam::ErrorConstants;
using enum qam::ErrorConstants;
using qam::KorMeasureModes;
using enum qam::KorMeasureModes;
using qam::KorStatusSawFilterBWs;
using enum qam::KorStatusSawFilterBWs;
using qam::KorStatusRolloffFactors;
using enum qam::KorStatusRolloffFactors;
using qam::KorSpecFuncMpegDataOutputIqPositions;
using enum qam::KorSpecFuncMpegDataOutputIqPositions;
using qam::KorEchoPatternRanges;
using enum qam::KorEchoPatternRanges;

// J.83/B carries 64-QAM or 256-QAM.
enum KorStatusOrderOfQam : int32_t { korQam64 = 64, korQam256 = 256 };

class clsKorEx : public qam::clsKorQam {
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
};

}  // namespace vel::driver::ex
