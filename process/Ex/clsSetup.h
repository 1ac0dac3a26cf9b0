#pragma once
// clsSetup of VelprocEx: the J.83/B setup that the main program creates as
// "VelprocEx.clsSetup". It is the QAM setup (process/qam/QamSetup.h) with family Ex's row
// and file layout, on a clsKorEx, reading segment errors for types 22 and 23.
#include "driver/Ex/clsKorEx.h"
#include "process/qam/QamSetup.h"

namespace vel::process::ex {

class clsSetup : public qam::QamSetup {
 public:
  clsSetup();

 protected:
  std::shared_ptr<driver::qam::clsKorQam> MakeDriver() override;
  double MeasureErrorRatio() override;
  int32_t MeasureErrorsPerSecond() override;

 private:
  // The driver object as its own class (MakeDriver made it).
  driver::ex::clsKorEx& KorEx();
};

}  // namespace vel::process::ex
