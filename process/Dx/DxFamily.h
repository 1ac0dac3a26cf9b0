#pragma once
// Family Dx (J.83/A and /C, 4- to 256-QAM) on the code of the J.83 QAM processes: its
// family row, type table and setup-file layout.
#include "process/Dx/MpTypes.h"
#include "process/qam/QamFamily.h"
#include "process/core/SetupFileLayout.h"

namespace vel::process::dx {

const process::SetupTraits& DxTraits();
const qam::QamFamily& DxFamily();
const process::SetupFileLayout& DxFileLayout();

}  // namespace vel::process::dx
