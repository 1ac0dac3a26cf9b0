/*
 * Decodes a comma-separated statistics text into day-valued durations and counts, picking fields
 * by the positions a layout gives. Durations are decoded before counts, and the first unreadable
 * field ends the decode by raising. Values persist between calls, so one object carries state from
 * report to report.
 */
#include "driver/core/KorStatistics.h"

#include <optional>

#include "platform/error/VelError.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"

namespace vel::driver {
namespace {

const std::string& Field(const std::vector<std::string>& fields, size_t at) {
  if (at >= fields.size()) RaiseRuntime(rt::SubscriptOutOfRange);
  return fields[at];
}

// One part of a duration: 0 when it is missing; a part that is there is a number (blanks
// around it allowed), else the report could not be read (13).
int PartOf(const std::vector<std::string>& parts, size_t at) {
  if (at >= parts.size()) return 0;
  return rt::CInt(rt::CDbl(parts[at]));
}

}  // namespace

bool IsNotYet(std::string_view field) { return rt::Trim(std::string(field)) == "---"; }

double ParseDuration(std::string_view field) {
  const std::vector<std::string> parts = rt::Split(field, ":");
  if (parts.empty()) RaiseRuntime(rt::SubscriptOutOfRange);
  // Must come before the parts are converted, since "---" is no number and would raise 13.
  if (IsNotYet(field)) return 0;
  const int hours = PartOf(parts, 0);
  const int minutes = PartOf(parts, 1);
  const int seconds = PartOf(parts, 2);
  return TimeSerial(hours, minutes, seconds);
}

// Keeps only the layout's address, so the layout must outlive the report and its copies.
StatisticsReport::StatisticsReport(const StatisticsLayout& layout)
    : mLayout(&layout),
      mdblDurations(layout.durations.size(), 0.0),
      mblnNoTime(layout.durations.size(), false),
      mdblCounts(layout.counts.size(), 0.0) {}

void StatisticsReport::setStatistics(const std::string& text) {
  mstrStatistics = text;
  const std::vector<std::string> fields = rt::Split(text, ",");
  for (size_t n = 0; n < mLayout->durations.size(); ++n) {
    const std::string& field = Field(fields, mLayout->durations[n]);
    mdblDurations[n] = ParseDuration(field);
    // Set after the parse succeeds, so a raise leaves both value and flag old.
    mblnNoTime[n] = IsNotYet(field);
  }
  for (size_t n = 0; n < mLayout->counts.size(); ++n) {
    const std::string& field = Field(fields, mLayout->counts[n]);
    if (mLayout->dashKeepsCount && IsNotYet(field)) continue;
    mdblCounts[n] = rt::CDbl(field);
  }
}

namespace {
// Order fixes the accessor indexes: Duration(2) reads field 3, Count(0) field 13.
const StatisticsLayout kMpegReport{.durations = {0, 1, 3, 5, 7, 9, 11}, .counts = {13, 14}};
}  // namespace

clsStatistics::clsStatistics() : StatisticsReport(kMpegReport) {}

}  // namespace vel::driver
