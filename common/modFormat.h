#pragma once
// Number texts that either follow the user's locale (shown to the user) or always use
// "." as decimal sign (setup files, which must read the same on every computer).
#include <string>
#include <string_view>

#include "platform/com/Variant.h"

namespace vel {

// The value formatted with `pattern` ("#0.000", "###.0000000", ...: rounding half away
// from zero) or, without one, in the general number form (the shortest text: 15
// significant digits for a double, 7 for a single), with the user's decimal character.
// Unless `keepComma`, every "," of that text then becomes ".". A Boolean gives "True" or
// "False", a text that is no number is returned as it is, an empty value the empty text.
std::string FormatInvariant(const Variant& value, std::string_view pattern = {}, bool keepComma = false);
std::string FormatInvariant(double value, std::string_view pattern = {}, bool keepComma = false);
std::string FormatInvariant(float value, std::string_view pattern = {}, bool keepComma = false);
std::string FormatInvariant(int value, std::string_view pattern = {}, bool keepComma = false);

}  // namespace vel
