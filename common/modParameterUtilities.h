#pragma once
// Choice lists as the settings tree keeps them (used by the drivers and the main
// program): entries of a display text, "=" and a value, joined by "," ("EVEN=E,NO=N,ODD=O"). Entries count from 0. A blank after
// a comma belongs to the display text that follows; comparisons are exact.
#include <cstdint>
#include <string>

namespace vel::modParameterUtilities {

// The number of pieces when the list is cut at every `delimiter`: 0 for an empty list.
int32_t GetItemCount(const std::string& strList, const std::string& strDelimiter);

// The text of entry intIndex before its first "=" (the whole entry without one), blanks
// kept. An index outside the list raises 380 "Invalid Property Value (intIndex = n)".
std::string GetDisplayValue(const std::string& strList, int16_t intIndex);

// The text of entry intIndex after its first "=", up to the next "=" or the end. An index
// outside the list, or an entry without "=", raises 380 as GetDisplayValue does.
std::string GetSelectedValue(const std::string& strList, int16_t intIndex);

// The display text, blanks trimmed, of the first entry with an "=" whose value is
// strSelected. None raises 380 "Invalid Property Value (strSelected = ...)".
std::string GetDisplayValueOf(const std::string& strList, const std::string& strSelected);

}  // namespace vel::modParameterUtilities
