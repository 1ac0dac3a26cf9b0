/*
 * Converts between numbers, text and dates, with checked arithmetic and 1-based string functions
 * beside them. Numbers become text either directly in CStr or, for patterns, through a decimal
 * digit string that is rounded and then laid out token by token. Text becomes a number through one
 * pair of readers, used in a strict way by CDbl and TryParseNumber and in a lenient way by Val and
 * LeadingNumber. Date functions first split the stored double into a day and whole seconds, then
 * work out the civil date. Results depend only on the arguments, and bad input is reported by
 * raising a numbered runtime error.
 */
#include "platform/runtime/Runtime.h"

#include <locale.h>

#include <charconv>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/error/VelError.h"
#include "platform/runtime/Clock.h"

namespace vel::rt {
namespace {

// Marked noreturn, so callers may end on it without a return statement, as CDbl does, and code
// after a failed check can rely on the check having passed.
[[noreturn]] void Raise(int32_t number) { RaiseRuntime(number); }

// These character tests compare plain ASCII values, so the process locale has no influence and
// bytes above 127 simply fail them.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Gives -1 for anything that is not a hexadecimal digit. ReadRadix uses it for octal too and
// rejects values at or above the base itself.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ---- Decimal digits of a double -------------------------------------------------------

// |value| as at most 15 significant decimal digits: digits (no leading zeros, at least
// one) and the power of ten of the first digit. This is the decimal value the runtime's
// formatting rounds, so 2.345 (2.34499999... in binary) rounds to 2.35.
struct Decimal {
  std::string digits;  // "2345"
  int exp10 = 0;       // 2.345 -> 0, 0.05 -> -2
  // Relies on zero having one spelling: whatever produces a zero must store exactly "0", not an
  // empty string or "00".
  bool zero() const { return digits == "0"; }
};

// The sign is dropped here, so callers have to keep it separately. Infinity and NaN come back as
// zero digits.
Decimal ToDecimal(double value) {
  Decimal d;
  value = std::fabs(value);
  if (value == 0 || !std::isfinite(value)) {
    d.digits = "0";
    return d;
  }
  // to_chars, not printf: the C locale may be the user's (Qt sets it), and the digits
  // must never depend on it.
  char buf[64];
  // Precision 14 means one digit before the point and 14 after it, 15 in all. 2.345 gives
  // 2.34500000000000e+00, which removes the binary error before any rounding is decided.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string s(buf, res.ptr);  // d.dddddddddddddde+XX
  size_t e = s.find('e');
  d.exp10 = std::atoi(s.c_str() + e + 1);
  // Collects the digits around the point and then strips trailing zeros, so 1200 is held as "12"
  // with exp10 3. Readers of the digits must supply the missing zeros.
  for (size_t i = 0; i < e; ++i)
    if (IsDigit(s[i])) d.digits += s[i];
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps `keep` significant digits of d, half away from zero (keep may be 0 or negative:
// the value then rounds to 0 or to one unit at the first dropped place).
Decimal RoundSignificant(Decimal d, int keep) {
  // With no more digits than asked for there is nothing to round, and the index below stays inside
  // the string.
  if (d.zero() || keep >= static_cast<int>(d.digits.size())) return d;
  // The first dropped place lies above the leading digit, where the value has a 0, so it can only
  // round down. 0.004 to one decimal has exp10 -3 and keep -1, giving 0.
  if (keep < 0) return Decimal{"0", 0};
  bool up = d.digits[static_cast<size_t>(keep)] >= '5';
  std::string kept = d.digits.substr(0, static_cast<size_t>(keep));
  if (up) {
    // Carries leftwards through nines. 9.99 kept to two digits turns "99" into "00", runs off the
    // left end, gains a leading 1 and a higher exponent, and ends as "1" with exp10 1, that is 10.
    // With keep 0 the loop does not run and the inserted 1 is the whole result, as when 0.6 rounds
    // to 1.
    int i = keep - 1;
    while (i >= 0 && kept[static_cast<size_t>(i)] == '9') kept[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++kept[static_cast<size_t>(i)];
    } else {
      kept.insert(kept.begin(), '1');
      ++d.exp10;
    }
  }
  if (kept.empty()) return Decimal{"0", 0};
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
  if (kept == "0") return Decimal{"0", 0};
  d.digits = kept;
  return d;
}

// Integer digits (no leading zeros, "" for 0) and exactly `decimals` fraction digits of
// d rounded half away from zero at that place.
void FixedDigits(const Decimal& in, int decimals, std::string& intPart, std::string& frac) {
  // Turns a number of decimals into a number of significant digits. 2.345 to two decimals keeps 0
  // + 1 + 2 = 3 digits and gives 2.35; 0.05 to one decimal keeps -2 + 1 + 1 = 0 and rounds up to
  // 0.1.
  Decimal d = RoundSignificant(in, in.exp10 + 1 + decimals);
  intPart.clear();
  frac.clear();
  if (!d.zero()) {
    const int n = static_cast<int>(d.digits.size());
    // Starts at the leading digit and pads with zeros past the stored ones, so "12" with exp10 3
    // gives 1200. A value below 1 has a negative exp10, so the loop is skipped and the integer
    // part stays empty.
    for (int p = d.exp10; p >= 0; --p) {  // place value 10^p
      int idx = d.exp10 - p;
      intPart += idx < n ? d.digits[static_cast<size_t>(idx)] : '0';
    }
    for (int k = 1; k <= decimals; ++k) {  // place value 10^-k
      int idx = d.exp10 + k;
      // A negative index stands for the zeros between the point and the first digit: 0.05 has
      // index -1 for tenths and 0 for hundredths.
      frac += (idx >= 0 && idx < n) ? d.digits[static_cast<size_t>(idx)] : '0';
    }
  } else {
    frac.assign(static_cast<size_t>(std::max(decimals, 0)), '0');
  }
}

// ---- Number patterns ------------------------------------------------------------------

struct Token {
  enum Kind { Zero, Hash, Point, Comma, Percent, Exp, Literal } kind;
  std::string text;      // Literal
  bool expPlus = false;  // Exp: "E+" shows the sign always
};

// Splits a number pattern into tokens. Neighbouring literal characters are merged into one token,
// and characters without a special meaning become literals.
std::vector<Token> Tokenize(std::string_view p) {
  std::vector<Token> out;
  auto literal = [&](std::string s) {
    if (!out.empty() && out.back().kind == Token::Literal)
      out.back().text += s;
    else
      out.push_back({Token::Literal, std::move(s)});
  };
  for (size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    switch (c) {
      case '0': out.push_back({Token::Zero, {}}); break;
      case '#': out.push_back({Token::Hash, {}}); break;
      case '.': out.push_back({Token::Point, {}}); break;
      case ',': out.push_back({Token::Comma, {}}); break;
      // Yields two tokens: the marker that makes FormatSection scale the value, and a literal that
      // prints the sign where it stands in the pattern.
      case '%': out.push_back({Token::Percent, {}}); literal("%"); break;
      case '"': {
        // A quote that is never closed takes the rest of the pattern as literal text.
        size_t end = p.find('"', i + 1);
        if (end == std::string_view::npos) end = p.size();
        literal(std::string(p.substr(i + 1, end - i - 1)));
        i = end;
        break;
      }
      case '\\':
        if (i + 1 < p.size()) literal(std::string(1, p[++i]));
        break;
      case 'E':
      case 'e':
        // Only an E followed by a sign starts an exponent; any other E is ordinary text. The token
        // keeps the letter's case, so "e+" prints a small e.
        if (i + 1 < p.size() && (p[i + 1] == '+' || p[i + 1] == '-')) {
          Token t{Token::Exp, std::string(1, c)};
          t.expPlus = p[i + 1] == '+';
          out.push_back(t);
          ++i;
          break;
        }
        literal(std::string(1, c));
        break;
      default: literal(std::string(1, c)); break;
    }
  }
  return out;
}

bool IsDigitPlace(const Token& t) { return t.kind == Token::Zero || t.kind == Token::Hash; }

// Formats a value with one section of a pattern. It measures the pattern, rounds the digits to
// fit, assigns integer digits to places, then walks the tokens again to write them out. Format
// passes the magnitude, and `sign` says whether to put a minus in front.
std::string FormatSection(double value, std::string_view pattern, bool sign) {
  std::vector<Token> tok = Tokenize(pattern);
  if (std::any_of(tok.begin(), tok.end(), [](const Token& t) { return t.kind == Token::Percent; }))
    value *= 100;

  // The parts of the pattern: integer places up to the point (or exponent), fraction
  // places after the point, exponent places after "E+".
  size_t firstDigit = tok.size(), point = tok.size(), exp = tok.size();
  for (size_t i = 0; i < tok.size(); ++i) {
    if (IsDigitPlace(tok[i]) && firstDigit == tok.size()) firstDigit = i;
    // A point after the exponent is not taken as the decimal point, and only the first point
    // counts. Positions left at tok.size() mean the part is absent, which the loops below treat as
    // an empty range.
    if (tok[i].kind == Token::Point && point == tok.size() && exp == tok.size()) point = i;
    if (tok[i].kind == Token::Exp && exp == tok.size()) exp = i;
  }
  const size_t intEnd = std::min(point, exp);
  int intPlaces = 0, intMin = 0, fracPlaces = 0, fracMin = 0, expMin = 0;
  bool grouping = false;
  bool seenZero = false;
  for (size_t i = 0; i < intEnd; ++i) {
    if (tok[i].kind == Token::Zero) seenZero = true;
    if (IsDigitPlace(tok[i])) {
      ++intPlaces;
      if (seenZero) ++intMin;  // places from the first "0" on are always shown
    }
    // A comma asks for thousands separators only when a digit place comes before it and it lies in
    // the integer part.
    if (tok[i].kind == Token::Comma && i > firstDigit) grouping = true;
  }
  for (size_t i = point + 1; i < exp && i < tok.size(); ++i) {
    if (!IsDigitPlace(tok[i])) continue;
    ++fracPlaces;
    // Records the position of the last "0", so a "#" before it is shown as well: "0.0#" needs at
    // least one decimal, "0.#0" needs two.
    if (tok[i].kind == Token::Zero) fracMin = fracPlaces;
  }
  for (size_t i = exp + 1; i < tok.size(); ++i)
    if (tok[i].kind == Token::Zero) ++expMin;

  Decimal dec = ToDecimal(value);
  std::string intDigits, fracDigits, expText;
  if (exp < tok.size()) {
    const int lead = std::max(intPlaces, 1);
    int e10 = 0;
    if (!dec.zero()) {
      // Rounds before the exponent is read, because rounding can carry into a new digit. 9.996
      // with "0.00E+00" becomes 10, so the exponent is 1 and the text 1.00E+01 rather than
      // 10.00E+00.
      dec = RoundSignificant(dec, lead + fracPlaces);
      e10 = dec.exp10 - (lead - 1);
      // Moves the point so that the mantissa fills the integer places. 12345 with "0.00E+00" keeps
      // digits "123", prints 1.23 and has exponent 4. FixedDigits then finds no surplus digits, so
      // nothing is rounded twice.
      dec.exp10 = lead - 1;
    }
    FixedDigits(dec, fracPlaces, intDigits, fracDigits);
    std::string ed = std::to_string(std::abs(e10));
    while (static_cast<int>(ed.size()) < expMin) ed.insert(ed.begin(), '0');
    // A pattern with "E-" shows a sign only for negative exponents, while "E+" shows one in either
    // case.
    expText = tok[exp].text + (e10 < 0 ? "-" : (tok[exp].expPlus ? "+" : "")) + ed;
  } else {
    FixedDigits(dec, fracPlaces, intDigits, fracDigits);
  }
  // Fraction: trailing zeros beyond the last "0" place are dropped.
  while (static_cast<int>(fracDigits.size()) > fracMin && !fracDigits.empty() && fracDigits.back() == '0')
    fracDigits.pop_back();
  while (static_cast<int>(intDigits.size()) < intMin) intDigits.insert(intDigits.begin(), '0');
  // Separators go in after zero padding, so padded zeros are grouped as well: 5 with "0,000" gives
  // 0,005.
  if (grouping && intDigits.size() > 3) {
    std::string g;
    for (size_t i = 0; i < intDigits.size(); ++i) {
      if (i > 0 && (intDigits.size() - i) % 3 == 0) g += ',';
      g += intDigits[i];
    }
    intDigits = g;
  }

  // Integer places are filled from the right; digits beyond them go to the first place.
  std::vector<std::string> placeText(static_cast<size_t>(intPlaces));
  {
    int k = static_cast<int>(intDigits.size());
    // Works from the last place back, one character each, and the first place takes all that is
    // left. 1234567 with "#,##0" has four places: the last three get 5, 6 and 7, the first gets
    // "1,234,". Places with no digit left stay empty, which is how "#" prints nothing.
    for (int p = intPlaces - 1; p >= 0; --p) {
      if (p == 0) {
        placeText[0] = intDigits.substr(0, static_cast<size_t>(std::max(k, 0)));
      } else if (k > 0) {
        placeText[static_cast<size_t>(p)] = intDigits.substr(static_cast<size_t>(k - 1), 1);
        --k;
      }
    }
    if (intPlaces == 0 && !intDigits.empty()) placeText.push_back(intDigits);  // ".00" pattern
  }

  std::string out = sign ? "-" : "";
  bool intWritten = false;
  int place = 0, fracPlace = 0;
  // Writes the integer digits of a pattern that has no integer places, such as ".00", just before
  // the point or exponent. The flag keeps them from being written a second time by the call at the
  // end.
  auto writeInt = [&] {
    if (!intWritten && intPlaces == 0 && !placeText.empty()) out += placeText[0];
    intWritten = true;
  };
  for (size_t i = 0; i < tok.size(); ++i) {
    const Token& t = tok[i];
    if (i < intEnd) {
      if (IsDigitPlace(t)) out += placeText[static_cast<size_t>(place++)];
      else if (t.kind == Token::Literal) out += t.text;
      // Comma and percent tokens print nothing here: separators are already in the digits, and the
      // percent sign has its own literal.
      continue;
    }
    if (i == point) {
      writeInt();
      // The point is written even if all fraction digits were dropped.
      out += '.';
      continue;
    }
    if (i == exp) {
      writeInt();
      out += expText;
      // The exponent's own digit places were used up in expText, so they are skipped. Stepping
      // back one makes up for the loop's increment.
      for (++i; i < tok.size() && IsDigitPlace(tok[i]);) ++i;
      --i;
      continue;
    }
    if (IsDigitPlace(t)) {
      if (fracPlace < static_cast<int>(fracDigits.size())) out += fracDigits[static_cast<size_t>(fracPlace)];
      ++fracPlace;
    } else if (t.kind == Token::Literal) {
      out += t.text;
    }
  }
  writeInt();
  return out;
}

// Splits a pattern at semicolons that are neither quoted nor escaped. There is at least one
// section, and the views point into the caller's pattern, so that text must outlive them.
std::vector<std::string_view> Sections(std::string_view p) {
  std::vector<std::string_view> out;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '"') quoted = !quoted;
    else if (p[i] == '\\') ++i;
    else if (p[i] == ';' && !quoted) {
      out.push_back(p.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(p.substr(start));
  return out;
}

// ---- Reading numbers ------------------------------------------------------------------

enum class ParseStatus { Ok, NotANumber, Overflow };

// Reads "&H..." / "&O..." at s[i] (i at '&'); `skipBlanks` for Val. Returns the value
// with the runtime's width rule, or NotANumber when no digit follows.
ParseStatus ReadRadix(std::string_view s, size_t& i, bool skipBlanks, double& out) {
  auto skip = [&] {
    while (skipBlanks && i < s.size() && IsBlank(s[i])) ++i;
  };
  // Expects i to be at the '&'. The index moves on even when reading fails, so it is meaningful
  // only after Ok.
  ++i;  // '&'
  skip();
  if (i >= s.size()) return ParseStatus::NotANumber;
  char r = s[i];
  int base = (r == 'H' || r == 'h') ? 16 : (r == 'O' || r == 'o') ? 8 : 0;
  if (!base) return ParseStatus::NotANumber;
  ++i;
  unsigned long long v = 0;
  int count = 0;
  for (;;) {
    skip();
    if (i >= s.size()) break;
    int d = HexValue(s[i]);
    if (d < 0 || d >= base) break;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    // Checking at each digit keeps v within 32 bits before the next multiplication, so the 64-bit
    // value can't wrap however long the text is.
    if (v > 0xFFFFFFFFull) return ParseStatus::Overflow;
    ++count;
    ++i;
  }
  if (count == 0) return ParseStatus::NotANumber;
  // Short values are read as signed 16-bit numbers, longer ones as signed 32-bit. Hexadecimal goes
  // by the count of digits, leading zeros included: &HFFFF is -1, but &H0FFFF is 65535. Octal goes
  // by the value, so &O177777 is -1.
  const bool narrow = base == 16 ? count <= 4 : v <= 0xFFFF;
  if (narrow)
    out = static_cast<int16_t>(static_cast<uint16_t>(v));
  else
    out = static_cast<int32_t>(static_cast<uint32_t>(v));
  return ParseStatus::Ok;
}

// Reads sign, digits, point, digits, exponent from s[i]; `skipBlanks` for Val. The
// characters read (blanks left out) are collected in `num`; returns whether any
// mantissa digit was read. On return i is the first character not used.
bool ReadDecimal(std::string_view s, size_t& i, bool skipBlanks, std::string& num) {
  auto skip = [&] {
    while (skipBlanks && i < s.size() && IsBlank(s[i])) ++i;
  };
  skip();
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) num += s[i++];
  bool digits = false, pointSeen = false;
  for (;;) {
    skip();
    if (i >= s.size()) break;
    char c = s[i];
    if (IsDigit(c)) {
      digits = true;
      num += c;
    } else if (c == '.' && !pointSeen) {
      pointSeen = true;
      num += c;
    } else {
      break;
    }
    ++i;
  }
  // A lone sign or point is not a number, though `num` may already hold it; callers drop the text
  // on false.
  if (!digits) return false;
  // Exponent: taken only when digits follow it.
  size_t save = i;
  skip();
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    // D is accepted as an exponent letter and stored as E, since strtod does not know D. The
    // exponent is gathered apart from `num`, so an incomplete one such as "5E+" leaves the
    // mantissa untouched.
    std::string e = "E";
    ++i;
    skip();
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) e += s[i++];
    bool expDigits = false;
    for (;;) {
      skip();
      if (i >= s.size() || !IsDigit(s[i])) break;
      e += s[i++];
      expDigits = true;
    }
    if (expDigits) {
      num += e;
      return true;
    }
  }
  // Goes back to just after the mantissa, so "5E+" gives 5 to a lenient reader while a strict one
  // sees unread characters and refuses it.
  i = save;
  return true;
}

// Converts text already checked by ReadDecimal, so `end` needs no test. errno must be cleared
// first because strtod sets it on a range error but does not reset it on success.
ParseStatus ToDouble(const std::string& num, double& out) {
  // strtod_l in the C locale: "12.5" reads as 12.5 whatever the process locale is.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  errno = 0;
  char* end = nullptr;
  out = strtod_l(num.c_str(), &end, cLocale);
  if (errno == ERANGE && std::isinf(out)) return ParseStatus::Overflow;
  if (errno == ERANGE) out = 0;  // underflow reads as 0
  return ParseStatus::Ok;
}

// Requires the whole text, apart from blanks at both ends, to be one number. `out` may be written
// even when the result is not Ok, so callers must look at the status first.
ParseStatus ParseStrict(std::string_view text, double& out) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  std::string_view s = text.substr(b, e - b);
  if (s.empty()) return ParseStatus::NotANumber;
  size_t i = 0;
  ParseStatus st;
  if (s[0] == '&') {
    st = ReadRadix(s, i, false, out);
  } else {
    std::string num;
    if (!ReadDecimal(s, i, false, num)) return ParseStatus::NotANumber;
    st = ToDouble(num, out);
  }
  // Leftover characters matter only after a successful read; an overflow is reported as such,
  // whatever follows it.
  if (st == ParseStatus::Ok && i != s.size()) return ParseStatus::NotANumber;
  return st;
}

// ---- Dates ----------------------------------------------------------------------------

// Civil date of a day count since 1899-12-30 (proleptic Gregorian).
void CivilFromDays(long days, int& y, int& m, int& d) {
  // Years are counted from 1 March, which puts the leap day at the end, and in eras of 400 years,
  // each 146097 days. Day 0 gives z 693899, era 4, yoe 299 and doy 304, hence mp 9 and 30 December
  // 1899. This reverses DaysFromCivil in the clock code.
  long z = days - 25569 + 719468;  // days since 0000-03-01
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// A date as a day count and whole seconds of the day, the time taken to the nearest
// second. Dates before 1899-12-30 count the day negatively but the time forwards
// (-1.25 is 1899-12-29 06:00), as the runtime stores them.
void SplitDate(double date, long& day, long& secs) {
  // Must come before the casts to long, which are undefined for values out of range. NaN needs the
  // isfinite test because it compares false with any limit.
  if (!std::isfinite(date) || std::fabs(date) > 2958466.0) Raise(Overflow);
  double whole = std::trunc(date);
  double frac = std::fabs(date - whole);
  day = static_cast<long>(whole);
  secs = std::lround(frac * 86400.0);
  // A time within half a second of midnight rounds to 86400 seconds and moves to the next day.
  // Time runs forwards for negative dates too, so adding 1 to the day is right for both signs.
  if (secs >= 86400) {
    secs -= 86400;
    ++day;
  }
}

// Time on one straight line (days), and back to the stored form.
double Linear(double date) {
  // The stored form is not monotonic below zero: -1.25 is later than -1. Here it becomes -0.75, so
  // that adding or subtracting a span works across day 0.
  double whole = std::trunc(date);
  return whole + std::fabs(date - whole);
}
double FromLinear(double linear) {
  if (linear >= 0) return linear;
  // Undoes Linear: -0.75 has floor -1 and time 0.25, which is stored as -1.25.
  double day = std::floor(linear);
  double t = linear - day;
  return t == 0 ? day : day - t;
}

// Needs m in 1..12, as it indexes the table directly.
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return days[m - 1];
}

std::string Pad2(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

}  // namespace

// ---- Conversion to whole numbers ------------------------------------------------------

int16_t CInt(double value) {
  // 2.5 becomes 2 and 3.5 becomes 4. The range is tested after rounding, so 32767.4 passes and
  // 32767.5 does not. The negated test also catches NaN, for which both comparisons are false.
  double r = std::nearbyint(value);  // the default rounding mode: half to even
  if (!(r >= -32768.0 && r <= 32767.0)) Raise(Overflow);
  return static_cast<int16_t>(r);
}

int32_t CLng(double value) {
  double r = std::nearbyint(value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) Raise(Overflow);
  return static_cast<int32_t>(r);
}

// Takes a wider type so that the caller can compute in long long and have the result checked
// before it is narrowed.
int16_t CheckedInt16(long long value) {
  if (value < -32768 || value > 32767) Raise(Overflow);
  return static_cast<int16_t>(value);
}

int32_t CheckedInt32(long long value) {
  if (value < -2147483648LL || value > 2147483647LL) Raise(Overflow);
  return static_cast<int32_t>(value);
}

double Round(double value, int digits) {
  if (digits < 0 || digits > 22) Raise(InvalidProcedureCall);
  if (!std::isfinite(value)) return value;
  if (digits == 0) return std::nearbyint(value);
  const double scale = std::pow(10.0, digits);
  const double scaled = value * scale;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) return value;  // no fraction left
  return std::nearbyint(scaled) / scale;
}

