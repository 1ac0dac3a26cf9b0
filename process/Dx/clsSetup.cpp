/*
 * Starts the shared QAM setup with this family's row and layout.
 */
#include "process/Dx/clsSetup.h"

#include "process/Dx/DxFamily.h"

namespace vel::process::dx {

clsSetup::clsSetup() : QamSetupOf(DxFamily(), DxFileLayout) {}

}  // namespace vel::process::dx
