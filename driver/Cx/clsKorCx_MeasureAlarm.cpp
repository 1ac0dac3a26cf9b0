// The receiver's alarm statistics: the report, decoded into a new clsStatistics on
// every read (the reset of the alarm register is shared).
#include "driver/Cx/clsKorCx.h"

namespace vel::driver::cx {
namespace {

using driver::PropertySpec;

const PropertySpec kAlarmStatistics{.name = "AlarmStatistics", .query = "READ:ATSC:ALAR:STAT?"};

}  // namespace

std::shared_ptr<clsStatistics> clsKorCx::AlarmStatistics() { return ReadAlarmReport<clsStatistics>(kAlarmStatistics); }

}  // namespace vel::driver::cx
