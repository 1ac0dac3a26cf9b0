#pragma once
// clsSetup of VelprocAx: the QAM / DVB-C setup that the main program creates as
// "VelprocAx.clsSetup" and reaches through ISetup. Its own properties (the static
// settings, the channel rows, the parameter table) are those of AxSetupModel; IDriver and
// ICheckHardware bind it to its own clsKorAx; IMeasure configures the receiver from the
// setup or the setup from the receiver (clsSetup_Config.cpp), measures a channel
// (clsSetup_Measure.cpp), keeps the results and writes the results file.
#include <optional>
#include <string>
#include <vector>

#include "driver/Ax/clsKorAx.h"
#include "process/Ax/AxSetupModel.h"
#include "process/core/ProcessPlugin.h"

namespace vel::process::ax {

class clsSetup : public process::ProcessPlugin<clsSetup, AxSetupModel, driver::ax::clsKorAx> {
 public:
  clsSetup();

  // ---- IMeasure: the receiver configuration (clsSetup_Config.cpp) ----
  // Reads the receiver's static settings into the setup (the receiver must be in its QAM
  // mode); the channel list becomes the one channel the receiver is tuned to.
  bool GetConfiguration() override;
  // Resets the receiver and writes the setup's static settings to it.
  bool SetConfiguration() override;

  // ---- IMeasure: the channel measurement (clsSetup_Measure.cpp) ----
  // Tunes to row lIndex, waits for the signal and the locks within the settling time and
  // measures every selected type; False when a step failed (a stop alone is True).
  bool Measure(int32_t lIndex, bool blnRunMode) override;

  // The seconds the receiver needs for 10^7 bits at `msymb` MSymb/s and the order of QAM
  // `order`; an order left to the receiver (0) counts as the largest, 256. Raises the
  // division-by-zero error 11 when there is no bit rate.
  static double BerTimeUnit(double msymb, int32_t order);

 protected:
  std::vector<std::string> ResultsStaticLines(const std::string& sep, bool blnFreqAxisIsX) override;
  std::optional<std::string> SawFilterToken(int32_t sawBw) const override { return AxSawFilterToken(sawBw); }
  // The receiver's signal, reference, symbol-clock-and-carrier and frame locks.
  process::LockProbes Probes() override;

 private:
  // ---- the steps of Measure (clsSetup_Measure.cpp) ----
  // Tells the main window the channel, tunes when the row is not tuned yet, sets the
  // symbol rate and korNORM, then awaits the locks within one settling time. The BER time
  // unit of the row is known from the first statement on.
  void TuneAndAwaitLocks(int32_t lIndex, double dblFrequency, double& dblBerUnit, process::MeasureSequence& seq,
                         clsTimeout& objTimeout);
  void MeasureBer(int32_t lIndex, double dblBerUnit, process::MeasureGroups& g, process::MeasureSequence& seq,
                  clsTimeout& objTimeout);
  void MeasureFrequencyOffset(int32_t lIndex, process::MeasureGroups& g, process::MeasureSequence& seq);
  // The quality readings behind the carrier lock, in korIMP.
  void MeasureQuality(process::MeasureGroups& g, process::MeasureSequence& seq);
};

}  // namespace vel::process::ax
