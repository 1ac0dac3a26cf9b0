#pragma once
// Numeric reads whose result is a whole number: averaging counts, error counts per
// second, interval constants. The value text is read by the plain number rule (its
// leading number, 0 when there is none, so that a "---" reply reads 0) and then rounded
// half to even; a number outside the result's width is an overflow inside the member's
// handler and so fails the read like a failed query ("Get X failed").
//
//   int16_t intCount = 0;
//   GetNumber(kRow, driver::WholeNumber16(intCount));  // the rounded number, 0 on a stop
//   return intCount;
#include <cstdint>

#include "driver/core/KorProperty.h"
#include "platform/runtime/Runtime.h"

namespace vel::driver {

inline Hooks WholeNumber16(int16_t& result) {
  return {.onValue = [&result](double value) { result = rt::CInt(value); }};
}

inline Hooks WholeNumber32(int32_t& result) {
  return {.onValue = [&result](double value) { result = rt::CLng(value); }};
}

}  // namespace vel::driver
