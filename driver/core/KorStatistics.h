#pragma once
// The receiver's alarm statistics report: one comma-separated text that holds a
// monitoring time, how long each alarm condition lasted (durations "h:m:s") and a few
// counts, at positions that each family's firmware fixes.
//
// StatisticsReport decodes a report by a family's layout and keeps the text and the
// values; a family's clsStatistics names the values. Families Cx, Dx and Ex send the
// same report and share clsStatistics below; families Ax and Bx declare their own
// layout and class over StatisticsReport.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel::driver {

// A duration field as a date value counted in days (1.0 is 24 hours): hours, minutes
// and seconds separated by ":", each a number (blanks around it allowed) rounded half to
// even to 16 bits, a part that is missing at the end counting 0, parts after the third
// ignored; minutes and seconds of 60 or more carry over, as do hours into days
// ("25:00:00" is 1 day 1 hour, "90" is 90 hours, the receiver's "---" is 0: a report keeps
// such a field as no time, StatisticsReport::Time). An empty
// field raises 9 (subscript out of range), a part that is no number 13 (type mismatch),
// a part outside 16 bits 6 (overflow): a report that could not be read.
double ParseDuration(std::string_view field);

// The receiver's "---" in a field (no time or count yet), blanks around it allowed.
bool IsNotYet(std::string_view field);

// The three times a measurement's sync-error and data-error shares rest on: the monitoring
// time, the time with the transport stream out of sync and the time with data errors (days);
// nothing for a field that held the receiver's "---", which is no time of 0.
struct ShareTimes {
  std::optional<double> Monitoring;
  std::optional<double> Sync;
  std::optional<double> Data;
};

// Where a family's report keeps its values.
struct StatisticsLayout {
  // Positions (from 0) of the durations, in the order they are decoded; the n-th is
  // Duration(n).
  std::vector<size_t> durations;
  // Positions of the counts; the n-th is Count(n).
  std::vector<size_t> counts;
  // A count field that is "---" (the receiver has no count yet; blanks around it allowed)
  // leaves the count as it was. False: such a field is no number like any other text.
  bool dashKeepsCount = true;
};

class StatisticsReport {
 public:
  explicit StatisticsReport(const StatisticsLayout& layout);
  virtual ~StatisticsReport() = default;
  StatisticsReport(const StatisticsReport&) = default;
  StatisticsReport& operator=(const StatisticsReport&) = default;

  // The text last stored, exactly as it was given (also after a failed decode).
  const std::string& Statistics() const { return mstrStatistics; }
  // Stores the text and decodes it field by field, in the layout's order (a duration field
  // that is the receiver's "---" decodes as 0 and is kept as no time, Time). The report's
  // length is not checked first: a missing position raises 9 when its turn comes, a
  // count or a duration part that is no number 13, a duration part outside 16 bits 6;
  // what was decoded before the failure keeps its new value, the rest its old one. Fields
  // are not trimmed (quotes kept), but a number or "---" may carry blanks around it.
  void setStatistics(const std::string& text);

 protected:
  double Duration(size_t n) const { return mdblDurations[n]; }
  // The n-th duration, or nothing when its field was the receiver's "---" (no time yet).
  std::optional<double> Time(size_t n) const {
    if (mblnNoTime[n]) return std::nullopt;
    return mdblDurations[n];
  }
  double Count(size_t n) const { return mdblCounts[n]; }

 private:
  const StatisticsLayout* mLayout;
  std::string mstrStatistics;
  std::vector<double> mdblDurations;
  std::vector<bool> mblnNoTime;  // the duration's field was "---"
  std::vector<double> mdblCounts;
};

// The report of families Cx, Dx and Ex: 15 fields; durations at 0, 1, 3, 5, 7, 9 and 11
// (the fields between them are the receiver's own and never read), counts at 13 and 14,
// anything after them ignored. A new object holds an empty text and zeros. Only the
// drivers' AlarmStatistics make them.
class clsStatistics : public StatisticsReport {
 public:
  clsStatistics();

  // Durations (days).
  double MonitoringTime() const { return Duration(0); }
  double Level() const { return Duration(1); }
  double MpegTsSync() const { return Duration(2); }
  double MerDb() const { return Duration(3); }
  double EvmMerPercent() const { return Duration(4); }
  double BerBeforeRs() const { return Duration(5); }
  double MpegDataError() const { return Duration(6); }
  // Counts.
  double CorrCntBeforeRs() const { return Count(0); }
  double MpegDataErrorCntAfterRs() const { return Count(1); }
  // MonitoringTime, MpegTsSync and MpegDataError, each nothing where the field was "---".
  driver::ShareTimes Shares() const { return {Time(0), Time(2), Time(6)}; }
};

}  // namespace vel::driver
