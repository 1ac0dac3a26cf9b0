#pragma once
// The component model's Variant: empty, Boolean, 16- and 32-bit integer, double, text or
// byte array. Conversions follow the BASIC runtime: text of True is "True", a double
// converts to an integer half to even, overflow raises 6, a non-numeric text 13.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vel {

using ByteArray = std::vector<uint8_t>;

class Variant {
 public:
  enum class Type { Empty, Boolean, Integer, Long, Double, String, Bytes };

  Variant() = default;
  Variant(bool v) : mValue(v) {}
  Variant(int16_t v) : mValue(v) {}
  Variant(int32_t v) : mValue(v) {}
  Variant(double v) : mValue(v) {}
  Variant(float v) : mValue(static_cast<double>(v)) {}
  Variant(const char* v) : mValue(std::string(v)) {}
  Variant(std::string v) : mValue(std::move(v)) {}
  Variant(ByteArray v) : mValue(std::move(v)) {}

  Type type() const { return static_cast<Type>(mValue.index()); }
  bool IsEmpty() const { return type() == Type::Empty; }
  bool IsNumeric() const;  // a number, a Boolean, or a text that parses as a number

  std::string ToString() const;   // CStr
  double ToDouble() const;        // CDbl
  int32_t ToLong() const;         // CLng
  int16_t ToInteger() const;      // CInt
  bool ToBool() const;            // CBool
  ByteArray ToBytes() const;

  // Equality as a BASIC "=" on two variants: numbers numerically, otherwise as texts.
  friend bool operator==(const Variant& a, const Variant& b);

 private:
  std::variant<std::monostate, bool, int16_t, int32_t, double, std::string, ByteArray> mValue;
};

}  // namespace vel
