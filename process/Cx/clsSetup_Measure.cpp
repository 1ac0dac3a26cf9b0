// The measuring side of IMeasure: the results table with its small members and the
// results file. Measuring a channel (Measure) is not built yet: it measures nothing and
// returns False.
#include <string>
#include <vector>

#include "common/modFormat.h"
#include "common/modLocaleInfo.h"
#include "platform/runtime/Runtime.h"
#include "platform/error/VelError.h"
#include "process/Cx/clsSetup.h"

namespace vel::VelprocCx {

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

void clsSetup::LockStateCellsFirstPass(int32_t lngRow, int32_t lngStatus) {
  for (size_t k = 0; k < 3; ++k) {
    if (!Parameter(MP_MEASURE, kLockTypes[k])) continue;
    ClearResultCell(kLockTypes[k], lngRow);
    mobjResults.SetText(rfPrefix, kLockTypes[k], lngRow, (lngStatus & kLockBits[k]) != 0 ? "OK" : "UNSYNC");
    UpdateGridCell(lngRow, kLockTypes[k]);
  }
}

void clsSetup::LockStateCellsSecondPass(int32_t lngRow, int32_t lngStatus) {
  for (size_t k = 0; k < 3; ++k) {
    if (!Parameter(MP_MEASURE, kLockTypes[k])) continue;
    if ((lngStatus & 0x100) == 0 && (lngStatus & (kLockBits[k] * 16)) != 0)
      mobjResults.SetText(rfPrefix, kLockTypes[k], lngRow, "INTERMITTENT");
    UpdateGridCell(lngRow, kLockTypes[k]);
  }
}

// ---- not built yet ----
bool clsSetup::Measure(int32_t, bool) { return false; }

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

}  // namespace vel::VelprocCx
