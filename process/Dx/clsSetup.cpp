#include "process/Dx/clsSetup.h"

#include "process/Dx/DxFamily.h"

namespace vel::process::dx {

clsSetup::clsSetup() : QamSetup(DxFamily(), DxFileLayout) {}

double clsSetup::MeasureErrorRatio() { return Kor().MeasurePacketErrRatio(); }
int32_t clsSetup::MeasureErrorsPerSecond() { return Kor().MeasurePacketErrPerSec(); }

}  // namespace vel::process::dx
