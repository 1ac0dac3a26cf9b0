// The measuring side of IMeasure: the results table with its small members, the
// measurement of one channel (tuning, the settling and lock waits, the parameter groups)
// and the results file.
#include <cmath>
#include <string>
#include <vector>

#include "common/modFormat.h"
#include "common/modLocaleInfo.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"
#include "platform/error/VelError.h"
#include "process/Cx/clsSetup.h"

namespace vel::process::cx {

namespace {

// The plug-in library's title, the caption of its message boxes.
constexpr const char* kLibraryTitle = "VelprocCx";

std::string YesNo(int32_t value) { return value == 0 ? "Off" : value == 1 ? "On" : ""; }

}  // namespace

// A measurement is stopped through the shared run state, never through Abort.
bool clsSetup::Abort() { return false; }
void clsSetup::setAbort(bool) {}

void clsSetup::setParent(std::shared_ptr<ICallBack> value) { mobjParent = std::move(value); }

std::string clsSetup::IMeasure_Notes() { return RunNotes(); }
void clsSetup::IMeasure_setNotes(const std::string& value) { SetRunNotes(value); }
bool clsSetup::IMeasure_ShowNotesAfter() { return RunShowNotesAfter(); }
void clsSetup::IMeasure_setShowNotesAfter(bool value) { SetRunShowNotesAfter(value); }

void clsSetup::ResetMeasurement(int32_t lngItem) {
  mobjResults.Reset(ListSize(), lngItem, [this](int32_t i) {
    mobjResults.SetText(rfValue, MP_USERFIELD, i, UserField(i));
    mobjResults.SetText(rfValue, MP_FREQUENCY, i, FormatInvariant(Frequency(i), "###.0000000", true));
    mobjResults.SetText(rfValue, MP_SYMBOLRATE, i, FormatInvariant(SymbolRate(i), "#0.0000000", true));
    mobjResults.SetText(rfValue, MP_STATUS, i, "Un-measured");
  });
}

std::string clsSetup::Result(ResultFields udtField, int16_t intType, int32_t lngIndex) {
  return mobjResults.Text(udtField, intType, lngIndex);
}

bool clsSetup::Measured(int32_t lngIndex) { return mobjResults.Measured(lngIndex); }

void clsSetup::UpdateGridCell(int32_t lngRow, int16_t intType) {
  if (mobjParent) mobjParent->UpdateGrid(lngRow, intType);
}

void clsSetup::ClearResultCell(int16_t intType, int32_t lngRow) {
  UpdateGridCell(lngRow, intType);
  mobjResults.SetText(rfPrefix, intType, lngRow, "");
  mobjResults.SetText(rfValue, intType, lngRow, "");
  mobjResults.SetText(rfPostfix, intType, lngRow, "");
}

int32_t clsSetup::CheckLockStatus(int32_t lngStatus, int32_t lngMask) {
  auto& kor = Kor();
  if ((lngStatus & lngMask & 0x1) != 0 && !kor.StateSignal()) lngStatus = (lngStatus & ~0x1) | 0x10;
  // Read on every call, whatever the bits.
  const bool external = kor.InstalledHardware().find("EXTREF") != std::string::npos && ReferenceSource() == 1;
  if (external && (lngStatus & lngMask & 0x2) != 0 && !kor.ReferenceLocked()) lngStatus = (lngStatus & ~0x2) | 0x20;
  if ((lngStatus & lngMask & 0x4) != 0 && kor.MeasureCarrierLoopOutOfLock()) lngStatus = (lngStatus & ~0x4) | 0x40;
  if ((lngStatus & lngMask & 0x8) != 0 && kor.MeasureMpegTsUnSync()) lngStatus = (lngStatus & ~0x8) | 0x80;
  return lngStatus;
}

std::string clsSetup::ToLocaleDecimal(const std::string& strText) {
  return rt::Replace(strText, ".", GetLocaleString(LOCALE_SDECIMAL));
}

std::string clsSetup::CleanResponse(const std::string& strText) {
  std::string s = strText;
  if (!s.empty() && s.front() == '"') s.erase(0, 1);
  if (!s.empty() && s.back() == '"') s.pop_back();
  const size_t open = s.find('(');
  if (open == std::string::npos) RaiseRuntime(rt::InvalidProcedureCall);
  return rt::Trim(s.substr(0, open));
}

void clsSetup::SetValueCell(int32_t lngRow, int16_t intType, const std::string& strPrefix, double dblValue) {
  if (strPrefix == "---") {
    mobjResults.SetText(rfPrefix, intType, lngRow, "---");
  } else {
    mobjResults.SetText(rfPrefix, intType, lngRow, strPrefix);
    mobjResults.SetText(rfValue, intType, lngRow, FormatInvariant(dblValue, {}, true));
  }
  UpdateGridCell(lngRow, intType);
}

namespace {
constexpr int16_t kLockTypes[] = {MP_REF, MP_SYNC, MP_DATA};
constexpr int32_t kLockBits[] = {0x2, 0x4, 0x8};
}  // namespace

void clsSetup::LockStateCellFirstPass(int32_t lngRow, int32_t lngStatus, size_t k) {
  if (!Parameter(MP_MEASURE, kLockTypes[k])) return;
  ClearResultCell(kLockTypes[k], lngRow);
  mobjResults.SetText(rfPrefix, kLockTypes[k], lngRow, (lngStatus & kLockBits[k]) != 0 ? "OK" : "UNSYNC");
  UpdateGridCell(lngRow, kLockTypes[k]);
}

void clsSetup::LockStateCellSecondPass(int32_t lngRow, int32_t lngStatus, size_t k) {
  if (!Parameter(MP_MEASURE, kLockTypes[k])) return;
  if ((lngStatus & 0x100) == 0 && (lngStatus & (kLockBits[k] * 16)) != 0)
    mobjResults.SetText(rfPrefix, kLockTypes[k], lngRow, "INTERMITTENT");
  UpdateGridCell(lngRow, kLockTypes[k]);
}

void clsSetup::LockStateCellsFirstPass(int32_t lngRow, int32_t lngStatus) {
  for (size_t k = 0; k < 3; ++k) LockStateCellFirstPass(lngRow, lngStatus, k);
}

void clsSetup::LockStateCellsSecondPass(int32_t lngRow, int32_t lngStatus) {
  for (size_t k = 0; k < 3; ++k) LockStateCellSecondPass(lngRow, lngStatus, k);
}

// ---- the channel measurement ----

bool clsSetup::WaitLock(int32_t lngRow, clsTimeout& objTimeout, process::MeasureSequence& seq,
                        const std::function<bool()>& reached, const char* strMarker) {
  // No pause between readings: the driver's queries set the pace, the settling time
  // bounds the loop.
  while (objTimeout.State() != tmoExpired) {
    const bool good = reached();
    if (seq.Run().StopRequested() || good) return true;
  }
  mobjResults.SetText(rfValue, MP_STATUS, lngRow, strMarker);
  UpdateGridCell(lngRow, -1);
  return false;
}

bool clsSetup::WaitRfSignal(int32_t lngRow, clsTimeout& objTimeout, process::MeasureSequence& seq) {
  return WaitLock(lngRow, objTimeout, seq, [&] { return Kor().StateSignal(); }, "RF Signal?");
}

bool clsSetup::WaitReferenceLock(int32_t lngRow, clsTimeout& objTimeout, process::MeasureSequence& seq) {
  // Only an external reference on a receiver with the option can be out of lock.
  if (Kor().InstalledHardware().find("EXTREF") == std::string::npos || ReferenceSource() != 1) return true;
  return WaitLock(lngRow, objTimeout, seq, [&] { return Kor().ReferenceLocked(); }, "10MHz Ref?");
}

bool clsSetup::WaitCarrierLock(int32_t lngRow, clsTimeout& objTimeout, process::MeasureSequence& seq) {
  return WaitLock(lngRow, objTimeout, seq, [&] { return !Kor().MeasureCarrierLoopOutOfLock(); }, "Carrier Lock?");
}

bool clsSetup::WaitTsLock(int32_t lngRow, clsTimeout& objTimeout, process::MeasureSequence& seq) {
  return WaitLock(lngRow, objTimeout, seq, [&] { return !Kor().MeasureMpegTsUnSync(); }, "MPEG TS?");
}

void clsSetup::MeasureRfLevelCell(int32_t lngRow, process::MeasureSequence& seq) {
  if (!Parameter(MP_MEASURE, MP_RFLEV)) return;
  seq.Step([&] { ClearResultCell(MP_RFLEV, lngRow); });
  seq.Step([&] { seq.Status = CheckLockStatus(seq.Status, 15); });
  if ((seq.Status & process::MeasureSequence::kBusted) != 0) {
    seq.Step([&] { mobjResults.SetText(rfPrefix, MP_RFLEV, lngRow, "---"); });
  } else {
    bool blnSignal = (seq.Status & 0x1) != 0;
    // A signal that the lock waits missed may have come since.
    if (!blnSignal) seq.Step([&] { blnSignal = Kor().StateSignal(); });
    double dblLevel = 0;
    bool blnRead = false;
    if (blnSignal) seq.Step([&] {
        dblLevel = Kor().MeasureRfLevel();
        blnRead = true;
      });
    seq.Step([&] {
      const std::string p = Kor().Prefix().ToString();
      if (!p.empty() && std::string(" --- UNDER OVER ").find(p) != std::string::npos) {
        mobjResults.SetText(rfPrefix, MP_RFLEV, lngRow, p);
      } else if (blnRead) {
        // A qualifier such as "<" is not shown with the level.
        mobjResults.SetText(rfValue, MP_RFLEV, lngRow, FormatInvariant(dblLevel, {}, true));
      } else {
        // No signal and no level: the receiver's word for the signal ("NORF") alone.
        mobjResults.SetText(rfPrefix, MP_RFLEV, lngRow, p.empty() ? "---" : p);
      }
    });
  }
  seq.Step([&] { UpdateGridCell(lngRow, MP_RFLEV); });
}

void clsSetup::MeasurePilotOffsetCell(int32_t lngRow, process::MeasureSequence& seq) {
  if (!Parameter(MP_MEASURE, MP_FREQOFF)) return;
  seq.Step([&] { ClearResultCell(MP_FREQOFF, lngRow); });
  seq.Step([&] { seq.Status = CheckLockStatus(seq.Status, 15); });
  if ((seq.Status & 0x4) == 0) {
    seq.Step([&] { mobjResults.SetText(rfPrefix, MP_FREQOFF, lngRow, "---"); });
  } else {
    // The mean of ten readings a second apart; one reading without a value spoils it.
    double dblSum = 0;
    int16_t intCount = 0;
    std::string strPrefix = "---";
    for (int pass = 0; pass < 10; ++pass) {
      seq.Step([&] { seq.Run().Wait(1); });
      double dblValue = 0;
      seq.Step([&] { dblValue = Kor().MeasurePilotFreqOffset(); });
      seq.Step([&] { strPrefix = Kor().Prefix().ToString(); });
      if (strPrefix == "---") break;
      dblSum += dblValue;
      ++intCount;
    }
    seq.Step([&] {
      mobjResults.SetText(rfPrefix, MP_FREQOFF, lngRow, strPrefix);
      if (intCount == 10) mobjResults.SetText(rfValue, MP_FREQOFF, lngRow, FormatInvariant(dblSum / 10, {}, true));
    });
  }
  seq.Step([&] { UpdateGridCell(lngRow, MP_FREQOFF); });
}

void clsSetup::MeasureValueCell(int32_t lngRow, int16_t intType, int32_t lngLockBit, process::MeasureSequence& seq,
                                const std::function<double()>& getter) {
  if (!Parameter(MP_MEASURE, intType)) return;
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
  seq.Step([&] { SetValueCell(lngRow, intType, Kor().Prefix().ToString(), dblValue); });
}

bool clsSetup::Measure(int32_t lIndex, bool /*blnRunMode: the same for snapshots and runs*/) {
  process::MeasureSequence seq(mobjParent.get(), 54);
  const auto parent = [&]() -> ICallBack& {
    if (!mobjParent) RaiseRuntime(91);
    return *mobjParent;
  };
  double dblFrequency = 0;  // MHz
  double dblSymbolRate = 0;  // MSymb/s
  std::string strFrequency;
  [[maybe_unused]] double dblBerBitTime = 0;
  [[maybe_unused]] bool blnEqualizerOn = false;
  [[maybe_unused]] int32_t lngMeasureStart = 0;
  clsTimeout objSettling;

  seq.Step([&] { mobjResults.SetMeasured(lIndex, false); });
  // A row outside the list has nothing to tune to: the call fails without touching the
  // receiver or the last tuned frequency.
  bool blnRow = false;
  seq.Step([&] {
    dblFrequency = Frequency(lIndex);
    dblSymbolRate = SymbolRate(lIndex);
    strFrequency = FormatInvariant(dblFrequency, {}, true);
    blnRow = true;
  });
  seq.Step([&] { parent().SetStatusText("Synchronising at " + strFrequency + " MHz"); });
  seq.Step([&] {
    mobjResults.SetText(rfValue, MP_STATUS, lIndex, "Synchronising");
    parent().UpdateGrid(lIndex, -1);
  });

  seq.Synchronise([&] {
    if (!blnRow) return;
    parent().Notify(dblFrequency * 1000000, Variant(dblSymbolRate * 1000000));
    // The receiver is not tuned to this row: also after its reset, which leaves the last
    // frequency at -1.
    const bool blnNewFrequency = dblFrequency != mdblLastFrequency;
    // 10^7 payload bits at 3 bits per symbol and code rate 2/3.
    dblBerBitTime = blnNewFrequency
                        ? 10000000 / (dblSymbolRate * 1000000 * (std::log10(8.0) / std::log10(2.0)) * 2 / 3)
                        : 0;
    seq.StopCheck();
    seq.StartProgress();
    if (blnNewFrequency) Kor().setRfPilotFrequency(dblFrequency * 1000000);
    seq.StopPoint();
    Kor().setStatusSymbolRate(dblSymbolRate * 1000000);
    seq.StopPoint();
    if (Kor().MeasureMode() != driver::cx::korNORM) Kor().setMeasureMode(driver::cx::korNORM);
    seq.StopPoint();
    if (blnNewFrequency) Kor().MeasureResetBer();
    seq.StopPoint();
    blnEqualizerOn = Kor().SpecFuncEqualizer() == driver::cx::korEqualizerOn;
    seq.StopPoint();

    seq.Status = 0;
    objSettling.Start(static_cast<float>(MaxSettlingTime()));
    // The alarm register's own 3 s count against the settling time.
    if (Parameter(MP_MEASURE, MP_SY) || Parameter(MP_MEASURE, MP_DE)) Kor().AlarmRegisterClear();
    seq.StopPoint();
    constexpr int32_t busted = process::MeasureSequence::kBusted;
    if (WaitRfSignal(lIndex, objSettling, seq) && (seq.Status & busted) == 0) seq.Status += 1;
    seq.StopPoint();
    if (WaitReferenceLock(lIndex, objSettling, seq) && (seq.Status & busted) == 0) seq.Status += 2;
    seq.StopPoint();
    if (seq.Status == 3 && WaitCarrierLock(lIndex, objSettling, seq) && (seq.Status & busted) == 0)
      seq.Status += 4;
    seq.StopPoint();
    if (seq.Status == 7 && WaitTsLock(lIndex, objSettling, seq) && (seq.Status & busted) == 0) seq.Status += 8;
    seq.StopPoint();
    objSettling.Clear();
  });

  // The measuring phase.
  seq.Step([&] { parent().SetStatusText("Measuring at " + strFrequency + " MHz"); });
  seq.Step([&] {
    mobjResults.SetText(rfValue, MP_STATUS, lIndex, "Measuring");
    parent().UpdateGrid(lIndex, -1);
  });
  lngMeasureStart = static_cast<int32_t>(std::lround(GetClock().Timer()));
  if (blnRow) mdblLastFrequency = dblFrequency;
  seq.StopCheck();

  seq.StopPoint();
  MeasureRfLevelCell(lIndex, seq);
  for (size_t k = 0; k < 3; ++k) {
    seq.StopPoint();
    seq.Step([&] { LockStateCellFirstPass(lIndex, seq.Status, k); });
  }
  seq.StopPoint();
  MeasurePilotOffsetCell(lIndex, seq);
  seq.StopPoint();
  MeasureValueCell(lIndex, MP_SRO, 0x4, seq, [&] { return Kor().MeasureSymbolRateOffset(); });
  seq.StopPoint();
  MeasureValueCell(lIndex, MP_TSBR, 0x8, seq, [&] { return Kor().MeasureTsBitrate(); });

  // The responses, crest factors, ghost pattern, VSB quality, pilot values, bit errors,
  // second alarm reading and shoulders keep their places on the progress bar: 32 stop points,
  // the shoulders' preparation counting 2.
  for (int i = 0; i < 22; ++i) seq.StopPoint();  // 30/31, 32, 35-37, ghost, 48-52, 53-55
  for (int i = 0; i < 5; ++i) seq.StopPoint();   // 22-25
  seq.StopPoint();                               // second alarm reading
  seq.StopPoint(2);                              // shoulders' preparation
  seq.StopPoint();                               // 33
  seq.StopPoint();                               // 34
  seq.StopPoint();                               // SAW restore

  for (size_t k = 0; k < 3; ++k) {
    seq.StopPoint();
    seq.Step([&] { LockStateCellSecondPass(lIndex, seq.Status, k); });
  }
  seq.StopPoint();

  // The closing cells, whatever was selected.
  seq.Step([&] {
    mobjResults.SetText(rfValue, MP_TIMESTAMP, lIndex, rt::FormatDateTime(GetClock().Now(), "c"));
    parent().UpdateGrid(lIndex, MP_TIMESTAMP);
  });
  seq.Step([&] {
    mobjResults.SetText(rfValue, MP_STATUS, lIndex, seq.ClosingStatus());
    parent().UpdateGrid(lIndex, MP_STATUS);
  });
  seq.Step([&] { mobjResults.SetMeasured(lIndex, true); });
  return seq.Result;
}

std::vector<std::string> clsSetup::ResultsStaticLines(const std::string& sep, bool blnFreqAxisIsX) {
  std::vector<std::string> lines;
  for (int16_t pos = 1; pos <= MP_LASTFIXED; ++pos) {
    const int16_t type = Order(pos);
    if (!Parameter(MP_SAVE, type)) continue;
    std::string value;  // the field as written; empty: no line
    switch (type) {
      case MP_ZIN:
        switch (Zin()) {
          case 2: value = process::QuoteField("Receiver"); break;
          case 4: value = process::QuoteField("Demod (50 ohm)"); break;
          case 50: value = process::QuoteField("Receiver (50 ohm)"); break;
          case 75: value = process::QuoteField("Receiver (75 ohm)"); break;
          case 128: value = process::QuoteField("IF"); break;
          default: break;
        }
        break;
      case MP_HIACP:
        if (!YesNo(HiACP()).empty()) value = process::QuoteField(YesNo(HiACP()));
        break;
      case MP_SAWBW: value = SawBw() == 0 ? process::QuoteField("Off") : std::to_string(SawBw()); break;
      case MP_REJFILT:
        if (!YesNo(RejFilt()).empty()) value = process::QuoteField(YesNo(RejFilt()));
        break;
      case MP_REJFILTNOTCHWID:
        switch (RejFiltNotchWidth()) {
          case 0: value = "100"; break;
          case 1: value = "1000"; break;
          case 2: value = "10000"; break;
          case 3: value = "100000"; break;
          default: break;
        }
        break;
      case MP_REJFILTNOTCHFREQ: value = FormatInvariant(RejFiltNotchFreq() / 1000000.0, {}, true); break;
      case MP_REFERENCE:
        if (ReferenceSource() == 0) value = process::QuoteField("Internal");
        if (ReferenceSource() == 1) value = process::QuoteField("External");
        break;
      case MP_EQUALIZER:
        switch (EqualizerState()) {
          case 0: value = process::QuoteField("Off"); break;
          case 1: value = process::QuoteField("On"); break;
          case 2: value = process::QuoteField("Freeze"); break;
          default: break;
        }
        break;
      case MP_BERSAMPLES: value = std::to_string(BerSamples()); break;
      case MP_AUTOSAW:
        if (!YesNo(AutoShoulderSAW()).empty()) value = process::QuoteField(YesNo(AutoShoulderSAW()));
        break;
      case MP_MAXSETTLINGTIME: value = std::to_string(MaxSettlingTime()); break;
      case MP_XAXIS: value = process::QuoteField(blnFreqAxisIsX ? "True" : "False"); break;
      default: break;  // the level unit (in the RF level's caption) and the fixed columns
    }
    if (!value.empty()) lines.push_back(process::QuoteField(Caption(type)) + sep + value);
  }
  return lines;
}

bool clsSetup::IMeasure_Save(const std::string& sMeasurementFile, ResultSaveModes udtMode, bool blnFreqAxisIsX,
                             int32_t lngLastFreq) {
  process::ResultsLayout layout;
  layout.FirstColumnPosition = MP_FIRSTFIXED;
  layout.LastFixedType = MP_LASTFIXED;
  layout.LastType = MP_LAST;
  layout.Count = Count();
  layout.Order = [this](int16_t pos) { return Order(pos); };
  layout.Saved = [this](int16_t type) { return Parameter(MP_SAVE, type); };
  layout.Caption = [this](int16_t type) { return Caption(type); };
  layout.Cell = [this](ResultFields f, int16_t type, int32_t row) { return mobjResults.Text(f, type, row); };
  return process::SaveResults(
      mobjResultsFile, sMeasurementFile, udtMode, blnFreqAxisIsX, lngLastFreq, layout,
      [&](const std::string& sep) { return ResultsStaticLines(sep, blnFreqAxisIsX); }, RunNotes(), kLibraryTitle);
}

}  // namespace vel::process::cx
