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
  bool Measure(int32_t lIndex, bool blnRunMode) override;
  void ResetMeasurement(int32_t lngItem = 0) override;

 protected:
  std::vector<std::string> ResultsStaticLines(const std::string& sep, bool blnFreqAxisIsX) override;

  // The frequency in MHz that the receiver was last tuned to; -1 after its reset, so
  // that the next channel is tuned afresh.
  double mdblLastFrequency = 0;
};

}  // namespace vel::process::bx
