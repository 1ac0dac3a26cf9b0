/*
 * Fills the result cells of a channel and tracks the receiver's locks while it is measured.
 * WaitLocks builds the lock bits in seq.Status, the cell methods recheck them through
 * CheckLockStatus before they read the driver, and the lock-state cells turn the same word into
 * text. BeginChannel, BeginMeasuring and EndChannel write the status cell around this work. Most
 * driver reads and table writes run inside seq.Step, so an error marks the word, and cells gated
 * on a lock bit then show "---" without a read.
 */
#include "process/core/MeasuringSide.h"

#include "common/modFormat.h"
#include "common/modLocaleInfo.h"
#include "platform/error/VelError.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"
#include "process/core/ReceiverConfiguration.h"

namespace vel::process {

namespace {
// The lock bits of the reference, carrier and transport-stream states.
constexpr int32_t kLockBits[] = {0x2, 0x4, 0x8};
}  // namespace

bool MeasuringSide::Configure(const ConfigurationPlan& plan) {
  std::exception_ptr failure;
  const bool result = RunConfiguration(mobjParent.get(), plan, &failure);
  // A success passes nullptr, so that the cause of an earlier False does not outlive it.
  KeepFailure(result ? nullptr : failure);
  return result;
}

bool MeasuringSide::Ended(const MeasureSequence& seq) {
  // A stop alone leaves seq.Result True and therefore keeps no failure.
  KeepFailure(seq.Result ? nullptr : seq.Failure);
  return seq.Result;
}

std::string ToLocaleDecimal(const std::string& strText) {
  return rt::Replace(strText, ".", GetLocaleString(LOCALE_SDECIMAL));
}

// Strips one quote at each end, cuts at the first "(" and trims: a reply "1.0E-6 (x)" in quotes
// gives 1.0E-6. Emptiness is tested again before the closing quote, because a reply of a single
// quote is already empty by then; it ends in the error for the missing "(".
std::string CleanResponse(const std::string& strText) {
  std::string s = strText;
  if (!s.empty() && s.front() == '"') s.erase(0, 1);
  if (!s.empty() && s.back() == '"') s.pop_back();
  const size_t open = s.find('(');
  if (open == std::string::npos) RaiseRuntime(rt::InvalidProcedureCall);
  return rt::Trim(s.substr(0, open));
}

bool MeasuringSide::IMeasure_Save(const std::string& sMeasurementFile, ResultSaveModes udtMode, bool blnFreqAxisIsX,
                                  int32_t lngLastFreq) {
  SetupModel& setup = MeasuredSetup();
  return SaveResults(
      mobjResultsFile, sMeasurementFile, udtMode, blnFreqAxisIsX, lngLastFreq, SetupResultsLayout(setup, mobjResults),
      [&](const std::string& sep) { return ResultsStaticLines(sep, blnFreqAxisIsX); }, setup.RunNotes(),
      "Velproc" + setup.Traits().FamilyTag);
}

std::vector<std::string> MeasuringSide::ResultsStaticLines(const std::string& sep, bool blnFreqAxisIsX) {
  // The cast is to a reference, so a setup model that is not a SharedSettingsModel throws
  // std::bad_cast here.
  const auto& setup = dynamic_cast<const SharedSettingsModel&>(MeasuredSetup());
  return StaticResultsLines(setup, sep, blnFreqAxisIsX, mTypes.StaticRows,
                            [this](int16_t type) { return OwnStaticValue(type); }, mTypes.Equalizer);
}

void MeasuringSide::ResetMeasurement(int32_t lngItem) {
  SetupModel& setup = MeasuredSetup();
  // The function fills one row: three consecutive types from FirstFixed on, then the status cell.
  // A family's table must therefore keep the user field, the frequency and the third column next
  // to each other in that order.
  mobjResults.Reset(setup.ListSize(), lngItem, [&](int32_t i) {
    const int16_t first = mTypes.FirstFixed;
    mobjResults.SetText(rfValue, first, i, setup.UserField(i));
    mobjResults.SetText(rfValue, first + 1, i, FormatInvariant(setup.Frequency(i), "###.0000000", true));
    mobjResults.SetText(rfValue, first + 2, i, ThirdFixedText(i));
    mobjResults.SetText(rfValue, mTypes.Status, i, "Un-measured");
  });
}

std::string MeasuringSide::ThirdFixedText(int32_t lngRow) {
  return FormatInvariant(MeasuredSetup().Row(lngRow).SymbolRate, mTypes.SymbolRatePattern, true);
}

void MeasuringSide::UpdateGridCell(int32_t lngRow, int16_t intType) {
  if (mobjParent) mobjParent->UpdateGrid(lngRow, intType);
}

void MeasuringSide::ClearResultCell(int16_t intType, int32_t lngRow) {
  UpdateGridCell(lngRow, intType);
  mobjResults.SetText(rfPrefix, intType, lngRow, "");
  mobjResults.SetText(rfValue, intType, lngRow, "");
  mobjResults.SetText(rfPostfix, intType, lngRow, "");
}

// Leaves the value text untouched when the prefix is "---" or no value came, so the cell has to be
// cleared beforehand or an old number would remain beside the new prefix.
void MeasuringSide::FillValueCell(int32_t lngRow, int16_t intType, const std::string& strPrefix, double dblValue) {
  if (strPrefix == "---") {
    mobjResults.SetText(rfPrefix, intType, lngRow, "---");
  } else {
    mobjResults.SetText(rfPrefix, intType, lngRow, strPrefix);
    if (ValueCame()) mobjResults.SetText(rfValue, intType, lngRow, FormatInvariant(dblValue, {}, true));
  }
}

void MeasuringSide::SetValueCell(int32_t lngRow, int16_t intType, const std::string& strPrefix, double dblValue) {
  FillValueCell(lngRow, intType, strPrefix, dblValue);
  UpdateGridCell(lngRow, intType);
}

void MeasuringSide::MeasureValueCell(int32_t lngRow, int16_t intType, int32_t lngLockBit, MeasureSequence& seq,
                                     const std::function<double()>& getter) {
  // A type not selected for measuring returns before any step, so its cell keeps its texts and the
  // receiver is not asked.
  if (!MeasuredSetup().Parameter(MP_MEASURE, intType)) return;
  seq.Step([&] { ClearResultCell(intType, lngRow); });
  // The mask 15 covers all four lock bits, so a loss of any state is noted here, not just of the
  // one this cell depends on.
  seq.Step([&] { seq.Status = CheckLockStatus(seq.Status, 15); });
  // An error earlier in the call has cleared the lock bits, so this gate also closes after a
  // failure or a stop, and the getter is not called.
  if ((seq.Status & lngLockBit) == 0) {
    seq.Step([&] {
      mobjResults.SetText(rfPrefix, intType, lngRow, "---");
      UpdateGridCell(lngRow, intType);
    });
    return;
  }
  // Starts at 0 because a getter that throws is absorbed by Step and the next step still runs.
  double dblValue = 0;
  seq.Step([&] { dblValue = getter(); });
  // A failed read left the driver's prefix at "---".
  seq.Step([&] { SetValueCell(lngRow, intType, DriverPrefix(), dblValue); });
}

void MeasuringSide::SetTextCell(int32_t lngRow, int16_t intType, const std::string& strPrefix,
                                const std::string& strText) {
  mobjResults.SetText(rfPrefix, intType, lngRow, strPrefix);
  if (strPrefix != "---") mobjResults.SetText(rfValue, intType, lngRow, strText);
}

void MeasuringSide::MeasureTextCell(int32_t lngRow, int16_t intType, int32_t lngLockBit, MeasureSequence& seq,
                                    const std::function<std::string()>& getter, bool blnClear) {
  if (!MeasuredSetup().Parameter(MP_MEASURE, intType)) return;
  if (blnClear) seq.Step([&] { ClearResultCell(intType, lngRow); });
  seq.Step([&] { seq.Status = CheckLockStatus(seq.Status, 15); });
  if ((seq.Status & lngLockBit) == 0) {
    seq.Step([&] { mobjResults.SetText(rfPrefix, intType, lngRow, "---"); });
  } else {
    std::string strText;
    seq.Step([&] { strText = getter(); });
    seq.Step([&] { SetTextCell(lngRow, intType, DriverPrefix(), strText); });
  }
  // Stands outside both branches so that the grid shows the new texts whether the gate opened or
  // not.
  seq.Step([&] { UpdateGridCell(lngRow, intType); });
}

void MeasuringSide::MeasureRfLevelCell(int32_t lngRow, int16_t intType, MeasureSequence& seq,
                                       const std::function<bool()>& stateSignal,
                                       const std::function<double()>& rfLevel) {
  if (!MeasuredSetup().Parameter(MP_MEASURE, intType)) return;
  seq.Step([&] { ClearResultCell(intType, lngRow); });
  seq.Step([&] { seq.Status = CheckLockStatus(seq.Status, 15); });
  // Tests kBusted and not the signal bit: a missing signal is asked for again below, and only a
  // failed or stopped call gives up at once.
  if ((seq.Status & MeasureSequence::kBusted) != 0) {
    seq.Step([&] { mobjResults.SetText(rfPrefix, intType, lngRow, "---"); });
  } else {
    bool blnSignal = (seq.Status & 0x1) != 0;
    // A signal that the lock waits missed may have come since.
    if (!blnSignal) seq.Step([&] { blnSignal = stateSignal(); });
    // The answer stays in blnSignal. The status word does not gain bit 0x1 from a late signal.
    double dblLevel = 0;
    bool blnRead = false;
    if (blnSignal) seq.Step([&] {
        dblLevel = rfLevel();
        // Set only after rfLevel has returned, so a read that throws leaves it False and the cell
        // gets "---" and no level of 0.
        blnRead = true;
      });
    seq.Step([&] {
      const std::string p = DriverPrefix();
      if (!blnSignal) {
        // No signal and no level: the receiver's word for the signal ("NORF") alone.
        mobjResults.SetText(rfPrefix, intType, lngRow, p.empty() ? "---" : p);
      } else {
        // A level read that failed may have failed before the driver preset its prefix.
        FillValueCell(lngRow, intType, blnRead ? p : "---", dblLevel);
      }
    });
  }
  seq.Step([&] { UpdateGridCell(lngRow, intType); });
}

void MeasuringSide::MeasureMeanOffsetCell(int32_t lngRow, int16_t intType, MeasureSequence& seq,
                                          const std::function<double()>& read) {
  if (!MeasuredSetup().Parameter(MP_MEASURE, intType)) return;
  seq.Step([&] { ClearResultCell(intType, lngRow); });
  seq.Step([&] { seq.Status = CheckLockStatus(seq.Status, 15); });
  if ((seq.Status & 0x4) == 0) {
    seq.Step([&] { mobjResults.SetText(rfPrefix, intType, lngRow, "---"); });
  } else {
    double dblSum = 0;
    int16_t intCount = 0;
    // Stays "---" if the step that fetches the driver's prefix fails before any prefix was taken.
    std::string strPrefix = "---";
    for (int pass = 0; pass < 10; ++pass) {
      seq.Step([&] { seq.Run().Wait(1); });
      double dblValue = 0;
      seq.Step([&] { dblValue = read(); });
      bool blnValue = false;
      seq.Step([&] {
        strPrefix = DriverPrefix();
        blnValue = ValueCame();
      });
      // A series cut short gives no mean: if the fourth reading has no value, intCount is 3, the
      // value text stays empty and only that reading's prefix is shown.
      if (!blnValue) break;
      dblSum += dblValue;
      ++intCount;
    }
    seq.Step([&] {
      mobjResults.SetText(rfPrefix, intType, lngRow, strPrefix);
      if (intCount == 10) mobjResults.SetText(rfValue, intType, lngRow, FormatInvariant(dblSum / 10, {}, true));
    });
  }
  seq.Step([&] { UpdateGridCell(lngRow, intType); });
}

namespace {
// Raises error 91 when there is no parent, where UpdateGridCell silently does nothing. Inside a
// Step this makes the call end as "Control Error".
ICallBack& ParentOf(const std::shared_ptr<ICallBack>& parent) {
  if (!parent) RaiseRuntime(91);
  return *parent;
}
}  // namespace

void MeasuringSide::PassBegins() {
  ForgetUnreadReplies();
  // With 0 the next channel counts as the first of the pass, so ChannelBegins does not make the
  // driver forget a second time.
  mlngLastBegun = 0;
}

void MeasuringSide::ChannelBegins(int32_t lngRow) {
  // Rows 1, 2, 3 followed by 1 start a new pass at the second 1; measuring row 3 twice in a row
  // does so too.
  if (mlngLastBegun != 0 && lngRow <= mlngLastBegun) ForgetUnreadReplies();
  mlngLastBegun = lngRow;
}

bool MeasuringSide::BeginChannel(int32_t lngRow, MeasureSequence& seq, double& dblFrequency,
                                 std::string& strFrequency) {
  seq.Step([&] { mobjResults.SetMeasured(lngRow, false); });
  bool blnRow = false;
  seq.Step([&] {
    dblFrequency = MeasuredSetup().Frequency(lngRow);
    strFrequency = FormatInvariant(dblFrequency, {}, true);
    // Reached only when the frequency was read and formatted. If either throws and Step absorbs
    // it, the method returns False, and the caller must not use dblFrequency.
    blnRow = true;
  });
  seq.Step([&] { ParentOf(mobjParent).SetStatusText("Synchronising at " + strFrequency + " MHz"); });
  seq.Step([&] {
    mobjResults.SetText(rfValue, mTypes.Status, lngRow, "Synchronising");
    ParentOf(mobjParent).UpdateGrid(lngRow, -1);
  });
  return blnRow;
}

void MeasuringSide::BeginMeasuring(int32_t lngRow, MeasureSequence& seq, const std::string& strFrequency) {
  seq.Step([&] { ParentOf(mobjParent).SetStatusText("Measuring at " + strFrequency + " MHz"); });
  seq.Step([&] {
    mobjResults.SetText(rfValue, mTypes.Status, lngRow, "Measuring");
    ParentOf(mobjParent).UpdateGrid(lngRow, -1);
  });
}

void MeasuringSide::EndChannel(int32_t lngRow, MeasureSequence& seq) {
  const auto timeStamp = static_cast<int16_t>(mTypes.Status + 1);
  // The time stamp comes before the closing status, so an error while writing it still shows in
  // the text from ClosingStatus. Separate steps let the measured flag be set even if both cells
  // fail.
  seq.Step([&] {
    mobjResults.SetText(rfValue, timeStamp, lngRow, rt::FormatDateTime(GetClock().Now(), "c"));
    ParentOf(mobjParent).UpdateGrid(lngRow, timeStamp);
  });
  seq.Step([&] {
    mobjResults.SetText(rfValue, mTypes.Status, lngRow, seq.ClosingStatus());
    ParentOf(mobjParent).UpdateGrid(lngRow, mTypes.Status);
  });
  seq.Step([&] { mobjResults.SetMeasured(lngRow, true); });
}

// Each probe is asked only while its bit is set, so a state once lost is not asked for again and
// its lost bit remains. With all four reached (0xF) and the carrier gone, the word becomes 0x4B:
// 0x4 cleared, 0x40 set.
int32_t MeasuringSide::CheckLockStatus(int32_t lngStatus, int32_t lngMask) {
  const LockProbes probes = Probes();
  if ((lngStatus & lngMask & 0x1) != 0 && !probes.RfSignal()) lngStatus = (lngStatus & ~0x1) | 0x10;
  // Read on every call, whatever the bits.
  const bool external = probes.ExternalReference();
  // Without an external reference the reached bit is left as it is and the reference cannot become
  // lost.
  if (external && (lngStatus & lngMask & 0x2) != 0 && !probes.ReferenceLocked())
    lngStatus = (lngStatus & ~0x2) | 0x20;
  if ((lngStatus & lngMask & 0x4) != 0 && !probes.CarrierLocked()) lngStatus = (lngStatus & ~0x4) | 0x40;
  if ((lngStatus & lngMask & 0x8) != 0 && !probes.TsLocked()) lngStatus = (lngStatus & ~0x8) | 0x80;
  return lngStatus;
}

void MeasuringSide::LockStateCellFirstPass(int32_t lngRow, int32_t lngStatus, size_t k) {
  LockStateCellWord(lngRow, k, (lngStatus & kLockBits[k]) != 0 ? "OK" : "UNSYNC");
}

void MeasuringSide::LockStateCellFirstPass(int32_t lngRow, const MeasureSequence& seq, size_t k) {
  // Mark has cleared the lock bits after a failure, so the states are taken from LocksAtFailure.
  // If the call failed while synchronising with 0x3 reached, the reference reads "OK" and the
  // carrier "---"; the same failure after that phase gives "UNSYNC" for the carrier. A stop does
  // not set CutByFailure, so its cleared word reads "UNSYNC" throughout.
  if (!seq.CutByFailure) {
    LockStateCellFirstPass(lngRow, seq.Status, k);
  } else if ((seq.LocksAtFailure & kLockBits[k]) != 0) {
    LockStateCellWord(lngRow, k, "OK");
  } else {
    LockStateCellWord(lngRow, k, seq.FailedSynchronising ? "---" : "UNSYNC");
  }
}

void MeasuringSide::LockStateCellWord(int32_t lngRow, size_t k, const char* word) {
  const int16_t type = mTypes.LockStates[k];
  if (!MeasuredSetup().Parameter(MP_MEASURE, type)) return;
  ClearResultCell(type, lngRow);
  mobjResults.SetText(rfPrefix, type, lngRow, word);
  UpdateGridCell(lngRow, type);
}

void MeasuringSide::LockStateCellSecondPass(int32_t lngRow, int32_t lngStatus, size_t k) {
  const int16_t type = mTypes.LockStates[k];
  if (!MeasuredSetup().Parameter(MP_MEASURE, type)) return;
  // Multiplying by 16 moves a reached bit to its lost bit, for the carrier 0x4 to 0x40. In all
  // other cases the word from the first pass stays, as this pass does not clear the cell.
  if ((lngStatus & MeasureSequence::kBusted) == 0 && (lngStatus & (kLockBits[k] * 16)) != 0)
    mobjResults.SetText(rfPrefix, type, lngRow, "INTERMITTENT");
  UpdateGridCell(lngRow, type);
}

void MeasuringSide::LockStateCellsFirstPass(int32_t lngRow, int32_t lngStatus) {
  for (size_t k = 0; k < 3; ++k) LockStateCellFirstPass(lngRow, lngStatus, k);
}

void MeasuringSide::LockStateCellsSecondPass(int32_t lngRow, int32_t lngStatus) {
  for (size_t k = 0; k < 3; ++k) LockStateCellSecondPass(lngRow, lngStatus, k);
}

bool MeasuringSide::WaitLock(int32_t lngRow, clsTimeout& objTimeout, MeasureSequence& seq,
                             const std::function<bool()>& reached, const char* strMarker) {
  // No pause between readings: the driver's queries set the pace, the settling time
  // bounds the loop. The receiver is asked once at least: a state the time ran out on
  // before it was asked (an earlier reading asked again to the end of the time) is one
  // the receiver has not reported.
  do {
    const bool good = reached();
    // A stop counts as reached so that the wait ends without a marker; the stop point after the
    // wait then deals with the request.
    if (seq.Run().StopRequested() || good) return true;
  } while (objTimeout.State() != tmoExpired);
  if (mTypes.LockWaitMarkers) {
    mobjResults.SetText(rfValue, mTypes.Status, lngRow, strMarker);
    UpdateGridCell(lngRow, -1);
  }
  return false;
}

bool MeasuringSide::WaitRfSignal(int32_t lngRow, clsTimeout& objTimeout, MeasureSequence& seq) {
  // The local copy keeps the probe alive, since WaitLock takes it by reference.
  const LockProbes probes = Probes();
  return WaitLock(lngRow, objTimeout, seq, probes.RfSignal, "RF Signal?");
}

bool MeasuringSide::WaitReferenceLock(int32_t lngRow, clsTimeout& objTimeout, MeasureSequence& seq) {
  const LockProbes probes = Probes();
  // Only an external reference on a receiver with the option can be out of lock.
  if (!probes.ExternalReference()) return true;
  return WaitLock(lngRow, objTimeout, seq, probes.ReferenceLocked, "10MHz Ref?");
}

bool MeasuringSide::WaitCarrierLock(int32_t lngRow, clsTimeout& objTimeout, MeasureSequence& seq) {
  const LockProbes probes = Probes();
  return WaitLock(lngRow, objTimeout, seq, probes.CarrierLocked, "Carrier Lock?");
}

bool MeasuringSide::WaitTsLock(int32_t lngRow, clsTimeout& objTimeout, MeasureSequence& seq) {
  const LockProbes probes = Probes();
  return WaitLock(lngRow, objTimeout, seq, probes.TsLocked, "MPEG TS?");
}

// Expects seq.Status to be 0 on entry, because the bits are added and the sums compared exactly.
// The probes are not wrapped in a Step here, so an error in one leaves the method at once and
// skips the remaining waits.
void MeasuringSide::WaitLocks(int32_t lngRow, clsTimeout& objTimeout, MeasureSequence& seq,
                              const StreamHooks& hooks) {
  constexpr int32_t busted = MeasureSequence::kBusted;
  // A stop request also makes the wait return True and adds the bit; the StopPoint below raises
  // the stop error and Mark clears it again.
  if (WaitRfSignal(lngRow, objTimeout, seq) && (seq.Status & busted) == 0) seq.Status += 1;
  seq.StopPoint();
  if (WaitReferenceLock(lngRow, objTimeout, seq) && (seq.Status & busted) == 0) seq.Status += 2;
  seq.StopPoint();
  // Without a signal the status is 2 after the reference, so the carrier and stream waits are
  // skipped. The stop points still run, which keeps the progress count the same for a channel that
  // does not lock.
  if (seq.Status == 3 && WaitCarrierLock(lngRow, objTimeout, seq) && (seq.Status & busted) == 0) seq.Status += 4;
  seq.StopPoint();
  if (seq.Status == 7) {
    if (hooks.BeforeTsWait) hooks.BeforeTsWait();
    if (WaitTsLock(lngRow, objTimeout, seq) && (seq.Status & busted) == 0) seq.Status += 8;
  }
  seq.StopPoint();
  // Runs even when the stream was not waited for or did not lock, so the hook cannot assume bit 8
  // is set.
  if (hooks.AfterTsWait) {
    hooks.AfterTsWait();
    seq.StopPoint();
  }
}

}  // namespace vel::process
