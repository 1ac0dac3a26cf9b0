#include "process/Ex/clsSetup.h"

#include "process/Ex/ExFamily.h"

namespace vel::process::ex {

clsSetup::clsSetup() : QamSetup(ExFamily(), ExFileLayout) {}

std::shared_ptr<driver::qam::clsKorQam> clsSetup::MakeDriver() { return std::make_shared<driver::ex::clsKorEx>(); }

driver::ex::clsKorEx& clsSetup::KorEx() { return static_cast<driver::ex::clsKorEx&>(Kor()); }

double clsSetup::MeasureErrorRatio() { return KorEx().MeasureSegErrRatio(); }
int32_t clsSetup::MeasureErrorsPerSecond() { return KorEx().MeasureSegErrPerSec(); }

}  // namespace vel::process::ex
