#pragma once
// The measuring side of IMeasure that every family has the same: the call-back object,
// the results table and file, the members that only store or read (Abort, Measured,
// Notes, Parent, Result, ShowNotesAfter), and the helpers of a channel measurement --
// result cells, the lock status word, the lock waits within one settling time, the
// lock-state cells and the standard value cell.
//
// The receiver is reached through LockProbes (family Ax names its lock probes otherwise)
// and DriverPrefix; the setup through MeasuredSetup. A family's clsSetup derives from it
// (ProcessPlugin does) and writes its own Measure, ResetMeasurement and configuration.
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/clsTimeout.h"
#include "interfaces/IMeasure.h"
#include "process/core/MeasureSequence.h"
#include "process/core/ResultsFile.h"
#include "process/core/ResultsTable.h"
#include "process/core/SetupModel.h"
#include "process/core/StaticSettings.h"

namespace vel::process {

class GroupHost;
class MeasureGroups;
struct ConfigurationPlan;

// The receiver's four lock states, each as "reached", and whether the reference can be
// out of lock at all (an external reference on a receiver with the option).
struct LockProbes {
  std::function<bool()> RfSignal;
  std::function<bool()> ReferenceLocked;
  std::function<bool()> CarrierLocked;
  std::function<bool()> TsLocked;
  std::function<bool()> ExternalReference;
};

// The probes of a driver with the usual names (StateSignal, ReferenceLocked,
// MeasureCarrierLoopOutOfLock, MeasureMpegTsUnSync, InstalledHardware); `referenceSource`
// is the setup's (1 external).
template <class Kor>
LockProbes StandardLockProbes(Kor& kor, std::function<int32_t()> referenceSource) {
  return LockProbes{
      [&kor] { return kor.StateSignal(); },
      [&kor] { return kor.ReferenceLocked(); },
      [&kor] { return !kor.MeasureCarrierLoopOutOfLock(); },
      [&kor] { return !kor.MeasureMpegTsUnSync(); },
      [&kor, referenceSource = std::move(referenceSource)] {
        return kor.InstalledHardware().find("EXTREF") != std::string::npos && referenceSource() == 1;
      }};
}

// The receiver's BER reply without its surrounding quotes and its "(...)" appendix; a
// reply without "(" raises 5.
std::string CleanResponse(const std::string& strText);
// Every "." becomes the user's decimal character.
std::string ToLocaleDecimal(const std::string& strText);

// The types of a family's table that the measuring side writes.
struct MeasureTypes {
  int16_t FirstFixed = 0;  // the first type with result cells
  int16_t Last = 0;        // the last one
  int16_t Status = 0;      // the status cell (the lock waits' markers)
  // The lock-state cells of the reference, carrier and transport-stream locks.
  std::array<int16_t, 3> LockStates{};
  // The symbol rate's pattern in the third fixed column.
  const char* SymbolRatePattern = "#0.0000000";
  // The static types whose results-file lines are the shared settings' (the others are
  // the family's, OwnStaticValue), and the form of the equaliser's line.
  std::vector<StaticTypeRow> StaticRows{};
  EqualizerLine Equalizer = EqualizerLine::Words;
  // A lock wait that runs out shows its marker ("RF Signal?") in the status cell; family
  // Ax's waits show nothing.
  bool LockWaitMarkers = true;
};

class MeasuringSide : public IMeasure {
 public:
  explicit MeasuringSide(const MeasureTypes& types)
      : mTypes(types), mobjResults{types.FirstFixed, types.Last} {}

  // A measurement is stopped through the shared run state, never through Abort.
  bool Abort() override { return false; }
  void setAbort(bool) override {}
  bool Measured(int32_t lngIndex) override { return mobjResults.Measured(lngIndex); }
  void setParent(std::shared_ptr<ICallBack> value) override { mobjParent = std::move(value); }
  std::string Result(ResultFields udtField, int16_t intType, int32_t lngIndex) override {
    return mobjResults.Text(udtField, intType, lngIndex);
  }
  // Builds the results table for the channel list (lngItem 0) or row lngItem anew: the
  // fixed columns (user field, frequency, third column) from the channel list, the
  // status "Un-measured".
  void ResetMeasurement(int32_t lngItem = 0) override;

 protected:
  // IMeasure.Save: the results file of the family's columns, with the family's
  // static-settings lines; its message boxes are titled "Velproc" + the family tag.
  bool IMeasure_Save(const std::string& sMeasurementFile, ResultSaveModes udtMode, bool blnFreqAxisIsX,
                     int32_t lngLastFreq) override;
  // The static-settings lines of the results file, for the separator and the orientation
  // of this call: StaticResultsLines over the family's StaticRows and OwnStaticValue.
  virtual std::vector<std::string> ResultsStaticLines(const std::string& sep, bool blnFreqAxisIsX);
  // The value field of a static type that is the family's own ("" for no line).
  virtual std::string OwnStaticValue(int16_t /*type*/) { return ""; }

