#include "process/core/MeasuringSide.h"

#include "common/modFormat.h"
#include "common/modLocaleInfo.h"
#include "platform/error/VelError.h"
#include "platform/runtime/Runtime.h"

namespace vel::process {

namespace {
// The lock bits of the reference, carrier and transport-stream states.
constexpr int32_t kLockBits[] = {0x2, 0x4, 0x8};
}  // namespace

std::string ToLocaleDecimal(const std::string& strText) {
  return rt::Replace(strText, ".", GetLocaleString(LOCALE_SDECIMAL));
}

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
  const auto& setup = dynamic_cast<const SharedSettingsModel&>(MeasuredSetup());
  return StaticResultsLines(setup, sep, blnFreqAxisIsX, mTypes.StaticRows,
                            [this](int16_t type) { return OwnStaticValue(type); }, mTypes.Equalizer);
}

void MeasuringSide::ResetMeasurement(int32_t lngItem) {
  SetupModel& setup = MeasuredSetup();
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

void MeasuringSide::SetValueCell(int32_t lngRow, int16_t intType, const std::string& strPrefix, double dblValue) {
  if (strPrefix == "---") {
    mobjResults.SetText(rfPrefix, intType, lngRow, "---");
  } else {
    mobjResults.SetText(rfPrefix, intType, lngRow, strPrefix);
    mobjResults.SetText(rfValue, intType, lngRow, FormatInvariant(dblValue, {}, true));
  }
  UpdateGridCell(lngRow, intType);
}

void MeasuringSide::MeasureValueCell(int32_t lngRow, int16_t intType, int32_t lngLockBit, MeasureSequence& seq,
                                     const std::function<double()>& getter) {
  if (!MeasuredSetup().Parameter(MP_MEASURE, intType)) return;
  seq.Step([&] { ClearResultCell(intType, lngRow); });
  seq.Step([&] { seq.Status = CheckLockStatus(seq.Status, 15); });
  if ((seq.Status & lngLockBit) == 0) {
    seq.Step([&] {
      mobjResults.SetText(rfPrefix, intType, lngRow, "---");
      UpdateGridCell(lngRow, intType);
    });
    return;
  }
  double dblValue = 0;
  seq.Step([&] { dblValue = getter(); });
  // A failed read left the driver's prefix at "---".
  seq.Step([&] { SetValueCell(lngRow, intType, DriverPrefix(), dblValue); });
}

int32_t MeasuringSide::CheckLockStatus(int32_t lngStatus, int32_t lngMask) {
  const LockProbes probes = Probes();
  if ((lngStatus & lngMask & 0x1) != 0 && !probes.RfSignal()) lngStatus = (lngStatus & ~0x1) | 0x10;
  // Read on every call, whatever the bits.
  const bool external = probes.ExternalReference();
  if (external && (lngStatus & lngMask & 0x2) != 0 && !probes.ReferenceLocked())
    lngStatus = (lngStatus & ~0x2) | 0x20;
  if ((lngStatus & lngMask & 0x4) != 0 && !probes.CarrierLocked()) lngStatus = (lngStatus & ~0x4) | 0x40;
  if ((lngStatus & lngMask & 0x8) != 0 && !probes.TsLocked()) lngStatus = (lngStatus & ~0x8) | 0x80;
  return lngStatus;
}

void MeasuringSide::LockStateCellFirstPass(int32_t lngRow, int32_t lngStatus, size_t k) {
  const int16_t type = mTypes.LockStates[k];
  if (!MeasuredSetup().Parameter(MP_MEASURE, type)) return;
  ClearResultCell(type, lngRow);
  mobjResults.SetText(rfPrefix, type, lngRow, (lngStatus & kLockBits[k]) != 0 ? "OK" : "UNSYNC");
  UpdateGridCell(lngRow, type);
}

void MeasuringSide::LockStateCellSecondPass(int32_t lngRow, int32_t lngStatus, size_t k) {
  const int16_t type = mTypes.LockStates[k];
  if (!MeasuredSetup().Parameter(MP_MEASURE, type)) return;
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
  // bounds the loop.
  while (objTimeout.State() != tmoExpired) {
    const bool good = reached();
    if (seq.Run().StopRequested() || good) return true;
  }
  mobjResults.SetText(rfValue, mTypes.Status, lngRow, strMarker);
  UpdateGridCell(lngRow, -1);
  return false;
}

bool MeasuringSide::WaitRfSignal(int32_t lngRow, clsTimeout& objTimeout, MeasureSequence& seq) {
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

void MeasuringSide::WaitLocks(int32_t lngRow, clsTimeout& objTimeout, MeasureSequence& seq) {
  constexpr int32_t busted = MeasureSequence::kBusted;
  if (WaitRfSignal(lngRow, objTimeout, seq) && (seq.Status & busted) == 0) seq.Status += 1;
  seq.StopPoint();
  if (WaitReferenceLock(lngRow, objTimeout, seq) && (seq.Status & busted) == 0) seq.Status += 2;
  seq.StopPoint();
  if (seq.Status == 3 && WaitCarrierLock(lngRow, objTimeout, seq) && (seq.Status & busted) == 0) seq.Status += 4;
  seq.StopPoint();
  if (seq.Status == 7 && WaitTsLock(lngRow, objTimeout, seq) && (seq.Status & busted) == 0) seq.Status += 8;
  seq.StopPoint();
}

}  // namespace vel::process
