// The measurement of one DVB-T channel: tuning, the settling and lock waits with the
// stream of the row's priority, then the parameter groups in their fixed order.
#include <cmath>
#include <string>

#include "common/modFormat.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"
#include "process/Bx/clsSetup.h"

namespace vel::process::bx {

using namespace driver::bx;

namespace {

constexpr int32_t kCarrier = 0x4, kStream = 0x8;

}  // namespace

double clsSetup::Synchronise(int32_t lIndex, double dblFrequency, clsTimeout& objSettling, process::MeasureGroups& g,
                             process::MeasureSequence& seq) {
  double dblBerTime = 0;
  seq.Synchronise([&] {
    if (!mobjParent) RaiseRuntime(91);
    // The datum is the stream the row asks for: 0 low, 1 high priority.
    mobjParent->Notify(dblFrequency * 1000000, Variant(static_cast<int32_t>(Priority(lIndex))));
    // A SAW filter that a stopped call left switched goes back first; the channel is then tuned anew.
    RestorePendingSaw(g);
    seq.StopCheck();
    seq.StartProgress();
    // Not tuned to this row: also after the receiver's reset, which leaves -1. The
    // frequency counts as tuned only once the receiver took it.
    const bool blnNewFrequency = dblFrequency != mdblLastFrequency;
    if (blnNewFrequency) {
      Kor().setRF(dblFrequency * 1000000);
      mdblLastFrequency = dblFrequency;
    }
    seq.StopPoint();
    if (Kor().MeasureMode() != korNORM) Kor().setMeasureMode(korNORM);
    seq.StopPoint();
    if (blnNewFrequency) Kor().MeasureResetBer();
    seq.StopPoint();

    seq.Status = 0;
    objSettling.Start(static_cast<float>(MaxSettlingTime()));
    // The alarm register's own 3 s count against the settling time.
    if (Parameter(MP_MEASURE, MP_SY) || Parameter(MP_MEASURE, MP_DE)) Kor().AlarmRegisterClear();
    seq.StopPoint();

    KorStatusAlphas udtAlpha = kor1NH;
    WaitLocks(lIndex, objSettling, seq,
              {[&] { udtAlpha = Kor().MeasureAlphaTps(); },
               [&] {
                 // A hierarchical signal: the receiver puts out the stream of the row's priority.
                 if (seq.Status != 15 || udtAlpha == kor1NH || udtAlpha == korAlphaUnknown) return;
                 seq.Status -= 8;
                 Kor().setStatusMpegDataOutput(static_cast<KorStatusHierarchicalModes>(Priority(lIndex)));
                 if (WaitTsLock(lIndex, objSettling, seq) && (seq.Status & process::MeasureSequence::kBusted) == 0)
                   seq.Status += 8;
               }});
    mudtAlpha = udtAlpha;

    // 10^7 bits at the stream's rate with the Reed-Solomon overhead 204/188.
    if ((seq.Status & kStream) != 0 && blnNewFrequency) {
      const double dblRate = Kor().MeasureTsBitrate();
      if (DriverPrefix() != "---") dblBerTime = 10000000 / (dblRate * 1000000 * 204 / 188);
    }
    objSettling.Clear();
  });
  return dblBerTime;
}

void clsSetup::MeasureLevelAndTps(int32_t lIndex, process::MeasureSequence& seq) {
  auto& kor = Kor();
  seq.StopPoint();
  MeasureRfLevelCell(lIndex, MP_RFLEV, seq, [&] { return kor.StateSignal(); }, [&] { return kor.MeasureRfLevel(); });
  for (size_t k = 0; k < 3; ++k) {
    seq.StopPoint();
    seq.Step([&] { LockStateCellFirstPass(lIndex, seq, k); });
  }
  seq.StopPoint();
  MeasureMeanOffsetCell(lIndex, MP_FREQOFF, seq, [&] { return kor.MeasureFrequencyOffset(); });
  seq.StopPoint();
  MeasureValueCell(lIndex, MP_BRO, kCarrier, seq, [&] { return kor.MeasureBitrateOffset(); });

  // The channel's FFT mode is read whenever the carrier is locked: the OFDM quality
  // group chooses its carrier windows by it.
  seq.StopPoint();
  const bool blnFft = Parameter(MP_MEASURE, MP_TPS_FFT);
  if (blnFft) seq.Step([&] { ClearResultCell(MP_TPS_FFT, lIndex); });
  seq.Step([&] { seq.Status = CheckLockStatus(seq.Status, 15); });
  if ((seq.Status & kCarrier) != 0) seq.Step([&] { mudtFftMode = kor.MeasureFftModeTps(); });
  if (blnFft) MeasureTextCell(lIndex, MP_TPS_FFT, kCarrier, seq, [&] { return kor.FormatFftMode(mudtFftMode); },
                              false);

  seq.StopPoint();
  MeasureTextCell(lIndex, MP_TPS_GI, kCarrier, seq,
                  [&] { return kor.FormatGuardInterval(kor.MeasureGuardIntervalTps()); });
  seq.StopPoint();
  MeasureTextCell(lIndex, MP_TPS_QAM, kCarrier, seq, [&] { return kor.FormatOrderOfQam(kor.MeasureOrderOfQamTps()); });
  seq.StopPoint();
  // The alpha of the synchronising phase; nothing is read.
  MeasureTextCell(lIndex, MP_TPS_ALPHA, kCarrier, seq, [&] { return kor.FormatAlpha(mudtAlpha); });
  seq.StopPoint();
  MeasureTextCell(lIndex, MP_TPS_CR, kCarrier, seq, [&] { return kor.FormatCodeRate(kor.MeasureCodeRate()); });
  seq.StopPoint();
  MeasureValueCell(lIndex, MP_TSBR, kStream, seq, [&] { return kor.MeasureTsBitrate(); });
}

bool clsSetup::Measure(int32_t lIndex, bool /*blnRunMode: the same for snapshots and runs*/) {
  ChannelBegins(lIndex);
  process::MeasureSequence seq(mobjParent.get(), 60);
  const auto parent = [&]() -> ICallBack& {
    if (!mobjParent) RaiseRuntime(91);
    return *mobjParent;
  };
  double dblFrequency = 0;  // MHz
  std::string strFrequency;
  clsTimeout objSettling;
  const auto host = MakeGroupHost();
  process::MeasureGroups groups(*host, seq, lIndex, objSettling);
  mudtFftMode = kor2k;
  mudtAlpha = kor1NH;

  seq.Step([&] { mobjResults.SetMeasured(lIndex, false); });
  // A row outside the list has nothing to tune to: the call fails without touching the
  // receiver or the last tuned frequency.
  bool blnRow = false;
  seq.Step([&] {
    dblFrequency = Frequency(lIndex);
    strFrequency = FormatInvariant(dblFrequency, {}, true);
    blnRow = true;
  });
  seq.Step([&] { parent().SetStatusText("Synchronising at " + strFrequency + " MHz"); });
  seq.Step([&] {
    mobjResults.SetText(rfValue, MP_STATUS, lIndex, "Synchronising");
    parent().UpdateGrid(lIndex, -1);
  });
  if (blnRow) groups.BerBitTime = Synchronise(lIndex, dblFrequency, objSettling, groups, seq);

  // The measuring phase.
  seq.Step([&] { parent().SetStatusText("Measuring at " + strFrequency + " MHz"); });
  seq.Step([&] {
    mobjResults.SetText(rfValue, MP_STATUS, lIndex, "Measuring");
    parent().UpdateGrid(lIndex, -1);
  });
  groups.MeasureStart = static_cast<int32_t>(std::lround(GetClock().Timer()));
  seq.StopCheck();
  groups.AlarmFirst(MP_SY, MP_DE, [&] { return ReadAlarmTimes(); });

  MeasureLevelAndTps(lIndex, seq);
  MeasureResponsesAndCrest(groups);
  MeasureImpulseResponse(groups, seq);
  MeasureOfdmQuality(groups, seq);
  MeasureErrorRatios(groups, seq);
  MeasureShoulders(groups, seq, dblFrequency);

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
  return Ended(seq);
}

}  // namespace vel::process::bx
