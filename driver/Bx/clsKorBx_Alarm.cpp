// The receiver's alarm statistics: the report, decoded into a new clsStatistics on
// every read (the register's reset is the shared one).
#include "driver/Bx/clsKorBx.h"

namespace vel::driver::bx {
namespace {

using driver::PropertySpec;

// Durations at 0, 1, 3, 5, 7, 9 and 11 (the fields between them are the receiver's own
// and never read), counts at 13 to 15, anything after them ignored.
const driver::StatisticsLayout kBxReport{.durations = {0, 1, 3, 5, 7, 9, 11}, .counts = {13, 14, 15}};

const PropertySpec kAlarmStatistics{.name = "AlarmStatistics", .query = "READ:DVBT:ALAR:STAT?"};

}  // namespace

clsStatistics::clsStatistics() : StatisticsReport(kBxReport) {}

std::shared_ptr<clsStatistics> clsKorBx::AlarmStatistics() { return ReadAlarmReport<clsStatistics>(kAlarmStatistics); }

}  // namespace vel::driver::bx
