#pragma once
// Family Ex (J.83/B, 64- and 256-QAM) on the code of the J.83 QAM processes: its family
// row, type table and setup-file layout. It counts segment errors at types 22 and 23.
#include "process/core/SetupFileLayout.h"
#include "process/qam/MpTypes.h"
#include "process/qam/QamFamily.h"

namespace vel::process::ex {

const process::SetupTraits& ExTraits();
const qam::QamFamily& ExFamily();
const process::SetupFileLayout& ExFileLayout();

}  // namespace vel::process::ex
