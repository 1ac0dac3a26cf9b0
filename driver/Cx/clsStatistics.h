#pragma once
// The decoded alarm statistics report of a Cx receiver (clsKorCx::AlarmStatistics).
// Families Cx, Dx and Ex send the same report, so the class is the shared one of
// driver/core: durations as date values in days, two counts.
#include "driver/core/KorStatistics.h"

namespace vel::driver::cx {

using clsStatistics = driver::clsStatistics;

}  // namespace vel::driver::cx