  // The run's notes and switch are the setup model's (a run backup keeps them).
  std::string IMeasure_Notes() override { return MeasuredSetup().RunNotes(); }
  void IMeasure_setNotes(const std::string& value) override { MeasuredSetup().SetRunNotes(value); }
  bool IMeasure_ShowNotesAfter() override { return MeasuredSetup().RunShowNotesAfter(); }
  void IMeasure_setShowNotesAfter(bool value) override { MeasuredSetup().SetRunShowNotesAfter(value); }

  // ---- what the family gives ----
  virtual SetupModel& MeasuredSetup() = 0;
  virtual LockProbes Probes() = 0;
  // The driver's Prefix after its last getter ("---" when nothing was read).
  virtual std::string DriverPrefix() = 0;
  // The driver's ValueCame: false when its last answer gave no value (none read, or the
  // receiver's word for no value alone, which a number get reads as 0 and is no reading).
  virtual bool ValueCame() = 0;

  // The object as the measurement groups see it, and the SAW bandwidth that a stopped
  // measurement kept back put back (ProcessPlugin gives both over its driver).
  virtual std::unique_ptr<GroupHost> MakeGroupHost() = 0;
  virtual void RestorePendingSaw(MeasureGroups& g) = 0;

  // The third fixed column's text of a row: the symbol rate by the pattern.
  virtual std::string ThirdFixedText(int32_t lngRow);

  // ---- result cells ----
  void UpdateGridCell(int32_t lngRow, int16_t intType);
  // Tells the grid first (it keeps showing the old texts until the cell is filled), then
  // empties the cell's three texts.
  void ClearResultCell(int16_t intType, int32_t lngRow);
  // The standard value cell, after the driver getter has answered dblValue with the
  // qualifier strPrefix (the driver's Prefix): "---" alone when no value was read, else
  // the qualifier and the number in the user's general format, the qualifier alone when
  // the receiver sent its word for no value ("NORF", "OVER") with no number; then the
  // grid is told.
  void SetValueCell(int32_t lngRow, int16_t intType, const std::string& strPrefix, double dblValue);
  // The same cell's texts without the grid.
  void FillValueCell(int32_t lngRow, int16_t intType, const std::string& strPrefix, double dblValue);
  // A standard value cell of `intType` behind the lock gate `lngLockBit`, as one group
  // of the call: cleared, the locks rechecked, then read or marked "---".
  void MeasureValueCell(int32_t lngRow, int16_t intType, int32_t lngLockBit, MeasureSequence& seq,
                        const std::function<double()>& getter);
  // A text cell behind the lock gate `lngLockBit`: cleared, the locks rechecked, then the
  // driver's prefix and the text, or "---" alone (no lock, or the driver's prefix says so).
  // A step that cleared the cell itself passes blnClear False.
  void MeasureTextCell(int32_t lngRow, int16_t intType, int32_t lngLockBit, MeasureSequence& seq,
                       const std::function<std::string()>& getter, bool blnClear = true);
  // The text cell's filling after the gate passed and the text was read.
  void SetTextCell(int32_t lngRow, int16_t intType, const std::string& strPrefix, const std::string& strText);
  // The RF level cell: after a lock recheck a signal that the waits missed is asked for
  // again; the level then read fills the cell as every value cell (FillValueCell), its
  // qualifier included. Without a signal no level is read and the prefix shows the
  // driver's word for the signal ("---" when it has none).
  void MeasureRfLevelCell(int32_t lngRow, int16_t intType, MeasureSequence& seq,
                          const std::function<bool()>& stateSignal, const std::function<double()>& rfLevel);
  // The mean of ten readings a second apart behind the carrier lock; a reading without a
  // value ends the series and leaves its prefix alone ("---", or the receiver's word).
  void MeasureMeanOffsetCell(int32_t lngRow, int16_t intType, MeasureSequence& seq,
                             const std::function<double()>& read);

  // ---- the results of the calls the main program judges ----
  // IMeasure.SetConfiguration and GetConfiguration: the plan run (RunConfiguration), and what
  // made a False kept.
  bool Configure(const ConfigurationPlan& plan);
  // IMeasure.Measure: the call's result, and what made a False kept.
  bool Ended(const MeasureSequence& seq);
  // Keeps what made the call's False (empty for none), for IFailureCause (ProcessPlugin).
  virtual void KeepFailure(std::exception_ptr /*failure*/) {}

