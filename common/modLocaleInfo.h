#pragma once
// One item of the user's locale, and numbers read from texts that may use either the
// user's decimal character or ".".
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/Locale.h"  // LOCALE_SDECIMAL, LOCALE_SLIST

namespace vel {

// The text of a locale item (LOCALE_SDECIMAL, LOCALE_SLIST); the empty text for an item
// the platform does not know.
std::string GetLocaleString(int32_t item);

// The user's decimal character, where it is not ".", becomes "."; then the leading
// number of the text is read (blanks skipped, 0 when there is none). Never fails.
double ValInvariant(std::string_view text);

}  // namespace vel
