// The receiver's alarm statistics. A receiver with the extended memory (EXTMEM) sends
// the plain list; the others label their items, which are taken out before decoding.
#include "driver/Ax/clsKorAx.h"

#include "platform/runtime/Runtime.h"

namespace vel::driver::ax {
namespace {

using driver::PropertySpec;

// Durations at 0, 1, 3, 5 and 7 (the percentages between them are not read), counts at
// 9 and 10, anything after them ignored; a count that is no number fails.
const driver::StatisticsLayout kAxReport{.durations = {0, 1, 3, 5, 7}, .counts = {9, 10}, .dashKeepsCount = false};

const PropertySpec kAlarmStatistics{.name = "AlarmStatistics", .query = "READ:ALAR:STAT?"};

// The cleared register needs a moment before it counts again.
constexpr float kRegisterSettle = 3;

const PropertySpec kAlarmRegisterClear{
    .name = "AlarmRegisterClear", .failText = "AlarmRegisterClear method failed", .pass40006 = false};

// Removed from a labelled report, in this order.
constexpr std::string_view kLabels[] = {"\"",    "%",    "mon time =", "LV =",        "SY =", "BE =",
                                        "DE =",  "MPEG ECNT =", "MPEG CCNT =", "\n", " "};

std::string Flattened(std::string text) {
  for (const auto label : kLabels)
    for (size_t at = text.find(label); at != std::string::npos; at = text.find(label, at)) text.erase(at, label.size());
  return text;
}

}  // namespace

clsStatistics::clsStatistics() : StatisticsReport(kAxReport) {}

// The options say which form the report comes in; they are read before it, so that the
// decoding of each reply that comes asks the receiver nothing.
std::shared_ptr<clsStatistics> clsKorAx::AlarmStatistics() {
  std::shared_ptr<clsStatistics> report;
  bool blnPlain = false;
  ReadAlarmStatistics(
      kAlarmStatistics,
      [&](const std::string& text) {
        auto decoded = std::make_shared<clsStatistics>();
        decoded->setStatistics(blnPlain ? text : Flattened(text));
        report = std::move(decoded);
      },
      [&] { blnPlain = HasExtMem(); });
  return report;
}

// The options are read inside the method's handler: a failure to read them is the
// method's own failure, 40006 included.
void clsKorAx::AlarmRegisterClear() {
  Armed(kAlarmRegisterClear, Direction::Method, [&] {
    if (HasExtMem()) {
      SendCommand(std::string(Words().alarmResetCommand));
    } else {
      // The labelled register: its line is read (and dropped) around the reset, and the
      // RF level alarm is switched into the statistics first.
      QueryString("READ:ALAR:LINE? 0");
      WriteCommand("CONF:ALAR:QAM:RF:LEV:STAT ON");
      WriteCommand(std::string(Words().alarmResetCommand));
      WriteCommand(std::string(Words().alarmResetCommand));
    }
    mobjPacelet.Wait(kRegisterSettle);
    if (!HasExtMem()) QueryString("READ:ALAR:LINE? 0");
  });
}

}  // namespace vel::driver::ax
