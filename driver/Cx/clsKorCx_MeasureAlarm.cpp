// The receiver's alarm statistics: the report, decoded into a new clsStatistics on
// every read (the reset of the alarm register is shared).
#include "driver/Cx/clsKorCx.h"

namespace vel::driver::cx {
namespace {

using driver::PropertySpec;

const PropertySpec kAlarmStatistics{.name = "AlarmStatistics", .query = "READ:ATSC:ALAR:STAT?"};

}  // namespace

std::shared_ptr<clsStatistics> clsKorCx::AlarmStatistics() {
  std::shared_ptr<clsStatistics> report;
  ReadAlarmStatistics(kAlarmStatistics, [&](const std::string& text) {
    auto decoded = std::make_shared<clsStatistics>();
    decoded->setStatistics(text);
    // Handed out only when the whole report was decoded.
    report = std::move(decoded);
  });
  return report;
}

}  // namespace vel::driver::cx
