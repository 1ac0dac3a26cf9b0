#pragma once
// clsSetup of VelprocCx: the 8VSB / ATSC setup that the main program creates as
// "VelprocCx.clsSetup" and reaches through ISetup. Its own properties (the static settings,
// the channel rows, the parameter table) are those of CxSetupModel; the interfaces every
// family shares are ProcessPlugin's. Here: the firmware rule of the symbol-rate offset
// (clsSetup_Driver.cpp), the receiver configuration (clsSetup_Config.cpp) and the
// measurement of a channel with the results file's static lines (clsSetup_Measure.cpp).
#include <memory>
#include <string>
#include <vector>

#include "driver/Cx/clsKorCx.h"
#include "process/Cx/CxSetupModel.h"
#include "process/core/MeasureGroups.h"
#include "process/core/ProcessPlugin.h"

namespace vel::process::cx {

class clsSetup : public process::ProcessPlugin<clsSetup, CxSetupModel, driver::cx::clsKorCx> {
 public:
  clsSetup();

  // ---- IMeasure: the receiver configuration (clsSetup_Config.cpp) ----
  // Reads the receiver's static settings into the setup; the channel list becomes the
  // one channel the receiver is tuned to.
  bool GetConfiguration() override;
  // Resets the receiver and writes the setup's static settings to it.
  bool SetConfiguration() override;

  // ---- IMeasure: the measuring side (clsSetup_Measure.cpp) ----
  bool Measure(int32_t lIndex, bool blnRunMode) override;

 protected:
  // Captions the symbol-rate offset by the receiver's firmware version.
  void ReceiverIdentified(const std::function<std::string()>& read) override;

  // The results-file lines of the rejection filter.
  std::string OwnStaticValue(int16_t type) override;

  // ---- the parameter groups (clsSetup_Groups.cpp) ----
  // The monitoring, sync-loss and data-error times of a new alarm report.
  process::AlarmTimes ReadAlarmTimes();
  // The first alarm snapshot, right after the measuring phase begins.
  void MeasureAlarmFirst(process::MeasureGroups& g);
  // The groups after the TS bitrate up to the SAW restore of the shoulders, with their
  // stop points: responses, crest factors, ghost pattern, VSB quality, pilot value, bit
  // errors, the second alarm snapshot and the shoulders.
  void MeasureLaterGroups(process::MeasureGroups& g, process::MeasureSequence& seq);
};

}  // namespace vel::process::cx