double Fix(double value) { return std::trunc(value); }
double Int(double value) { return std::floor(value); }

// ---- Checked arithmetic ---------------------------------------------------------------

double Divide(double a, double b) {
  // Zero divided by zero raises Overflow; any other value divided by zero raises DivisionByZero.
  if (b == 0) Raise(a == 0 ? Overflow : DivisionByZero);
  return CheckedDouble(a / b);
}

int32_t IntDivide(double a, double b) {
  // Operands are rounded to whole numbers before dividing, so 7.5 by 2 is 8 / 2 = 4, and a divisor
  // of 0.4 counts as zero.
  int32_t x = CLng(a), y = CLng(b);
  if (y == 0) Raise(DivisionByZero);
  // The quotient would be 2147483648, one more than int32_t holds, and the division is undefined
  // in C++.
  if (x == std::numeric_limits<int32_t>::min() && y == -1) Raise(Overflow);
  return x / y;
}

int32_t Mod(double a, double b) {
  int32_t x = CLng(a), y = CLng(b);
  if (y == 0) Raise(DivisionByZero);
  // The remainder is 0 for any dividend, and returning early avoids the undefined case of the
  // smallest int32_t with -1.
  if (y == -1) return 0;
  return x % y;  // the sign of the dividend, as the runtime's Mod
}

