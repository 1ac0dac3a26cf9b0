#pragma once
// clsSetup of VelprocCx: the 8VSB / ATSC setup that the main program creates as
// "VelprocCx.clsSetup" and reaches through ISetup. Its own properties (the static settings,
// the channel rows, the parameter table) are those of CxSetupModel. IDriver and
// ICheckHardware bind it to its own clsKorCx (clsSetup_Driver.cpp); IMeasure configures
// the receiver from the setup or the setup from the receiver (clsSetup_Config.cpp) and
// measures (clsSetup_Measure.cpp).
#include <memory>
#include <string>
#include <vector>

#include "driver/Cx/clsKorCx.h"
#include "process/Cx/CxSetupModel.h"
#include "process/core/DriverBinding.h"
#include "process/core/MeasuringSide.h"
#include "process/core/SetupDialogHook.h"
#include "process/core/SetupObject.h"

namespace vel::process::cx {

class clsSetup : public process::SetupObject<CxSetupModel>,
                 public process::DriverBindingOf<driver::cx::clsKorCx>,
                 public process::MeasuringSide {
 public:
  clsSetup();

  // On the object, these names keep the setup's meaning (the notes template, the setup
  // file); the run's own are reached through IMeasure.
  using process::SetupObject<CxSetupModel>::Notes;
  using process::SetupObject<CxSetupModel>::setNotes;
  using process::SetupObject<CxSetupModel>::ShowNotesAfter;
  using process::SetupObject<CxSetupModel>::setShowNotesAfter;
  using ISetup::Save;

  // ---- IMeasure: the receiver configuration (clsSetup_Config.cpp) ----
  // Reads the receiver's static settings into the setup; the channel list becomes the
  // one channel the receiver is tuned to.
  bool GetConfiguration() override;
  // Resets the receiver and writes the setup's static settings to it.
  bool SetConfiguration() override;

  // ---- IMeasure: the measuring side (clsSetup_Measure.cpp) ----
  bool Measure(int32_t lIndex, bool blnRunMode) override;
  void ResetMeasurement(int32_t lngItem = 0) override;

  // Shows the setup dialog frmFreqList (registered by the plug-in's Qt part); True when the
  // user confirmed it, which has reset the measurement of every channel. Without the
  // dialog (no Qt) nothing is edited.
  bool Edit() override { return process::SetupDialogHook<clsSetup>::Edit(*this); }

 protected:
  const process::SetupFileLayout& FileLayout() const override;

  // ---- receiver binding (clsSetup_Driver.cpp) ----
  int32_t BindingStandard() override;
  int32_t BindingZin() override;
  int32_t BindingSawBw() override;
  int32_t BindingReferenceSource() override;
  // Captions the symbol-rate offset by the receiver's firmware version.
  void ReceiverIdentified() override;

  // ---- the measuring side's view of the setup and the receiver ----
  process::SetupModel& MeasuredSetup() override { return *this; }
  process::LockProbes Probes() override;
  std::string DriverPrefix() override;

  bool IMeasure_Save(const std::string& sMeasurementFile, ResultSaveModes udtMode, bool blnFreqAxisIsX,
                     int32_t lngLastFreq) override;
  // The static-setting lines of the results file (positions 1 to 16).
  std::vector<std::string> ResultsStaticLines(const std::string& sep, bool blnFreqAxisIsX);

  // ---- the channel measurement (clsSetup_Measure.cpp) ----
  // The level, offset and bitrate groups (types 19, 20, 21, 26).
  void MeasureRfLevelCell(int32_t lngRow, process::MeasureSequence& seq);
  void MeasurePilotOffsetCell(int32_t lngRow, process::MeasureSequence& seq);
  // The pilot frequency in MHz that Measure last tuned the receiver to; a channel at
  // another frequency is tuned afresh. -1 after the receiver's reset.
  double mdblLastFrequency = 0;
};

}  // namespace vel::process::cx
