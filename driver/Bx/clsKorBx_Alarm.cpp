// The receiver's alarm statistics: the report, decoded into a new clsStatistics on
// every read, and the reset of the alarm register.
#include "driver/Bx/clsKorBx.h"

namespace vel::driver::bx {
namespace {

using driver::PropertySpec;

// Durations at 0, 1, 3, 5, 7, 9 and 11 (the fields between them are the receiver's own
// and never read), counts at 13 to 15, anything after them ignored.
const driver::StatisticsLayout kBxReport{.durations = {0, 1, 3, 5, 7, 9, 11}, .counts = {13, 14, 15}};

const PropertySpec kAlarmStatistics{.name = "AlarmStatistics", .query = "READ:DVBT:ALAR:STAT?"};

// The receiver needs a moment before the cleared register counts again. Every failure,
// 40006 included, is reported as the method's own.
const PropertySpec kAlarmRegisterClear{
    .name = "AlarmRegisterClear",
    .header = "CONF:DVBT:ALAR:RES",
    .wait = 3,
    .failText = "AlarmRegisterClear method failed",
    .pass40006 = false,
};

}  // namespace

clsStatistics::clsStatistics() : StatisticsReport(kBxReport) {}

std::shared_ptr<clsStatistics> clsKorBx::AlarmStatistics() {
  std::shared_ptr<clsStatistics> report;
  ReadAlarmStatistics(kAlarmStatistics, [&](const std::string& text) {
    auto decoded = std::make_shared<clsStatistics>();
    decoded->setStatistics(text);
    // Handed out only when the whole report was decoded.
    report = std::move(decoded);
  });
  return report;
}

void clsKorBx::AlarmRegisterClear() { Method(kAlarmRegisterClear); }

}  // namespace vel::driver::bx
