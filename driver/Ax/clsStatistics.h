#pragma once
// The decoded alarm statistics report of an Ax receiver (clsKorAx::AlarmStatistics):
// durations as date values in days, two counts, read by the shared decoder from the
// family's layout.
#include "driver/core/KorStatistics.h"

namespace vel::driver::ax {

class clsStatistics : public driver::StatisticsReport {
 public:
  clsStatistics();

  // Durations (days).
  double MonitoringTime() const { return Duration(0); }
  double Level() const { return Duration(1); }
  double Synchronisation() const { return Duration(2); }
  double BitErrorRate() const { return Duration(3); }
  double MpegDataErrorTime() const { return Duration(4); }
  // Counts.
  double MpegDataErrorCnt() const { return Count(0); }
  double MpegDataCorrCnt() const { return Count(1); }
  // MonitoringTime, Synchronisation and MpegDataErrorTime, each nothing where the field was "---".
  driver::ShareTimes Shares() const { return {Time(0), Time(2), Time(4)}; }
};

}  // namespace vel::driver::ax
