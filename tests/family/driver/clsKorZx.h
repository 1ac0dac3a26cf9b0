#pragma once
// A test family (not shipped): the smallest driver that stands on driver/core alone, with
// header words of its own, to show what a new family folder holds and to run the shared
// members' tests a second time. Created by identifier as "KordrvZx.clsKorZx".
#include <cstdint>

#include "driver/core/KorFamilyDriver.h"

namespace vel::test::zx {

using namespace driver::types;

// The family's own enumerations: its measurement modes and SAW widths.
enum KorMeasureModes : int32_t { korNORM = 0, korSPEC = 1 };
enum KorStatusSawFilterBWs : int32_t { korSawOFF = 0, korSaw7MHz = 7, korSaw8MHz = 8 };

class clsKorZx : public driver::KorFamilyDriver {
 public:
  clsKorZx();

  // Only QAM is driven.
  void setMode(KorModes value);
  KorMeasureModes MeasureMode();
  void setMeasureMode(KorMeasureModes value);
  double RfCenterFrequency();
  void setRfCenterFrequency(double value);
  KorStatusSawFilterBWs StatusSawFilterBW();
  void setStatusSawFilterBW(KorStatusSawFilterBWs value);
  // Read in NORM only.
  double MeasureZxMer();
  // The lock states the measurement waits for (true: lost) and the stream's bit rate.
  bool MeasureCarrierLoopOutOfLock();
  bool MeasureMpegTsUnSync();
  double MeasureTsBitrate();
  double MeasureCdAddNoiseCn() override;
  void setMeasureCdAddNoiseCn(double value) override;

  // How often the signal path was reported changed (the family's table drops).
  int SignalPathChanges() const { return mintSignalPathChanges; }

 protected:
  void SignalPathChanged() override { ++mintSignalPathChanges; }
  int32_t MeasureModeForGuard() override { return MeasureMode(); }
  int32_t ProbedSawFilter() override { return StatusSawFilterBW(); }
  void setProbedSawFilter(int32_t value) override { setStatusSawFilterBW(static_cast<KorStatusSawFilterBWs>(value)); }

 private:
  int mintSignalPathChanges = 0;
};

}  // namespace vel::test::zx
