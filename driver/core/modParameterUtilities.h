#pragma once
// Translating between the display texts and the values of a settings value list
// ("display=value" entries joined by ",").
#include <cstdint>
#include <string>

#include "platform/com/Variant.h"

namespace vel::modParameterUtilities {

// The display text (the part before the first "=", blanks kept) of entry `intIndex`,
// counted from 0. An index outside the list raises the plain 380 with the source
// "modParameterUtilities.GetDisplayValue".
Variant GetDisplayValue(const std::string& strList, int16_t intIndex);

}  // namespace vel::modParameterUtilities
