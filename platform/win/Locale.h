#pragma once
// The two items of the user's locale that the system reads: the decimal character (from
// the C library's locale data for the user's environment: LC_ALL, LC_NUMERIC, LANG) and
// the list separator that the results file separates its fields with (";" where the
// decimal character is ",", else ",", as the Windows locales pair them).
#include <cstdint>
#include <optional>
#include <string>

namespace vel {

// Locale item codes of the Windows locale information.
constexpr int32_t LOCALE_SLIST = 12;
constexpr int32_t LOCALE_SDECIMAL = 14;

// The text of a locale item of the user's locale; the empty text for an item the
// system does not know.
std::string GetLocaleInfo(int32_t item);

// The decimal character in force (the override when a test set one). Read once, whatever
// the program later passes to setlocale.
std::string LocaleDecimalSeparator();

// Test seam: a decimal character in place of the C library's ("," for a German
// locale); nullopt returns to the C library's.
void SetLocaleDecimalOverride(std::optional<std::string> decimal);

class ScopedLocaleDecimal {
 public:
  explicit ScopedLocaleDecimal(std::string decimal) { SetLocaleDecimalOverride(std::move(decimal)); }
  ~ScopedLocaleDecimal() { SetLocaleDecimalOverride(std::nullopt); }
  ScopedLocaleDecimal(const ScopedLocaleDecimal&) = delete;
  ScopedLocaleDecimal& operator=(const ScopedLocaleDecimal&) = delete;
};

}  // namespace vel
