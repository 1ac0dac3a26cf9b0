#pragma once
// The decoded alarm statistics report of a Dx receiver (clsKorDx::AlarmStatistics):
// families Cx, Dx and Ex send the same report, so the class is the shared one.
#include "driver/core/KorStatistics.h"

namespace vel::driver::dx {

using clsStatistics = driver::clsStatistics;

}  // namespace vel::driver::dx
