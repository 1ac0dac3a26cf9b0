/*
 * Hands the setup code the file layout of family Cx.
 */
#include "process/Cx/clsSetup.h"

#include "process/Cx/CxSetupFile.h"

namespace vel::process::cx {

const process::SetupFileLayout& clsSetup::FileLayout() const { return CxFileLayout(); }

}  // namespace vel::process::cx
