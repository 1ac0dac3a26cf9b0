#include "driver/core/KorNumbers.h"

#include <optional>

#include "platform/error/VelError.h"
#include "platform/runtime/Runtime.h"
#include "platform/win/Locale.h"

namespace vel::driver {

std::string PlainNumberText(double value) { return rt::Str(value); }

std::string RoundedNumberText(double value, std::string_view pattern) {
  // The pattern rounds half away from zero on the decimal text; the rounded text is read
  // back with "." so that the user's locale never reaches the command.
  return rt::Str(rt::Val(rt::Format(value, pattern)));
}

// The user's decimal character as the platform reads it once from the environment: the
// process's own C locale is kept at "C" by the program, so localeconv would always say ".".
char LocaleDecimalChar() {
  const std::string dec = LocaleDecimalSeparator();
  return dec.empty() ? '.' : dec[0];
}

std::string GeneralNumberText(double value) {
  std::string text = rt::CStr(value);
  const char dec = LocaleDecimalChar();
  if (dec != '.')
    for (char& c : text)
      if (c == '.') c = dec;
  return text;
}

std::string NumberText(NumberForm form, double value, std::string_view pattern) {
  switch (form) {
    case NumberForm::Plain: return PlainNumberText(value);
    case NumberForm::Rounded: return RoundedNumberText(value, pattern);
    case NumberForm::General: return GeneralNumberText(value);
    case NumberForm::Decimal: return rt::CStr(value);
  }
  return PlainNumberText(value);
}

bool ToTruth(const Variant& value) {
  if (value.type() == Variant::Type::String) {
    // The value list's own values first: every traffic log entry asks.
    const std::string text = value.ToString();
    if (text == "-1") return true;
    if (text == "0") return false;
    const std::string lower = rt::LCase(rt::Trim(value.ToString()));
    if (lower == "true") return true;
    if (lower == "false") return false;
    return rt::CDbl(value.ToString()) != 0;
  }
  return value.ToBool();
}

double ReadNumber(std::string_view text) { return rt::Val(text); }

double FieldNumber(std::string_view field) {
  const std::string text = rt::Trim(field);
  if (text.empty() || text == "---") return 0;
  if (const std::optional<double> number = rt::LeadingNumber(text)) return *number;
  RaiseRuntime(rt::TypeMismatch);
}

bool ReadCame(const std::function<void()>& read) {
  try {
    read();
    return true;
  } catch (const VelError&) {
    return false;
  }
}

}  // namespace vel::driver
