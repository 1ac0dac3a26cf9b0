#pragma once
// The setup file of a J.83 QAM family: its key table for the shared engine. Rows hold the
// frequency, the user field and the symbol rate; [Static Settings] the twelve QAM
// receiver settings. Families Ex and Dx differ in the model tag and the mode read default.
#include "process/Ex/QamFamily.h"
#include "process/core/SetupFileLayout.h"

namespace vel::process::ex {

process::SetupFileLayout MakeQamFileLayout(const QamFamily& family);

const process::SetupFileLayout& ExFileLayout();

}  // namespace vel::process::ex
