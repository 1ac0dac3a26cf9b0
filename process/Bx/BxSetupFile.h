#pragma once
// The family Bx setup file: its key table for the shared engine. Rows hold the user field,
// the frequency and the priority; [Static Settings] the twelve DVB-T settings, numbers
// as 16-bit integers.
#include "process/core/SetupFileLayout.h"

namespace vel::process::bx {

const process::SetupFileLayout& BxFileLayout();

}  // namespace vel::process::bx