double Log(double value) {
  // Written as a negation so that NaN is refused along with zero and negative values.
  if (!(value > 0)) Raise(InvalidProcedureCall);
  return std::log(value);
}

double Sqr(double value) {
  if (value < 0 || std::isnan(value)) Raise(InvalidProcedureCall);
  return std::sqrt(value);
}

double CheckedDouble(double value) {
  if (!std::isfinite(value)) Raise(Overflow);
  return value;
}

// ---- Numbers to text ------------------------------------------------------------------

std::string CStr(double value) {
  if (value == 0) return "0";  // also -0
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  // General form with 15 significant digits (as printf's %.15G, but independent of the
  // process locale): the exponent form from 1E+15 and below 1E-04, trailing zeros
  // dropped, at least two exponent digits: the runtime's own shapes.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string s(buf, res.ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

std::string Str(double value) {
  // Drops the zero before the point and puts a blank where a minus would stand: 0.5 gives " .5",
  // -0.5 gives "-.5" and 0 gives " 0".
  std::string s = CStr(value);
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  if (s[0] != '-') s.insert(s.begin(), ' ');
  return s;
}

std::string Format(double value, std::string_view pattern) {
  if (pattern.empty()) return CStr(value);
  std::vector<std::string_view> sec = Sections(pattern);
  // A section of its own for negatives gets the magnitude without a minus, so the pattern must
  // show the sign itself, for example with brackets. An empty section falls through to the first
  // one, which does add the minus.
  if (value < 0 && sec.size() >= 2 && !sec[1].empty()) return FormatSection(-value, sec[1], false);
  if (value == 0 && sec.size() >= 3 && !sec[2].empty()) return FormatSection(0, sec[2], false);
  return FormatSection(value < 0 ? -value : value, sec[0], value < 0);
}

// ---- Text to numbers ------------------------------------------------------------------

double Val(std::string_view text) { return LeadingNumber(text).value_or(0); }

// Reads as much of the start as forms a number and ignores the rest; blanks inside the number are
// skipped, so "1 2.5 kg" gives 12.5. No number gives nullopt, which Val turns into 0, but a number
// too large still raises Overflow.
std::optional<double> LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  double out = 0;
  if (i < text.size() && text[i] == '&') {
    ParseStatus st = ReadRadix(text, i, true, out);
    if (st == ParseStatus::Overflow) Raise(Overflow);
    if (st != ParseStatus::Ok) return std::nullopt;
    return out;
  }
  std::string num;
  if (!ReadDecimal(text, i, true, num)) return std::nullopt;
  if (ToDouble(num, out) == ParseStatus::Overflow) Raise(Overflow);
  return out;
}

