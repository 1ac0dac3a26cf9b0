#pragma once
// The family Ax setup file: its key table for the shared engine, and the reading of files
// written by version 1.4 of the program, which had no [Hardware] section and numbered the
// parameter types and display positions in the older way.
#include <cstdint>

#include "process/core/SetupFileLayout.h"

namespace vel::process::ax {

const process::SetupFileLayout& AxFileLayout();

// The version-1.4 numbering (`m`: the file's [Parameters] "Count"):
// the key number under which such a file keeps the switches and caption of `type`;
int32_t LegacyParameterIndex(int32_t type, int32_t m);
// the type that an old type number stands for;
int32_t LegacyParameterType(int32_t number);
// the old display position that supplies new position `position`, or 0;
int32_t LegacyPosition(int32_t position, int32_t m);
// the type placed at a new position that no old position supplies, or 0.
int32_t AddedParameterAtPosition(int32_t position, int32_t m);

}  // namespace vel::process::ax
