#pragma once
// clsSetup of VelprocEx: the J.83/B setup that the main program creates as
// "VelprocEx.clsSetup". It is the QAM setup (process/qam/QamSetup.h) with family Ex's row
// and file layout, on a clsKorEx, reading segment errors for types 22 and 23.
#include "driver/Ex/clsKorEx.h"
#include "process/qam/QamSetup.h"

namespace vel::process::ex {

class clsSetup : public qam::QamSetupOf<driver::ex::clsKorEx> {
 public:
  clsSetup();

 protected:
  double MeasureErrorRatio() override { return FamilyKor().MeasureSegErrRatio(); }
  int32_t MeasureErrorsPerSecond() override { return FamilyKor().MeasureSegErrPerSec(); }
};

}  // namespace vel::process::ex
