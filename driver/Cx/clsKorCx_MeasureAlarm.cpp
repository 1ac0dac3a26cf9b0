// The receiver's alarm statistics: the report, decoded into a new clsStatistics on
// every read, and the reset of the alarm register.
#include "driver/Cx/clsKorCx.h"

namespace vel::driver::cx {
namespace {

using driver::PropertySpec;

const PropertySpec kAlarmStatistics{.name = "AlarmStatistics", .query = "READ:ATSC:ALAR:STAT?"};

// The receiver needs a moment before the cleared register counts again. Every failure,
// 40006 included, is reported as the method's own.
const PropertySpec kAlarmRegisterClear{
    .name = "AlarmRegisterClear",
    .header = "CONF:ALAR:RES",
    .wait = 3,
    .failText = "AlarmRegisterClear method failed",
    .pass40006 = false,
};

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

void clsKorCx::AlarmRegisterClear() { Method(kAlarmRegisterClear); }

}  // namespace vel::driver::cx
