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

bool clsSetup::Measure(int32_t lIndex, bool /*blnRunMode: the same for snapshots and runs*/) {
  ChannelBegins(lIndex);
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

  // A row outside the list has nothing to tune to: the call fails without touching the
  // receiver or the last tuned frequency.
  const bool blnRow = BeginChannel(lIndex, seq, dblFrequency, strFrequency);
  if (blnRow) dblSymbolRate = SymbolRate(lIndex);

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
  BeginMeasuring(lIndex, seq, strFrequency);
  groups.MeasureStart = static_cast<int32_t>(std::lround(GetClock().Timer()));
  if (blnRow) mdblLastFrequency = dblFrequency;
  seq.StopCheck();
  MeasureAlarmFirst(groups);

  seq.StopPoint();
  MeasureRfLevelCell(lIndex, MP_RFLEV, seq, [&] { return Kor().StateSignal(); },
                     [&] { return Kor().MeasureRfLevel(); });
  for (size_t k = 0; k < 3; ++k) {
    seq.StopPoint();
    seq.Step([&] { LockStateCellFirstPass(lIndex, seq, k); });
  }
  seq.StopPoint();
  MeasureMeanOffsetCell(lIndex, MP_FREQOFF, seq, [&] { return Kor().MeasurePilotFreqOffset(); });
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

  EndChannel(lIndex, seq);
  return Ended(seq);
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
