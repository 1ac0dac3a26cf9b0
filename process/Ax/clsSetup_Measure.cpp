// The measurement of one QAM / DVB-C channel: tuning, the settling time within which the
// signal, the reference, the symbol clock with the carrier and the frame lock are waited
// for, then the parameter groups in their fixed order. 8 steps of the progress bar while
// synchronising, 22 while measuring.
#include <cmath>
#include <string>

#include "common/modFormat.h"
#include "platform/error/VelError.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"
#include "process/Ax/clsSetup.h"
#include "process/core/MeasureGroups.h"

namespace vel::process::ax {

using namespace driver::ax;

namespace {

constexpr int32_t kCarrier = 0x4, kFrame = 0x8;
constexpr int32_t kBusted = process::MeasureSequence::kBusted;

// The quality readings behind the carrier lock, in their order.
struct QualityType {
  int16_t Type;
  double (clsKorAx::*Read)();
};
constexpr QualityType kQuality[] = {
    {MP_IQIMBAL, &clsKorAx::MeasureQamIqAmplImbalance},
    {MP_IQPHASE, &clsKorAx::MeasureQamIqPhaseError},
    {MP_CS, &clsKorAx::MeasureQamCarrierSuppression},
    {MP_PHASJIT, &clsKorAx::MeasureQamPhaseJitter},
    {MP_CI, &clsKorAx::MeasureQamCarrierInterference},
    {MP_SN, &clsKorAx::MeasureQamSignalToNoiseRatio},
    {MP_MER, &clsKorAx::MeasureQamMerRmsDb},
    {MP_MERPCT, &clsKorAx::MeasureQamMerRmsPct},
};

}  // namespace

double clsSetup::BerTimeUnit(double msymb, int32_t order) {
  // The receiver that chooses its order itself is given the time of the largest one.
  const double bits = process::Log10Checked(order == 0 ? 256 : order) / process::Log10Checked(2);
  const double rate = msymb * 1000000 * bits;
  if (rate == 0) RaiseRuntime(rt::DivisionByZero);
  return 10000000 / rate;
}

bool clsSetup::Measure(int32_t lIndex, bool /*blnRunMode: the same for snapshots and runs*/) {
  ChannelBegins(lIndex);
  process::MeasureSequence seq(mobjParent.get(), 30);
  seq.KeepControlError = true;
  auto& kor = Kor();
  clsTimeout objTimeout;
  const auto host = MakeGroupHost();
  process::MeasureGroups g(*host, seq, lIndex, objTimeout);
  double dblFrequency = 0;  // MHz
  std::string strFrequency;
  double dblBerUnit = 0;    // s for 10^7 bits

  if (BeginChannel(lIndex, seq, dblFrequency, strFrequency))
    seq.Synchronise([&] { TuneAndAwaitLocks(lIndex, dblFrequency, dblBerUnit, seq, objTimeout); });

  // ---- measuring ----
  BeginMeasuring(lIndex, seq, strFrequency);
  seq.Step([&] { g.MeasureStart = static_cast<int32_t>(std::lround(GetClock().Timer())); });
  seq.StopCheck();
  const auto alarms = [&] {
    const auto stats = kor.AlarmStatistics();
    return process::AlarmTimes{stats->MonitoringTime(), stats->Synchronisation(), stats->MpegDataErrorTime()};
  };
  g.AlarmFirst(MP_SY, MP_DE, alarms);
  seq.StopPoint();

  MeasureRfLevelCell(lIndex, MP_RFLEV, seq, [&] { return kor.StateSignal(); }, [&] { return kor.MeasureRfLevel(); });
  seq.StopPoint();
  for (size_t k = 0; k < 3; ++k) {
    seq.Step([&] { LockStateCellFirstPass(lIndex, seq, k); });
    seq.StopPoint();
  }

  MeasureBer(lIndex, dblBerUnit, g, seq, objTimeout);
  MeasureFrequencyOffset(lIndex, g, seq);
  MeasureQuality(g, seq);

  g.AlarmSecond(MP_SY, MP_DE, alarms, 10);
  seq.StopPoint(2);

  for (size_t k = 0; k < 3; ++k) {
    seq.Step([&] { LockStateCellSecondPass(lIndex, seq.Status, k); });
    seq.StopPoint();
  }

  EndChannel(lIndex, seq);
  return Ended(seq);
}

void clsSetup::TuneAndAwaitLocks(int32_t lIndex, double dblFrequency, double& dblBerUnit,
                                 process::MeasureSequence& seq, clsTimeout& objTimeout) {
  auto& kor = Kor();
  if (!mobjParent) RaiseRuntime(91);
  const double dblSymbolRate = SymbolRate(lIndex);
  mobjParent->Notify(dblFrequency * 1000000, Variant(dblSymbolRate * 1000000));
  dblBerUnit = BerTimeUnit(dblSymbolRate, OrderOfQam());
  seq.StopCheck();
  seq.StartProgress();
  // Not tuned to this row, also after the receiver's reset (-1). The frequency counts
  // as tuned only once the receiver took it.
  if (dblFrequency != mdblLastFrequency) {
    kor.setRF(dblFrequency * 1000000);
    mdblLastFrequency = dblFrequency;
  }
  seq.StopPoint();
  kor.setStatusSymbolRate(dblSymbolRate * 1000000);
  seq.StopPoint();
  seq.Run().Wait(0.1F);
  if (kor.MeasureMode() != korNORM) kor.setMeasureMode(korNORM);
  seq.StopPoint();
  // One settling time for all four waits.
  seq.Status = 0;
  objTimeout.Start(static_cast<float>(MaxSettlingTime()));
  if (Parameter(MP_MEASURE, MP_SY) || Parameter(MP_MEASURE, MP_DE)) kor.AlarmRegisterClear();
  seq.StopPoint();
  WaitLocks(lIndex, objTimeout, seq);
  objTimeout.Clear();
}

// The BER: its time-out is the time of BerSamples x 10^7 bits, started with the frame
// locked; the readings go on until the receiver has integrated that many.
void clsSetup::MeasureBer(int32_t lIndex, double dblBerUnit, process::MeasureGroups& g, process::MeasureSequence& seq,
                          clsTimeout& objTimeout) {
  auto& kor = Kor();
  if (g.Selected(MP_BER)) {
    seq.Step([&] { UpdateGridCell(lIndex, MP_BER); });
    g.Recheck();
    if (g.Has(kFrame))
      seq.Step([&] { objTimeout.Start(static_cast<float>(BerSamples() * dblBerUnit)); });
  }
  seq.StopPoint();
  g.BerIntegrate(MP_BER, [&] { return kor.MeasureBER(); }, BerSamples());
  seq.StopPoint();
  seq.Step([&] { objTimeout.Clear(); });
}

// The frequency offset settles for 4 s; a value is shown without its qualifier.
void clsSetup::MeasureFrequencyOffset(int32_t lIndex, process::MeasureGroups& g, process::MeasureSequence& seq) {
  if (g.Selected(MP_FREQOFF)) {
    seq.Step([&] { ClearResultCell(MP_FREQOFF, lIndex); });
    g.Recheck();
    if (g.Has(kCarrier)) {
      seq.Step([&] { seq.Run().Wait(4); });
      double dblOffset = 0;
      bool blnRead = false;
      seq.Step([&] {
        dblOffset = Kor().MeasureFrequencyOffset();
        blnRead = true;
      });
      seq.Step([&] {
        if (!blnRead || DriverPrefix() == "---")
          mobjResults.SetText(rfPrefix, MP_FREQOFF, lIndex, "---");
        else if (!ValueCame())
          // The receiver's word for no value, which no number stands beside.
          mobjResults.SetText(rfPrefix, MP_FREQOFF, lIndex, DriverPrefix());
        else
          mobjResults.SetText(rfValue, MP_FREQOFF, lIndex, FormatInvariant(dblOffset, {}, true));
      });
    } else {
      seq.Step([&] { mobjResults.SetText(rfPrefix, MP_FREQOFF, lIndex, "---"); });
    }
    seq.Step([&] { UpdateGridCell(lIndex, MP_FREQOFF); });
  }
  seq.StopPoint();
}

// The MER readings work only in the measurement mode korIMP, which stays until the next
// channel sets korNORM again.
void clsSetup::MeasureQuality(process::MeasureGroups& g, process::MeasureSequence& seq) {
  auto& kor = Kor();
  g.Prepare(g.FirstSelected({MP_IQIMBAL, MP_IQPHASE, MP_CS, MP_PHASJIT, MP_CI, MP_SN, MP_MER, MP_MERPCT}), 15,
            kCarrier, process::ModeSwitch{korIMP});
  seq.StopPoint();
  for (const QualityType& q : kQuality) {
    g.GatedValue(q.Type, kCarrier, [&] { return (kor.*q.Read)(); });
    seq.StopPoint();
  }
}

}  // namespace vel::process::ax