  // ---- the frame of a channel's measurement ----
  // A pass over the list begins with a snapshot or a run (the link opening, before the
  // hardware check and the configuration, which belong to it), and in a run with a row at
  // or before the last one begun on it. On a new pass the driver asks every query in full
  // again, one whose reply it could not read at any try on the pass before too
  // (ForgetUnreadReplies); within a pass such a query costs its tries once.
  void PassBegins();
  // The first step of every channel's measurement: a row at or before the last one begun
  // on this pass begins the next pass.
  void ChannelBegins(int32_t lngRow);
  virtual void ForgetUnreadReplies() = 0;
  // The row's measured flag cleared, its frequency read (MHz, and as the status bar
  // shows it), "Synchronising at ... MHz" and the status cell "Synchronising". False for
  // a row outside the list: nothing is to be tuned, and the call has failed.
  bool BeginChannel(int32_t lngRow, MeasureSequence& seq, double& dblFrequency, std::string& strFrequency);
  // "Measuring at ... MHz" and the status cell "Measuring".
  void BeginMeasuring(int32_t lngRow, MeasureSequence& seq, const std::string& strFrequency);
  // The closing cells, whatever was selected: the time stamp (the type after the status),
  // the status "Done" or the failure's text, the measured flag.
  void EndChannel(int32_t lngRow, MeasureSequence& seq);

  // ---- the lock status word ----
  // Rechecks the states of the lock status word that are set in both it and lngMask;
  // a lost state is cleared and its "lost" bit (16 times higher) set. Driver errors pass.
  int32_t CheckLockStatus(int32_t lngStatus, int32_t lngMask);
  // One lock-state cell (index 0 to 2: reference, carrier, transport stream) of either
  // pass: "OK" or "UNSYNC" by the word (first pass), then "INTERMITTENT" for a state lost
  // while measuring, unless the call was stopped or failed.
  void LockStateCellFirstPass(int32_t lngRow, int32_t lngStatus, size_t k);
  // The first pass of a call: after a failure cut it, a state the receiver had reported
  // locked reads "OK", one it had reported out of lock "UNSYNC", and one the failure kept
  // from being waited for "---".
  void LockStateCellFirstPass(int32_t lngRow, const MeasureSequence& seq, size_t k);
  void LockStateCellSecondPass(int32_t lngRow, int32_t lngStatus, size_t k);
  void LockStateCellsFirstPass(int32_t lngRow, int32_t lngStatus);
  void LockStateCellsSecondPass(int32_t lngRow, int32_t lngStatus);

  // ---- the lock waits, all four within the one settling time ----
  // True when the state was reached or a stop was requested, False (with the wait's
  // marker in the status cell) when the time ran out first; the receiver is asked once
  // at least, also when the time had run out before the wait. Driver errors pass.
  bool WaitRfSignal(int32_t lngRow, clsTimeout& objTimeout, MeasureSequence& seq);
  bool WaitReferenceLock(int32_t lngRow, clsTimeout& objTimeout, MeasureSequence& seq);
  bool WaitCarrierLock(int32_t lngRow, clsTimeout& objTimeout, MeasureSequence& seq);
  bool WaitTsLock(int32_t lngRow, clsTimeout& objTimeout, MeasureSequence& seq);
  bool WaitLock(int32_t lngRow, clsTimeout& objTimeout, MeasureSequence& seq, const std::function<bool()>& reached,
                const char* strMarker);
  // The four waits in order, each reached state adding its bit to seq.Status (1, 2, 4,
  // 8); the carrier waits only for signal and reference, the stream only for all three.
  // A stop point follows each wait. Runs inside the synchronising phase.
  // A receiver that puts out one of two hierarchical streams gives the hooks: the first
  // runs before the stream wait (with carrier, signal and reference), the second after
  // its stop point, followed by one more stop point.
  struct StreamHooks {
    std::function<void()> BeforeTsWait;
    std::function<void()> AfterTsWait;
  };
  void WaitLocks(int32_t lngRow, clsTimeout& objTimeout, MeasureSequence& seq, const StreamHooks& hooks = {});

  MeasureTypes mTypes;
  // The frequency in MHz that Measure last tuned the receiver to; a channel at another
  // frequency is tuned afresh. -1 after the receiver's reset or a measurement that left
  // the receiver tuned or filtered otherwise.
  double mdblLastFrequency = 0;
  // A SAW bandwidth that a stopped measurement's shoulders could not put back (-1:
  // none); the next channel puts it back before it tunes, a configuration drops it.
  int32_t mintPendingSaw = -1;
  // The main window's call-back (IMeasure.Parent).
  std::shared_ptr<ICallBack> mobjParent;
  // The results of the channel list (built by ResetMeasurement).
  ResultsTable mobjResults;
  // The results file held open between IMeasure.Save calls; closed with the object.
  ResultsFile mobjResultsFile;
 private:
  // A first-pass lock-state cell with its word.
  void LockStateCellWord(int32_t lngRow, size_t k, const char* word);
  // The row whose measurement began last on this pass (0: none yet).
  int32_t mlngLastBegun = 0;
};

}  // namespace vel::process
