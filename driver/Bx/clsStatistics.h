#pragma once
// The decoded alarm statistics report of a Bx receiver (clsKorBx::AlarmStatistics):
// durations as date values in days, three counts. The report is read by the shared
// decoder from the family's layout.
#include "driver/core/KorStatistics.h"

namespace vel::driver::bx {

class clsStatistics : public driver::StatisticsReport {
 public:
  clsStatistics();

  // Durations (days).
  double MonitoringTime() const { return Duration(0); }
  double Level() const { return Duration(1); }
  double Synchronisation() const { return Duration(2); }
  double ModErrorRatio() const { return Duration(3); }
  double BerBeforeVit() const { return Duration(4); }
  double BerBeforeRs() const { return Duration(5); }
  // No field of the report: always the zero duration.
  double BerAfterRs() const { return 0; }
  double MpegDataErrorTime() const { return Duration(6); }
  // Counts.
  double CorrCntBeforeVit() const { return Count(0); }
  double CorrCntBeforeRs() const { return Count(1); }
  double MpegDataErrorCntAfterRs() const { return Count(2); }
  // MonitoringTime, Synchronisation and MpegDataErrorTime, each nothing where the field was "---".
  driver::ShareTimes Shares() const { return {Time(0), Time(2), Time(6)}; }
};

}  // namespace vel::driver::bx
