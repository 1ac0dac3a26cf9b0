#pragma once
// clsSetup of VelprocCx: the 8VSB / ATSC setup that the main program creates as
// "VelprocCx.clsSetup" and reaches through ISetup. Its own properties (the static settings,
// the channel rows, the parameter table) are those of CxSetupModel. IDriver and
// ICheckHardware bind it to its own clsKorCx (clsSetup_Driver.cpp); IMeasure configures
// the receiver from the setup or the setup from the receiver (clsSetup_Config.cpp) and
// measures (clsSetup_Measure.cpp).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/clsTimeout.h"
#include "driver/Cx/clsKorCx.h"
#include "interfaces/IMeasure.h"
#include "process/Cx/CxSetupModel.h"
#include "process/core/DriverBinding.h"
#include "process/core/MeasureSequence.h"
#include "process/core/ResultsFile.h"
#include "process/core/ResultsTable.h"
#include "process/core/SetupDialogHook.h"
#include "process/core/SetupObject.h"

namespace vel::process::cx {

class clsSetup : public process::SetupObject<CxSetupModel>,
                 public process::DriverBindingOf<driver::cx::clsKorCx>,
                 public IMeasure {
 public:
  clsSetup() = default;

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
  bool Abort() override;
  void setAbort(bool value) override;
  bool Measure(int32_t lIndex, bool blnRunMode) override;
  bool Measured(int32_t lngIndex) override;
  void setParent(std::shared_ptr<ICallBack> value) override;
  void ResetMeasurement(int32_t lngItem = 0) override;
  std::string Result(ResultFields udtField, int16_t intType, int32_t lngIndex) override;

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

  // ---- IMeasure members whose names ISetup shares (clsSetup_Measure.cpp) ----
  std::string IMeasure_Notes() override;
  void IMeasure_setNotes(const std::string& value) override;
  bool IMeasure_Save(const std::string& sMeasurementFile, ResultSaveModes udtMode, bool blnFreqAxisIsX,
                     int32_t lngLastFreq) override;
  bool IMeasure_ShowNotesAfter() override;
  void IMeasure_setShowNotesAfter(bool value) override;

  // The main window's call-back (IMeasure.Parent).
  std::shared_ptr<ICallBack> mobjParent;
  // The results of the channel list, types 14 to 57 (built by ResetMeasurement).
  process::ResultsTable mobjResults{MP_FIRSTFIXED, MP_LAST};
  // The results file held open between IMeasure.Save calls; closed with the object.
  process::ResultsFile mobjResultsFile;
  // The static-setting lines of the results file (positions 1 to 16).
  std::vector<std::string> ResultsStaticLines(const std::string& sep, bool blnFreqAxisIsX);

  // ---- result cells (clsSetup_Measure.cpp) ----
  // Tells the grid first (it keeps showing the old texts until the cell is filled), then
  // empties the cell's three texts.
  void ClearResultCell(int16_t intType, int32_t lngRow);
  // Rechecks the states of the lock status word that are set in both it and lngMask;
  // a lost state is cleared and its "lost" bit (16 times higher) set.
  int32_t CheckLockStatus(int32_t lngStatus, int32_t lngMask);
  // Every "." becomes the user's decimal character.
  std::string ToLocaleDecimal(const std::string& strText);
  // The receiver's BER reply without its surrounding quotes and its "(...)" appendix;
  // a reply without "(" raises 5.
  std::string CleanResponse(const std::string& strText);
  // The lock-state cells 27 to 29: "OK" or "UNSYNC" by the word (first pass), then
  // "INTERMITTENT" for a state lost while measuring, unless the call was stopped or failed.
  void LockStateCellsFirstPass(int32_t lngRow, int32_t lngStatus);
  void LockStateCellsSecondPass(int32_t lngRow, int32_t lngStatus);
  void UpdateGridCell(int32_t lngRow, int16_t intType);
  // The standard value cell, after the driver getter has answered dblValue with the
  // qualifier strPrefix (the driver's Prefix): "---" alone when no value was read, else
  // the qualifier and the number in the user's general format; then the grid is told.
  void SetValueCell(int32_t lngRow, int16_t intType, const std::string& strPrefix, double dblValue);
  // One lock-state cell (index 0 to 2 for types 27 to 29) of either pass.
  void LockStateCellFirstPass(int32_t lngRow, int32_t lngStatus, size_t k);
  void LockStateCellSecondPass(int32_t lngRow, int32_t lngStatus, size_t k);

  // ---- the channel measurement (clsSetup_Measure.cpp) ----
  // The lock waits, all four within the one settling time: True when the state was
  // reached or a stop was requested, False (with the wait's marker in the status cell)
  // when the time ran out first.
  bool WaitRfSignal(int32_t lngRow, clsTimeout& objTimeout, process::MeasureSequence& seq);
  bool WaitReferenceLock(int32_t lngRow, clsTimeout& objTimeout, process::MeasureSequence& seq);
  bool WaitCarrierLock(int32_t lngRow, clsTimeout& objTimeout, process::MeasureSequence& seq);
  bool WaitTsLock(int32_t lngRow, clsTimeout& objTimeout, process::MeasureSequence& seq);
  bool WaitLock(int32_t lngRow, clsTimeout& objTimeout, process::MeasureSequence& seq,
                const std::function<bool()>& reached, const char* strMarker);
  // The level, offset and bitrate groups (types 19, 20, 21, 26).
  void MeasureRfLevelCell(int32_t lngRow, process::MeasureSequence& seq);
  void MeasurePilotOffsetCell(int32_t lngRow, process::MeasureSequence& seq);
  // A standard value cell of `intType` behind the lock gate `lngLockBit`.
  void MeasureValueCell(int32_t lngRow, int16_t intType, int32_t lngLockBit, process::MeasureSequence& seq,
                        const std::function<double()>& getter);
  // The pilot frequency in MHz that Measure last tuned the receiver to; a channel at
  // another frequency is tuned afresh. -1 after the receiver's reset.
  double mdblLastFrequency = 0;
};

}  // namespace vel::process::cx
