#include "platform/com/Variant.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "platform/error/VelError.h"
#include "platform/runtime/Runtime.h"

namespace vel {
namespace {

// One rule for the whole system: the runtime's strict number reading and its CStr.
bool ParseNumber(const std::string& text, double& out) {
  std::optional<double> v = rt::TryParseNumber(text);
  if (v) out = *v;
  return v.has_value();
}

std::string DoubleText(double v) { return rt::CStr(v); }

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
      // Tried only once the number reading has failed. Just these three spellings count, and
      // IsNumeric stays false for them.
      if (s == "True" || s == "true" || s == "TRUE") return -1;
      if (s == "False" || s == "false" || s == "FALSE") return 0;
      return rt::CDbl(s);  // raises 13, or 6 for a number too large
    }
    // A byte array has no numeric reading, even when its bytes spell digits.
    case Type::Bytes: RaiseRuntime(rt::TypeMismatch);
  }
  return 0;
}

// A double holds any int32_t exactly, so the detour loses nothing.
int32_t Variant::ToLong() const { return rt::CLng(ToDouble()); }

int16_t Variant::ToInteger() const { return rt::CInt(ToDouble()); }

bool Variant::ToBool() const {
  if (type() == Type::Boolean) return std::get<bool>(mValue);
  // Compared without rounding: 0.4 is True here, though ToLong makes it 0.
  return ToDouble() != 0;
}

ByteArray Variant::ToBytes() const {
  if (type() == Type::Bytes) return std::get<ByteArray>(mValue);
  // A number yields the characters of its text, not its binary form: 12 gives the two bytes '1'
  // and '2'.
  std::string s = ToString();
  return ByteArray(s.begin(), s.end());
}

bool operator==(const Variant& a, const Variant& b) {
  using T = Variant::Type;
  // Leaves out Empty, so Empty against 0 compares "" with "0" and is unequal, while Empty equals
  // an empty text.
  auto numeric = [](const Variant& v) {
    return v.type() == T::Boolean || v.type() == T::Integer || v.type() == T::Long || v.type() == T::Double;
  };
  if (numeric(a) && numeric(b)) return a.ToDouble() == b.ToDouble();
  if (numeric(a) && b.type() == T::String && b.IsNumeric()) return a.ToDouble() == b.ToDouble();
  if (numeric(b) && a.type() == T::String && a.IsNumeric()) return a.ToDouble() == b.ToDouble();
  // Two texts land here even if both are numbers: "1.0" differs from "1", yet either equals the
  // integer 1.
  return a.ToString() == b.ToString();
}

}  // namespace vel
