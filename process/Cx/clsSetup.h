#pragma once
// clsSetup of VelprocCx: the 8VSB / ATSC setup that the main program creates as
// "VelprocCx.clsSetup" and reaches through ISetup. Its own properties (the static settings,
// the channel rows, the parameter table) are those of CxSetupModel. IDriver and
// ICheckHardware bind it to its own clsKorCx (clsSetup_Driver.cpp).
#include "driver/Cx/clsKorCx.h"
#include "process/Cx/CxSetupModel.h"
#include "process/core/DriverBinding.h"
#include "process/core/SetupObject.h"

namespace vel::VelprocCx {

class clsSetup : public process::SetupObject<CxSetupModel>, public process::DriverBindingOf<cx::clsKorCx> {
 public:
  clsSetup() = default;

  // Shows the setup dialog. The dialog (frmFreqList) is not part of the library yet: until
  // it is, there is nothing to confirm and the setup stays as it is.
  bool Edit() override { return false; }

 protected:
  const process::SetupFileLayout& FileLayout() const override;

  // ---- receiver binding (clsSetup_Driver.cpp) ----
  int32_t BindingStandard() override;
  int32_t BindingZin() override;
  int32_t BindingSawBw() override;
  int32_t BindingReferenceSource() override;
  // Captions the symbol-rate offset by the receiver's firmware version.
  void ReceiverIdentified() override;
};

}  // namespace vel::VelprocCx
