#pragma once
// The decoded alarm statistics report of an Ex receiver (clsKorEx::AlarmStatistics):
// the report of families Cx, Dx and Ex alike, so the class is the shared one.
#include "driver/core/KorStatistics.h"

namespace vel::driver::ex {

using clsStatistics = driver::clsStatistics;

}  // namespace vel::driver::ex
