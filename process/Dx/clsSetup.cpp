#include "process/Dx/clsSetup.h"

#include "process/Dx/DxFamily.h"

namespace vel::process::dx {

clsSetup::clsSetup() : QamSetup(DxFamily(), DxFileLayout) {}

std::shared_ptr<driver::qam::clsKorQam> clsSetup::MakeDriver() { return std::make_shared<driver::dx::clsKorDx>(); }

driver::dx::clsKorDx& clsSetup::KorDx() { return static_cast<driver::dx::clsKorDx&>(Kor()); }

double clsSetup::MeasureErrorRatio() { return KorDx().MeasurePacketErrRatio(); }
int32_t clsSetup::MeasureErrorsPerSecond() { return KorDx().MeasurePacketErrPerSec(); }

}  // namespace vel::process::dx
