#pragma once
// The setup file of a J.83 QAM family: its key table for the shared engine. Rows hold the
// frequency, the user field and the symbol rate; [Static Settings] the twelve QAM
// receiver settings. Families Ex and Dx differ in the model tag and the mode read default.
#include "process/qam/QamFamily.h"
#include "process/core/SetupFileLayout.h"

namespace vel::process::qam {

process::SetupFileLayout MakeQamFileLayout(const QamFamily& family);

}  // namespace vel::process::qam
