#pragma once
// Numeric reads whose result is a whole number: averaging counts, error counts per
// second, interval constants. The value text is read by the plain number rule (its
// leading number; a "---" reply reads 0) and then rounded half to even; a number outside
// the result's width is a reply that could not be read: asked again, and at the last try an
// overflow inside the member's handler, which fails the read ("Get X failed").
//
//   int16_t intCount = 0;
//   GetNumber(kRow, driver::WholeNumber16(intCount));  // the rounded number, 0 on a stop
//   return intCount;
#include <cstdint>

#include "driver/core/KorProperty.h"
#include "platform/runtime/Runtime.h"

namespace vel::driver {

inline Hooks WholeNumber16(int16_t& result) {
  return {.onValue = [&result](double value) { result = rt::CInt(value); },
          .check = [](double value, const std::string&) { rt::CInt(value); }};
}

inline Hooks WholeNumber32(int32_t& result) {
  return {.onValue = [&result](double value) { result = rt::CLng(value); },
          .check = [](double value, const std::string&) { rt::CLng(value); }};
}

}  // namespace vel::driver
