#pragma once
// The number forms of the receivers' commands and of the drivers' messages, and the
// reading of numbers out of replies.
#include <functional>
#include <string>
#include <string_view>

#include "platform/com/Variant.h"

namespace vel::driver {

// How a let writes its number after the command header.
enum class NumberForm {
  // "." as decimal point, a leading blank for a number that is not negative, no 0 before
  // the point: 5 -> " 5", 0.5 -> " .5", -2.5 -> "-2.5". A header that ends in a blank is
  // therefore followed by two blanks.
  Plain,
  // The value first rounded to the decimals of the property's pattern ("0.0"), then
  // written as Plain: 2.34 with "0.0" -> " 2.3".
  Rounded,
  // The user's locale: no leading blank, the user's decimal character: 15, 2.5 or 2,5.
  General,
  // As General, but with "." whatever the locale: 474000000.5 stays 474000000.5 where
  // the user writes 474000000,5 (the receiver reads no comma).
  Decimal,
};

std::string PlainNumberText(double value);
std::string RoundedNumberText(double value, std::string_view pattern);
// Messages to the user always use this form.
std::string GeneralNumberText(double value);
std::string NumberText(NumberForm form, double value, std::string_view pattern = "0");

// The leading decimal number of a reply text, "." whatever the locale, blanks skipped,
// 0 when the text does not begin with a number.
double ReadNumber(std::string_view text);
// A field of a list the receiver sends (a table's cell, a part of a pair, an end of a
// window), trimmed: its leading number; 0 for "---" or nothing, the receiver's word for no
// value there. A field that begins with no number raises the type mismatch 13, a number past
// a double's range the overflow 6: what came there could not be read.
double FieldNumber(std::string_view field);

// Whether `read` reads what came without raising (the reading of KorDriver::ReadCame, told
// as a truth value): the runtime's conversions raise for a text that is no number (13) or a
// number out of range (6), and a member's own refusal is a VelError too. A reading function
// for a query made of the member's own reading.
bool ReadCame(const std::function<void()>& read);

// A value read as a truth value: "True" / "False" in any case, or a number (not 0 is
// True); anything else raises the type mismatch 13.
bool ToTruth(const Variant& value);

// The decimal character of the user's locale (from the C library's locale).
char LocaleDecimalChar();

}  // namespace vel::driver
