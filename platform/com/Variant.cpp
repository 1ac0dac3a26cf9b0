#include "platform/com/Variant.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/error/VelError.h"

namespace vel {
namespace {

bool ParseNumber(const std::string& text, double& out) {
  size_t i = 0, n = text.size();
  while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  size_t j = n;
  while (j > i && std::isspace(static_cast<unsigned char>(text[j - 1]))) --j;
  if (i == j) return false;
  std::string body = text.substr(i, j - i);
  if (body.size() > 2 && body[0] == '&' && (body[1] == 'H' || body[1] == 'h')) {
    char* end = nullptr;
    long long v = std::strtoll(body.c_str() + 2, &end, 16);
    if (*end != '\0') return false;
    out = static_cast<double>(v);
    return true;
  }
  // No hex floats, no "inf"/"nan" words: the runtime accepts only decimal forms.
  for (char c : body) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' ||
          c == 'e' || c == 'E' || c == 'd' || c == 'D'))
      return false;
  }
  for (char& c : body)
    if (c == 'd' || c == 'D') c = 'E';
  char* end = nullptr;
  out = std::strtod(body.c_str(), &end);
  return end && *end == '\0';
}

double RoundHalfEven(double v) { return std::nearbyint(v); }  // default FE_TONEAREST

std::string DoubleText(double v) {
  if (v == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", v);
  std::string s = buf;
  // "1E+20" and "1E-05" stay as the runtime writes them.
  return s;
}

}  // namespace

bool Variant::IsNumeric() const {
  switch (type()) {
    case Type::Boolean:
    case Type::Integer:
    case Type::Long:
    case Type::Double:
      return true;
    case Type::String: {
      double d;
      return ParseNumber(std::get<std::string>(mValue), d);
    }
    default:
      return false;
  }
}

std::string Variant::ToString() const {
  switch (type()) {
    case Type::Empty: return {};
    case Type::Boolean: return std::get<bool>(mValue) ? "True" : "False";
    case Type::Integer: return std::to_string(std::get<int16_t>(mValue));
    case Type::Long: return std::to_string(std::get<int32_t>(mValue));
    case Type::Double: return DoubleText(std::get<double>(mValue));
    case Type::String: return std::get<std::string>(mValue);
    case Type::Bytes: {
      const auto& b = std::get<ByteArray>(mValue);
      return std::string(b.begin(), b.end());
    }
  }
  return {};
}

double Variant::ToDouble() const {
  switch (type()) {
    case Type::Empty: return 0;
    case Type::Boolean: return std::get<bool>(mValue) ? -1 : 0;
    case Type::Integer: return std::get<int16_t>(mValue);
    case Type::Long: return std::get<int32_t>(mValue);
    case Type::Double: return std::get<double>(mValue);
    case Type::String: {
      const auto& s = std::get<std::string>(mValue);
      double d;
      if (ParseNumber(s, d)) return d;
      if (s == "True" || s == "true" || s == "TRUE") return -1;
      if (s == "False" || s == "false" || s == "FALSE") return 0;
      RaiseRuntime(rt::TypeMismatch);
    }
    case Type::Bytes: RaiseRuntime(rt::TypeMismatch);
  }
  return 0;
}

int32_t Variant::ToLong() const {
  double d = RoundHalfEven(ToDouble());
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) RaiseRuntime(rt::Overflow);
  return static_cast<int32_t>(d);
}

int16_t Variant::ToInteger() const {
  double d = RoundHalfEven(ToDouble());
  if (!(d >= -32768.0 && d <= 32767.0)) RaiseRuntime(rt::Overflow);
  return static_cast<int16_t>(d);
}

bool Variant::ToBool() const {
  if (type() == Type::Boolean) return std::get<bool>(mValue);
  return ToDouble() != 0;
}

ByteArray Variant::ToBytes() const {
  if (type() == Type::Bytes) return std::get<ByteArray>(mValue);
  std::string s = ToString();
  return ByteArray(s.begin(), s.end());
}

bool operator==(const Variant& a, const Variant& b) {
  using T = Variant::Type;
  auto numeric = [](const Variant& v) {
    return v.type() == T::Boolean || v.type() == T::Integer || v.type() == T::Long || v.type() == T::Double;
  };
  if (numeric(a) && numeric(b)) return a.ToDouble() == b.ToDouble();
  if (numeric(a) && b.type() == T::String && b.IsNumeric()) return a.ToDouble() == b.ToDouble();
  if (numeric(b) && a.type() == T::String && a.IsNumeric()) return a.ToDouble() == b.ToDouble();
  return a.ToString() == b.ToString();
}

}  // namespace vel
