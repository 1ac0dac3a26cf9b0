#include "process/Cx/clsSetup.h"

#include "process/Cx/CxSetupFile.h"

namespace vel::VelprocCx {

const process::SetupFileLayout& clsSetup::FileLayout() const { return CxFileLayout(); }

}  // namespace vel::VelprocCx
