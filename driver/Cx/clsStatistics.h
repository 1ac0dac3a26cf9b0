#pragma once
// The decoded alarm statistics report of a Cx receiver (clsKorCx::AlarmStatistics).
// Families Cx, Dx and Ex send the same report, so the class is the shared one of
// driver/core: durations as date values in days, two counts.
#include "driver/core/KorStatistics.h"

namespace vel::cx {

using clsStatistics = kor::clsStatistics;

}  // namespace vel::cx
