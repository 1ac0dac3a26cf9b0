#pragma once
// clsSetup of VelprocDx: the J.83/A and /C setup that the main program creates as
// "VelprocDx.clsSetup". It is the QAM setup (process/qam/QamSetup.h) with family Dx's row
// and file layout, on a clsKorDx, reading packet errors for types 22 and 23.
#include "driver/Dx/clsKorDx.h"
#include "process/qam/QamSetup.h"

namespace vel::process::dx {

class clsSetup : public qam::QamSetupOf<driver::dx::clsKorDx> {
 public:
  clsSetup();

 protected:
  double MeasureErrorRatio() override { return FamilyKor().MeasurePacketErrRatio(); }
  int32_t MeasureErrorsPerSecond() override { return FamilyKor().MeasurePacketErrPerSec(); }
};

}  // namespace vel::process::dx
