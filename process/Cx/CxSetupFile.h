#pragma once
// The family Cx setup file: its key table for the shared engine, and the reading of files
// written by version 1.6 of the program, which kept the channel's centre frequency and
// numbered the parameter types by an older index.
#include <cstdint>

#include "process/core/SetupFileLayout.h"

namespace vel::process::cx {

const process::SetupFileLayout& CxFileLayout();

// The older index under which a version-1.6 file keeps the switches and caption of a type
// (`fileCount`: the file's [Parameters] "Count"), and the type an older index stands for.
int32_t LegacyParameterIndex(int32_t type, int32_t fileCount);
int32_t LegacyParameterType(int32_t index);

}  // namespace vel::process::cx