// Treats overflow like any other unreadable text, so it doesn't raise; CDbl applies the same rules
// but tells the two failures apart.
std::optional<double> TryParseNumber(std::string_view text) {
  double out = 0;
  if (ParseStrict(text, out) != ParseStatus::Ok) return std::nullopt;
  return out;
}

double CDbl(std::string_view text) {
  double out = 0;
  switch (ParseStrict(text, out)) {
    case ParseStatus::Ok: return out;
    case ParseStatus::Overflow: Raise(Overflow);
    case ParseStatus::NotANumber: break;
  }
  Raise(TypeMismatch);
}

// ---- Text helpers ---------------------------------------------------------------------

int InStr(std::string_view text, std::string_view find) { return InStr(1, text, find); }

int InStr(int start, std::string_view text, std::string_view find) {
  if (start < 1) Raise(InvalidProcedureCall);
  const size_t from = static_cast<size_t>(start - 1);
  // A start just past the last character is allowed through, so an empty `find` there returns
  // start. Positions are bytes, so a multi-byte character counts more than once.
  if (from > text.size()) return 0;
  if (find.empty()) return start;
  size_t p = text.find(find, from);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int InStrRev(std::string_view text, std::string_view find, int start) {
  if (start == 0 || start < -1) Raise(InvalidProcedureCall);
  if (start == -1) start = static_cast<int>(text.size());
  if (static_cast<size_t>(start) > text.size()) return 0;
  if (find.empty()) return start;
  if (find.size() > static_cast<size_t>(start)) return 0;
  // Cutting the text at start means a match must end there or earlier, not merely begin there. In
  // "a/b/c" the search for "/" gives 4 from the end and 2 with start 3.
  size_t p = text.substr(0, static_cast<size_t>(start)).rfind(find);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

std::string Mid(std::string_view text, int start, std::optional<int> length) {
  if (start < 1 || (length && *length < 0)) Raise(InvalidProcedureCall);
  const size_t from = static_cast<size_t>(start - 1);
  // Needed before substr, which throws when the position is past the end. A length beyond the end
  // is cut short by substr itself.
  if (from >= text.size()) return {};
  return std::string(text.substr(from, length ? static_cast<size_t>(*length) : std::string_view::npos));
}

std::string Left(std::string_view text, int length) {
  if (length < 0) Raise(InvalidProcedureCall);
  return std::string(text.substr(0, static_cast<size_t>(length)));
}

std::string Right(std::string_view text, int length) {
  if (length < 0) Raise(InvalidProcedureCall);
  // Limits the count to the text's size; otherwise the subtraction below would wrap.
  size_t n = std::min(text.size(), static_cast<size_t>(length));
  return std::string(text.substr(text.size() - n));
}

std::string LTrim(std::string_view text) {
  // Only the space character is trimmed, not tabs or line ends, which the number readers do skip.
  size_t b = text.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(text.substr(b));
}

std::string RTrim(std::string_view text) {
  size_t e = text.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(text.substr(0, e + 1));
}

// The string made by RTrim lives until the full expression ends, so the view LTrim takes of it
// stays valid while the result is copied.
std::string Trim(std::string_view text) { return LTrim(RTrim(text)); }

// Changes ASCII letters only; other bytes pass through, so UTF-8 text stays intact.
std::string UCase(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string LCase(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Replace(std::string_view text, std::string_view find, std::string_view with, int start,
                    int count) {
  if (start < 1 || count < -1) Raise(InvalidProcedureCall);
  const size_t from = static_cast<size_t>(start - 1);
  if (from >= text.size()) return {};
  // The result begins at start, and the text before it is not returned: replacing "a" by "x" in
  // "abcabc" from 4 gives "xbc".
  std::string_view rest = text.substr(from);
  if (find.empty() || count == 0) return std::string(rest);
  std::string out;
  size_t pos = 0;
  int done = 0;
  while (count == -1 || done < count) {
    size_t p = rest.find(find, pos);
    if (p == std::string_view::npos) break;
    out.append(rest.substr(pos, p - pos));
    out.append(with);
    // Continues after the match in the source text, so inserted text is not searched again.
    pos = p + find.size();
    ++done;
  }
  out.append(rest.substr(pos));
  return out;
}

std::vector<std::string> Split(std::string_view text, std::string_view delimiter, int limit) {
  if (limit < -1) Raise(InvalidProcedureCall);
  std::vector<std::string> out;
  // Empty text gives no parts at all, rather than one empty part.
  if (text.empty() || limit == 0) return out;
  if (delimiter.empty()) return {std::string(text)};
  size_t pos = 0;
  // Stops one short of the limit so that the last part can hold the remainder: "a,b,c" with limit
  // 2 gives "a" and "b,c". A delimiter at the very end produces a final empty part.
  while (limit == -1 || static_cast<int>(out.size()) < limit - 1) {
    size_t p = text.find(delimiter, pos);
    if (p == std::string_view::npos) break;
    out.emplace_back(text.substr(pos, p - pos));
    pos = p + delimiter.size();
  }
  out.emplace_back(text.substr(pos));
  return out;
}

std::string Join(const std::vector<std::string>& parts, std::string_view delimiter) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(delimiter);
    out.append(parts[i]);
  }
  return out;
}

// ---- Dates ----------------------------------------------------------------------------

namespace {
struct DateParts {
  long day, secs;
  int y, m, d;
};
// The date and time accessors all go through this one split, so they agree after rounding: half a
// second or less before midnight, Day already gives the next day and Hour gives 0.
DateParts PartsOf(double date) {
  DateParts p{};
  SplitDate(date, p.day, p.secs);
  CivilFromDays(p.day, p.y, p.m, p.d);
  return p;
}
}  // namespace

int Year(double date) { return PartsOf(date).y; }
int Month(double date) { return PartsOf(date).m; }
int Day(double date) { return PartsOf(date).d; }
int Hour(double date) { return static_cast<int>(PartsOf(date).secs / 3600); }
int Minute(double date) { return static_cast<int>(PartsOf(date).secs / 60 % 60); }
int Second(double date) { return static_cast<int>(PartsOf(date).secs % 60); }

int Weekday(double date) {
  const long day = PartsOf(date).day;
  // Day 0 (1899-12-30) was a Saturday (7).
  long w = (day + 6) % 7;
  // The remainder is negative for days before -6, so it is moved back into 0..6. The result runs
  // from 1 for Sunday to 7 for Saturday.
  if (w < 0) w += 7;
  return static_cast<int>(w) + 1;
}

double DateAdd(std::string_view interval, double number, double date) {
  const double n = std::trunc(number);
  const std::string iv = LCase(interval);
  if (iv == "yyyy" || iv == "m") {
    const DateParts p = PartsOf(date);
    const int y = p.y, m = p.m, d = p.d;
    // Counts months from January of the date's year, starting at 0. One month back from January is
    // -1, which floors to year -1 and leaves month 12.
    double months = (iv == "yyyy" ? n * 12 : n) + (m - 1);
    double years = std::floor(months / 12);
    int ny = y + static_cast<int>(years);
    int nm = static_cast<int>(months - years * 12) + 1;
    if (ny < 100 || ny > 9999) Raise(InvalidProcedureCall);
    // Limits the day to the target month, because DateSerial would carry the surplus into the next
    // one: 31 January 2024 plus one month is 29 February, not 2 March.
    int nd = std::min(d, DaysInMonth(ny, nm));
    double timeOfDay = Linear(date) - std::floor(Linear(date));
    return FromLinear(vel::DateSerial(ny, nm, nd) + timeOfDay);
  }
  double perDay = 0;
  if (iv == "d") perDay = 1;
  else if (iv == "h") perDay = 24;
  else if (iv == "n") perDay = 1440;
  else if (iv == "s") perDay = 86400;
  else Raise(InvalidProcedureCall);
  // Adds on the straight line, since plain addition goes the wrong way for negative dates. -1.25
  // plus 6 hours is -0.75 + 0.25 = -0.5, stored as -1.5, which is noon of the same day.
  return FromLinear(CheckedDouble(Linear(date) + n / perDay));
}

std::string FormatDateTime(double date, std::string_view pattern) {
  const DateParts p = PartsOf(date);
  const long day = p.day, secs = p.secs;
  const int y = p.y, mo = p.m, d = p.d;
  const int h = static_cast<int>(secs / 3600), mi = static_cast<int>(secs / 60 % 60),
            s = static_cast<int>(secs % 60);

  // Tokens: a run of one letter ("yyyy", "mm") or a literal text.
  struct Tok {
    char letter;  // 0 for a literal
    std::string text;
  };
  std::vector<Tok> toks;
  for (size_t i = 0; i < pattern.size();) {
    char c = pattern[i];
    char lc = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    // Setting bit 0x20 below lowers the case of a letter, so a run may mix cases, as in "Hh". The
    // original text is kept because its length selects the width.
    if (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 'n' || lc == 's' || lc == 'c') {
      size_t j = i;
      while (j < pattern.size() && (pattern[j] | 0x20) == lc) ++j;
      toks.push_back({lc, std::string(pattern.substr(i, j - i))});
      i = j;
    } else if (c == '"') {
      size_t end = pattern.find('"', i + 1);
      if (end == std::string_view::npos) end = pattern.size();
      toks.push_back({0, std::string(pattern.substr(i + 1, end - i - 1))});
      i = end + 1;
    } else if (c == '\\' && i + 1 < pattern.size()) {
      toks.push_back({0, std::string(1, pattern[i + 1])});
      i += 2;
    } else {
      toks.push_back({0, std::string(1, c)});
      ++i;
    }
  }

  std::string out;
  for (size_t k = 0; k < toks.size(); ++k) {
    const Tok& t = toks[k];
    const size_t n = t.text.size();
    switch (t.letter) {
      case 0: out += t.text; break;
      case 'y': out += n <= 2 ? Pad2(y % 100) : std::to_string(y); break;
      case 'd': out += n == 1 ? std::to_string(d) : Pad2(d); break;
      case 'h': out += n == 1 ? std::to_string(h) : Pad2(h); break;
      case 'n': out += n == 1 ? std::to_string(mi) : Pad2(mi); break;
      case 's': out += n == 1 ? std::to_string(s) : Pad2(s); break;
      // In "dd/mm/yyyy hh:mm" the first mm has d before it and y after it, so it is the month; the
      // second follows h and is minutes. Literals such as ":" have letter 0 and are passed over.
      // An "n" is minutes wherever it stands.
      case 'm': {
        // Minutes when the nearest letter before is an hour or the nearest after a second.
        bool minute = false;
        for (size_t b = k; b-- > 0;)
          if (toks[b].letter) {
            minute = toks[b].letter == 'h';
            break;
          }
        for (size_t a = k + 1; !minute && a < toks.size(); ++a)
          if (toks[a].letter) {
            minute = toks[a].letter == 's';
            break;
          }
        int v = minute ? mi : mo;
        out += n == 1 ? std::to_string(v) : Pad2(v);
        break;
      }
      case 'c': {
        std::string datePart = Pad2(d) + "/" + Pad2(mo) + "/" + std::to_string(y);
        std::string timePart = Pad2(h) + ":" + Pad2(mi) + ":" + Pad2(s);
        // A time on day 0 is taken as a time without a date. Midnight shows the date alone, on day
        // 0 too, so the result is not empty.
        if (day == 0 && secs != 0) out += timePart;
        else if (secs == 0) out += datePart;
        else out += datePart + " " + timePart;
        break;
      }
    }
  }
  return out;
}

}  // namespace vel::rt
