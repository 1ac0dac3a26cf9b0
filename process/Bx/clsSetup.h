#pragma once
// clsSetup of VelprocBx: the OFDM / DVB-T setup that the main program creates as
// "VelprocBx.clsSetup" and reaches through ISetup. Its own properties (the static
// settings, the channel rows with their priorities, the parameter table) are those of
// BxSetupModel; IDriver and ICheckHardware bind it to its own clsKorBx; IMeasure
// configures the receiver from the setup or the setup from the receiver
// (clsSetup_Config.cpp), keeps the results and writes the results file.
#include <string>
#include <vector>

#include "driver/Bx/clsKorBx.h"
#include "process/Bx/BxSetupModel.h"
#include "process/core/MeasureGroups.h"
#include "process/core/ProcessPlugin.h"

namespace vel::process::bx {

class clsSetup : public process::ProcessPlugin<clsSetup, BxSetupModel, driver::bx::clsKorBx> {
 public:
  clsSetup();

  // ---- IMeasure: the receiver configuration (clsSetup_Config.cpp) ----
  // Reads the receiver's static settings into the setup (the receiver must be in DVB-T);
  // the channel list becomes the one channel the receiver is tuned to, with the priority
  // of the stream it puts out.
  bool GetConfiguration() override;
  // Resets the receiver and writes the setup's static settings to it.
  bool SetConfiguration() override;

  // ---- IMeasure: the measuring side ----
  // Measures every selected type of row lIndex (clsSetup_Measure.cpp).
  bool Measure(int32_t lIndex, bool blnRunMode) override;
  void ResetMeasurement(int32_t lngItem = 0) override;

 protected:
  std::vector<std::string> ResultsStaticLines(const std::string& sep, bool blnFreqAxisIsX) override;

 private:
  // ---- the channel measurement (clsSetup_Measure.cpp) ----
  // The synchronising phase: tuning, measurement mode, BER reset, the lock waits with the
  // stream of the row's priority. Returns the BER time (s) at a new frequency, else 0.
  double Synchronise(int32_t lIndex, double dblFrequency, clsTimeout& objSettling, process::MeasureGroups& g,
                     process::MeasureSequence& seq);
  // Level, lock flags, offsets, the transmission parameters and the stream's bit rate.
  void MeasureLevelAndTps(int32_t lIndex, process::MeasureSequence& seq);

  // ---- the parameter groups (clsSetup_MeasureGroups.cpp), each with its stop points ----
  // The monitoring, sync-loss and data-error times of a new alarm report.
  process::AlarmTimes ReadAlarmTimes();
  // The narrowest SAW filter fitted that is wider than dblBandwidth (MHz); korSawOFF when
  // none is.
  int32_t NarrowestSawFilter(double dblBandwidth);
  // Amplitude, phase and group-delay response; the crest factors after the acquisition.
  void MeasureResponsesAndCrest(process::MeasureGroups& g);
  // The first five echoes of the impulse response.
  void MeasureImpulseResponse(process::MeasureGroups& g, process::MeasureSequence& seq);
  // I/Q and carrier suppression on the centre carrier, jitter, S/N and MER over all.
  void MeasureOfdmQuality(process::MeasureGroups& g, process::MeasureSequence& seq);
  // The three bit error ratios and the second alarm snapshot's percentages.
  void MeasureErrorRatios(process::MeasureGroups& g, process::MeasureSequence& seq);
  // The two spectrum shoulders with the filter the group chooses, and its restore.
  void MeasureShoulders(process::MeasureGroups& g, process::MeasureSequence& seq, double dblFrequency);
  // The hierarchy alpha that the synchronising phase read (non-hierarchical when not).
  driver::bx::KorStatusAlphas mudtAlpha = driver::bx::kor1NH;
  // The FFT mode of the channel, read when the carrier is locked, also when not shown.
  driver::bx::KorStatusFftModes mudtFftMode = driver::bx::kor2k;
};

}  // namespace vel::process::bx
