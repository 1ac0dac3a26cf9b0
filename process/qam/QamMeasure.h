#pragma once
// The channel measurement of the J.83 QAM families, Ex and Dx alike, as a layer of the
// measuring side (ProcessPlugin's `Measuring`): the channel is tuned, the four locks are
// awaited within one settling time, then the groups run in their order -- the first alarm
// snapshot; level, lock states and offsets; frequency responses, crest factors and echoes;
// modulation quality; bit error ratios with the segment (packet) errors; error
// statistics; spectrum shoulders with their SAW filter -- and the closing cells.
//
// The family's clsSetup gives the driver (a clsKorQam) and the getters of its
// types 22 and 23; its family row (QamFamily) says whether the BER integration counts the
// payload bits of the code rate.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "driver/qam/clsKorQam.h"
#include "process/qam/QamSetupModel.h"
#include "process/core/MeasureGroups.h"
#include "process/core/MeasuringSide.h"

namespace vel::process::qam {

// The measuring side's types of a QAM setup: the fixed columns to the last type, the status
// cell and the lock-state cells of the reference, the carrier and the transport stream.
process::MeasureTypes QamMeasureTypes();

// The seconds of 10^7 bits at `symbolRate` MSymb/s of `orderOfQam` (log2 of the order bits
// a symbol); with `codeRate` 64-QAM counts 14/15 and 256-QAM 19/20 of them. A bit rate of
// 0 raises the division by zero 11.
double BerSampleSeconds(double symbolRate, int32_t orderOfQam, bool codeRate);

// The bandwidth the spectrum shoulders need, in MHz: the occupied bandwidth of the roll-off
// factor (hundredths) at `symbolRate` MSymb/s and 0.7 MHz either side, rounded up to the
// next 0.01 MHz.
double ShoulderBandwidth(int32_t rollOff, double symbolRate);
// The width in MHz of the narrowest SAW filter (2, 6, 7, 8) that is wider than `bandwidth`
// and whose option the receiver lists (read afresh for each filter tried); 0 when none is.
int32_t NarrowestSawFilter(double bandwidth, const std::function<std::string()>& installedHardware);
// Half the shoulders' span in Hz: the occupied half bandwidth and 0.7 MHz, rounded to
// 0.01 MHz and at most 4.48 MHz; in the offset mode half the filter.
double ShoulderHalfSpan(int32_t rollOff, double symbolRate, int32_t filter, bool offset);

class QamMeasuringSide : public process::MeasuringSide {
 public:
  explicit QamMeasuringSide(const process::MeasureTypes& types) : MeasuringSide(types) {}

  // Measures channel row lIndex: True unless an error other than a stop was handled; the
  // status cell then reads "Control Error" (a stop: "Done"). A snapshot and a run are
  // measured alike.
  bool Measure(int32_t lIndex, bool blnRunMode) override;

 protected:
  // ---- what the family's clsSetup gives ----
  virtual driver::qam::clsKorQam& QamKor() = 0;
  // Type 22 (segment or packet error ratio, integrating like a BER) and type 23 (errors per
  // second, one reading).
  virtual double MeasureErrorRatio() = 0;
  virtual int32_t MeasureErrorsPerSecond() = 0;

 private:
  struct Call;
  QamSetupModel& Qam();
  ICallBack& Parent();
  // The monitoring, sync-loss and data-error times of a new alarm report.
  process::AlarmTimes ReadAlarmTimes();
  void Synchronise(Call& c);
  void LevelLocksAndOffsets(Call& c);
  void ResponsesCrestAndEchoes(Call& c);
  void QualityAndBitErrors(Call& c);
  void Shoulders(Call& c);
  void Closing(Call& c);
};

}  // namespace vel::process::qam
