/*
 * Turns numbers into text in two steps. The decimal point written by the runtime first becomes the
 * user's decimal sign, then every comma becomes a point unless keepComma is set. With a comma
 * locale 1.5 passes through "1,5" and ends as "1.5", or stays "1,5" with keepComma.
 */
#include "common/modFormat.h"

#include <charconv>

#include "platform/runtime/Runtime.h"
#include "platform/win/Locale.h"

namespace vel {
namespace {

// The runtime writes "." for the decimal sign; the user reads their own.
std::string Localised(std::string text) {
  const std::string decimal = LocaleDecimalSeparator();
  if (decimal == ".") return text;
  std::string out;
  for (char c : text) {
    if (c == '.')
      out += decimal;
    else
      out += c;
  }
  return out;
}

std::string Finish(std::string text, bool keepComma) {
  if (!keepComma)
    for (char& c : text)
      if (c == ',') c = '.';
  return text;
}

std::string FormatNumber(double value, std::string_view pattern) {
  return Localised(pattern.empty() ? rt::CStr(value) : rt::Format(value, pattern));
}

}  // namespace

std::string FormatInvariant(double value, std::string_view pattern, bool keepComma) {
  return Finish(FormatNumber(value, pattern), keepComma);
}

std::string FormatInvariant(float value, std::string_view pattern, bool keepComma) {
  if (!pattern.empty()) return FormatInvariant(static_cast<double>(value), pattern, keepComma);
  // A single shows at most 7 significant digits: 0.1f is "0.1", not 0.100000001490116.
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::general, 7);
  double shown = value;
  // Reading the seven digits back gives the double nearest to that short text, so the double
  // overload prints 0.1 and not the widened digits of 0.1f.
  std::from_chars(buf, res.ptr, shown);
  return FormatInvariant(shown, pattern, keepComma);
}

std::string FormatInvariant(int value, std::string_view pattern, bool keepComma) {
  return FormatInvariant(static_cast<double>(value), pattern, keepComma);
}

std::string FormatInvariant(const Variant& value, std::string_view pattern, bool keepComma) {
  switch (value.type()) {
    case Variant::Type::Empty:
      return {};
    case Variant::Type::Boolean:
      // Without a pattern a Boolean keeps its own text; with one it is formatted as its number.
      return Finish(pattern.empty() ? value.ToString() : FormatNumber(value.ToDouble(), pattern), keepComma);
    case Variant::Type::String:
    case Variant::Type::Bytes:
      // Text that is no number returns before Finish, so its commas survive; numeric text goes on
      // to be formatted as a double.
      if (!value.IsNumeric()) return value.ToString();
      [[fallthrough]];
    default:
      return FormatInvariant(value.ToDouble(), pattern, keepComma);
  }
}

}  // namespace vel
