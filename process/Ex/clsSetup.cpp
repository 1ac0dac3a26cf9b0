/*
 * Hands ExFamily() and ExFileLayout to the shared QAM setup base.
 */
#include "process/Ex/clsSetup.h"

#include "process/Ex/ExFamily.h"

namespace vel::process::ex {

clsSetup::clsSetup() : QamSetupOf(ExFamily(), ExFileLayout) {}

}  // namespace vel::process::ex
