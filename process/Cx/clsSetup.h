#pragma once
// clsSetup of VelprocCx: the 8VSB / ATSC setup that the main program creates as
// "VelprocCx.clsSetup" and reaches through ISetup. Its own properties (the static settings,
// the channel rows, the parameter table) are those of CxSetupModel.
#include "process/Cx/CxSetupModel.h"
#include "process/core/SetupObject.h"

namespace vel::VelprocCx {

class clsSetup : public process::SetupObject<CxSetupModel> {
 public:
  clsSetup() = default;

  // Shows the setup dialog. The dialog (frmFreqList) is not part of the library yet: until
  // it is, there is nothing to confirm and the setup stays as it is.
  bool Edit() override { return false; }

 protected:
  const process::SetupFileLayout& FileLayout() const override;
};

}  // namespace vel::VelprocCx
