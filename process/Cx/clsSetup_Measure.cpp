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
#include "process/Cx/CxSetupFile.h"
#include "process/Cx/clsSetup.h"

namespace vel::process::cx {

namespace {

process::MeasureTypes CxMeasureTypes() {
  using process::SharedSetting;
  return {
      .FirstFixed = MP_FIRSTFIXED,
      .Last = MP_LAST,
      .Status = MP_STATUS,
      .LockStates = {MP_REF, MP_SYNC, MP_DATA},
      .StaticRows = {
          {MP_ZIN, SharedSetting::Zin},
          {MP_HIACP, SharedSetting::HiACP},
          {MP_SAWBW, SharedSetting::SawBw},
          {MP_LEVELUNIT, SharedSetting::LevelUnit},
          {MP_REFERENCE, SharedSetting::ReferenceSource},
          {MP_EQUALIZER, SharedSetting::EqualizerState},
          {MP_BERSAMPLES, SharedSetting::BerSamples},
          {MP_AUTOSAW, SharedSetting::AutoShoulderSAW},
          {MP_MAXSETTLINGTIME, SharedSetting::MaxSettlingTime},
          {MP_XAXIS, SharedSetting::XAxis},
      }};
}

}  // namespace

clsSetup::clsSetup() : ProcessPlugin(CxMeasureTypes(), CxFileLayout) {}

// ---- the channel measurement ----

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

bool clsSetup::Measure(int32_t lIndex, bool /*blnRunMode: the same for snapshots and runs*/) {
  process::MeasureSequence seq(mobjParent.get(), 54);
  const auto parent = [&]() -> ICallBack& {
    if (!mobjParent) RaiseRuntime(91);
    return *mobjParent;
  };
  double dblFrequency = 0;  // MHz
  double dblSymbolRate = 0;  // MSymb/s
  std::string strFrequency;
  clsTimeout objSettling;
  const auto host = MakeGroupHost();
  process::MeasureGroups groups(*host, seq, lIndex, objSettling);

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
    // A SAW filter that a stopped call left switched goes back first; the channel is then tuned anew.
    RestorePendingSaw(groups);
    // The receiver is not tuned to this row: also after its reset, which leaves the last
    // frequency at -1.
    const bool blnNewFrequency = dblFrequency != mdblLastFrequency;
    // 10^7 payload bits at 3 bits per symbol and code rate 2/3.
    groups.BerBitTime =
        blnNewFrequency
            ? 10000000 / (dblSymbolRate * 1000000 * (process::Log10Checked(8) / process::Log10Checked(2)) * 2 / 3)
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
    groups.EqualiserOn = Kor().SpecFuncEqualizer() == driver::cx::korEqualizerOn;
    seq.StopPoint();

    seq.Status = 0;
    objSettling.Start(static_cast<float>(MaxSettlingTime()));
    // The alarm register's own 3 s count against the settling time.
    if (Parameter(MP_MEASURE, MP_SY) || Parameter(MP_MEASURE, MP_DE)) Kor().AlarmRegisterClear();
    seq.StopPoint();
    WaitLocks(lIndex, objSettling, seq);
    objSettling.Clear();
  });

  // The measuring phase.
  seq.Step([&] { parent().SetStatusText("Measuring at " + strFrequency + " MHz"); });
  seq.Step([&] {
    mobjResults.SetText(rfValue, MP_STATUS, lIndex, "Measuring");
    parent().UpdateGrid(lIndex, -1);
  });
  groups.MeasureStart = static_cast<int32_t>(std::lround(GetClock().Timer()));
  if (blnRow) mdblLastFrequency = dblFrequency;
  seq.StopCheck();
  MeasureAlarmFirst(groups);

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

  MeasureLaterGroups(groups, seq);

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

std::string clsSetup::OwnStaticValue(int16_t type) {
  switch (type) {
    case MP_REJFILT: return process::SwitchField(RejFilt());
    case MP_REJFILTNOTCHWID:
      switch (RejFiltNotchWidth()) {
        case 0: return "100";
        case 1: return "1000";
        case 2: return "10000";
        case 3: return "100000";
        default: return "";
      }
    case MP_REJFILTNOTCHFREQ: return FormatInvariant(RejFiltNotchFreq() / 1000000.0, {}, true);
    default: return "";  // the fixed columns
  }
}

}  // namespace vel::process::cx
