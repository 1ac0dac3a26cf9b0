// The channel measurement of the J.83 QAM families over the shared measuring side and
// groups of process/core.
#include "process/qam/QamMeasure.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/clsTimeout.h"
#include "common/modFormat.h"
#include "platform/error/VelError.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"
#include "process/core/MeasureGroups.h"
#include "process/core/MeasureSequence.h"

namespace vel::process::qam {

using namespace driver::qam;

namespace {

constexpr int32_t kCarrier = 0x4, kSignalAndReference = 0x1 | 0x2;
// The progress points of one call.
constexpr double kProgressPoints = 53;

// The SAW filters in the order they are tried, with their option tokens.
constexpr struct {
  int32_t Width;
  const char* Option;
} kSawFilters[] = {{korSaw2MHz, "KOR-P29"}, {korSaw6MHz, "KOR-P24"}, {korSaw7MHz, "KOR-P26"}, {korSaw8MHz, "KOR-P27"}};

// The span ends the receiver takes.
constexpr double kMaxHalfSpanHz = 4480000;

double OccupiedBandwidth(int32_t rollOff, double symbolRate) { return (rollOff / 100.0 + 1) * symbolRate; }

}  // namespace

process::MeasureTypes QamMeasureTypes() {
  return {.FirstFixed = MP_FIRSTFIXED,
          .Last = MP_LAST,
          .Status = MP_STATUS,
          .LockStates = {MP_REF, MP_SYNC, MP_DATA},
          .SymbolRatePattern = "#0.0000000"};
}

double BerSampleSeconds(double symbolRate, int32_t orderOfQam, bool codeRate) {
  double dblBitRate = symbolRate * 1000000 * process::Log10Checked(orderOfQam) / process::Log10Checked(2);
  if (codeRate) {
    if (orderOfQam == 64) {
      dblBitRate = dblBitRate * 14 / 15;
    } else if (orderOfQam == 256) {
      dblBitRate = dblBitRate * 19 / 20;
    }
  }
  if (dblBitRate == 0) RaiseRuntime(rt::DivisionByZero, "clsSetup.Measure");
  return 10000000 / dblBitRate;
}

double ShoulderBandwidth(int32_t rollOff, double symbolRate) {
  const double dblNeeded = OccupiedBandwidth(rollOff, symbolRate) + 2 * 0.7;
  double dblRounded = rt::Round(dblNeeded, 2);
  if (dblNeeded > dblRounded) dblRounded += 0.01;
  return dblRounded;
}

int32_t NarrowestSawFilter(double bandwidth, const std::function<std::string()>& installedHardware) {
  for (const auto& saw : kSawFilters) {
    const std::string strOptions = installedHardware();
    if (bandwidth < saw.Width && strOptions.find(saw.Option) != std::string::npos) return saw.Width;
  }
  return 0;
}

double ShoulderHalfSpan(int32_t rollOff, double symbolRate, int32_t filter, bool offset) {
  if (offset) return filter * 1000000.0 / 2;
  const double dblHalf = rt::Round(OccupiedBandwidth(rollOff, symbolRate) / 2 + 0.7 + 0.005, 2) * 1000000;
  return dblHalf > kMaxHalfSpanHz ? kMaxHalfSpanHz : dblHalf;
}

// ---- one call ----

struct QamMeasuringSide::Call {
  Call(QamMeasuringSide& side, int32_t lIndex)
      : Row(lIndex), Seq(side.mobjParent.get(), kProgressPoints), Host(side.MakeGroupHost()),
        Groups(*Host, Seq, lIndex, Timeout) {}

  int32_t Row;
  process::MeasureSequence Seq;
  // The channel's one time-out: the settling time of the lock waits, then the limits of
  // the crest-factor acquisition, the BER integration and the shoulders' averaging.
  clsTimeout Timeout;
  std::unique_ptr<process::GroupHost> Host;
  process::MeasureGroups Groups;
  bool RowKnown = false;
  double Frequency = 0;   // MHz
  double SymbolRate = 0;  // MSymb/s
  std::string FrequencyText;
};

QamSetupModel& QamMeasuringSide::Qam() { return dynamic_cast<QamSetupModel&>(MeasuredSetup()); }

ICallBack& QamMeasuringSide::Parent() {
  if (!mobjParent) RaiseRuntime(91);
  return *mobjParent;
}

bool QamMeasuringSide::Measure(int32_t lIndex, bool /*blnRunMode: the same for snapshots and runs*/) {
  ChannelBegins(lIndex);
  Call c(*this, lIndex);
  auto& seq = c.Seq;

  seq.Step([&] { mobjResults.SetMeasured(lIndex, false); });
  // A row outside the list has nothing to tune to: the call fails without touching the
  // receiver or the last tuned frequency.
  seq.Step([&] {
    c.Frequency = Qam().Frequency(lIndex);
    c.SymbolRate = Qam().SymbolRate(lIndex);
    c.FrequencyText = FormatInvariant(c.Frequency, {}, true);
    c.RowKnown = true;
  });
  seq.Step([&] { Parent().SetStatusText("Synchronising at " + c.FrequencyText + " MHz"); });
  seq.Step([&] {
    mobjResults.SetText(rfValue, MP_STATUS, lIndex, "Synchronising");
    Parent().UpdateGrid(lIndex, -1);
  });
  Synchronise(c);

  // The measuring phase.
  seq.Step([&] { Parent().SetStatusText("Measuring at " + c.FrequencyText + " MHz"); });
  seq.Step([&] {
    mobjResults.SetText(rfValue, MP_STATUS, lIndex, "Measuring");
    Parent().UpdateGrid(lIndex, -1);
  });
  c.Groups.MeasureStart = static_cast<int32_t>(std::lround(GetClock().Timer()));
  seq.StopCheck();
  c.Groups.AlarmFirst(MP_SY, MP_DE, [&] { return ReadAlarmTimes(); });

  LevelLocksAndOffsets(c);
  ResponsesCrestAndEchoes(c);
  QualityAndBitErrors(c);
  // Sync and data errors: the second snapshot, at least 10 s after the measuring start.
  seq.StopPoint();
  c.Groups.AlarmSecond(MP_SY, MP_DE, [&] { return ReadAlarmTimes(); });
  Shoulders(c);
  Closing(c);
  return Ended(seq);
}

process::AlarmTimes QamMeasuringSide::ReadAlarmTimes() {
  return QamKor().AlarmStatistics()->Shares();
}

void QamMeasuringSide::Synchronise(Call& c) {
  auto& seq = c.Seq;
  auto& g = c.Groups;
  seq.Synchronise([&] {
    if (!c.RowKnown) return;
    auto& kor = QamKor();
    QamSetupModel& setup = Qam();
    Parent().Notify(c.Frequency * 1000000, Variant(c.SymbolRate * 1000000));
    // A SAW filter that a stopped call left switched goes back first; the channel is then
    // tuned anew.
    RestorePendingSaw(g);
    // Not tuned to this row: also after a configuration, which leaves -1.
    const bool blnNewFrequency = c.Frequency != mdblLastFrequency;
    g.BerBitTime = blnNewFrequency
                       ? BerSampleSeconds(c.SymbolRate, setup.OrderOfQam(), setup.Family().BerCodeRate)
                       : 0;
    seq.StopCheck();
    seq.StartProgress();
    if (blnNewFrequency) {
      kor.setRF(c.Frequency * 1000000);
      // Tuned only once the receiver took the frequency.
      mdblLastFrequency = c.Frequency;
    }
    seq.StopPoint();
    // Sent at every call (the driver waits 1 s after it).
    kor.setStatusSymbolRate(c.SymbolRate * 1000000);
    seq.StopPoint();
    if (kor.MeasureMode() != korNORM) kor.setMeasureMode(korNORM);
    seq.StopPoint();
    // The BER counters restart at a new frequency only.
    if (blnNewFrequency) kor.MeasureResetBer();
    seq.StopPoint();
    g.EqualiserOn = kor.SpecFuncEqualizer() == korEqualizerOn;
    seq.StopPoint();

    seq.Status = 0;
    c.Timeout.Start(static_cast<float>(setup.MaxSettlingTime()));
    // The alarm statistics count from a cleared register; its 3 s count against the
    // settling time.
    if (setup.Parameter(MP_MEASURE, MP_SY) || setup.Parameter(MP_MEASURE, MP_DE)) kor.AlarmRegisterClear();
    seq.StopPoint();
    WaitLocks(c.Row, c.Timeout, seq);
    c.Timeout.Clear();
  });
}

void QamMeasuringSide::LevelLocksAndOffsets(Call& c) {
  auto& seq = c.Seq;
  seq.StopPoint();
  MeasureRfLevelCell(c.Row, MP_RFLEV, seq, [&] { return QamKor().StateSignal(); },
                     [&] { return QamKor().MeasureRfLevel(); });
  for (size_t k = 0; k < 3; ++k) {
    seq.StopPoint();
    seq.Step([&] { LockStateCellFirstPass(c.Row, seq, k); });
  }
  seq.StopPoint();
  MeasureMeanOffsetCell(c.Row, MP_FREQOFF, seq, [&] { return QamKor().MeasureFrequencyOffset(); });
  seq.StopPoint();
  MeasureValueCell(c.Row, MP_SRO, kCarrier, seq, [&] { return QamKor().MeasureSymbolRateOffset(); });
  seq.StopPoint();
  MeasureValueCell(c.Row, MP_TSBR, 0x8, seq, [&] { return QamKor().MeasureTsBitrate(); });
}

void QamMeasuringSide::ResponsesCrestAndEchoes(Call& c) {
  auto& seq = c.Seq;
  auto& g = c.Groups;
  auto& kor = QamKor();

  // Amplitude and phase in korAPH, the group delay (and the amplitude again when the phase
  // is not measured) in korAGD, with the peak detector; the equaliser must be on.
  auto response = process::KorResponseGroup(kor, MP_AR, MP_PR, MP_GD, korAPH, korAGD);
  process::UsePeakDetector(response, kor);
  response.LockBits = kCarrier;
  response.Extra = g.EqualiserOn;
  response.ExtraGatesValues = true;
  g.FrequencyResponse(response);

  // Crest factors: 20 s of CCDF acquisition, then polled to 100 within 120 s in all.
  auto crest = process::KorCrestGroup(kor, MP_CFMAR, MP_CFMAX, MP_CFCUR, korCCDF);
  crest.LockBits = kSignalAndReference;
  crest.LimitSeconds = 120;
  crest.ErrorEndsPolls = true;
  crest.FirstWaitSeconds = 20;
  g.CrestFactors(crest);

  // Five echoes of the pattern, attenuation then delay; all ten cells are cleared.
  process::MeasureGroups::EchoGroup echoes;
  for (int16_t n = 1; n <= 5; ++n) {
    const auto type = [n](int16_t first) { return static_cast<int16_t>(first + 2 * (n - 1)); };
    echoes.Cells.push_back({type(MP_IRA1), [&kor, n] { return kor.EchoPatternAtten(n); }});
    echoes.Cells.push_back({type(MP_IRD1), [&kor, n] { return kor.EchoPatternDelay(n); }});
  }
  echoes.LockBits = kCarrier;
  echoes.NeedsEqualiser = true;
  echoes.Mode = process::KorEchoPatternMode(kor, korEPAT, korFULL);
  echoes.Measure = [&] { kor.MeasureTdEchoPattern(); };
  echoes.RefreshEveryCell = true;
  seq.StopPoint();
  g.EchoPrepare(echoes);
  seq.StopPoint();
  g.EchoCells(echoes);
}

void QamMeasuringSide::QualityAndBitErrors(Call& c) {
  auto& g = c.Groups;
  auto& kor = QamKor();

  // QAM quality in korPAR (the driver's settling only).
  g.ModeGroup({{MP_IQIMBAL, [&] { return kor.MeasureQamIqAmplImbalance(); }},
               {MP_IQPHASE, [&] { return kor.MeasureQamIqQuadError(); }},
               {MP_CS, [&] { return kor.MeasureQamCarrierSuppression(); }},
               {MP_PHASJIT, [&] { return kor.MeasureQamPhaseJitter(); }},
               {MP_SNR, [&] { return kor.MeasureQamSignalToNoiseRatio(); }},
               {MP_MER, [&] { return kor.MeasureQamMerRmsDb(); }},
               {MP_MERPCT, [&] { return kor.MeasureQamMerRmsPct(); }},
               {MP_EVM, [&] { return kor.MeasureQamEvmRms(); }}},
              korPAR, kCarrier);

  // Bit error ratios and the family's error ratio, integrating, then its errors per second.
  g.BitErrors({{MP_BRS, [&] { return kor.MeasureBERBeforeRS(); }},
               {MP_ARS, [&] { return kor.MeasureBERAfterRS(); }},
               {MP_SER, [&] { return MeasureErrorRatio(); }}},
              MP_SES, [&] { return MeasureErrorsPerSecond(); }, korNORM, Qam().BerSamples());
}

void QamMeasuringSide::Shoulders(Call& c) {
  auto& seq = c.Seq;
  auto& g = c.Groups;
  auto& kor = QamKor();
  const QamSetupModel& setup = Qam();
  const int32_t intRollOff = setup.RollOffFactor();

  // The narrowest filter wide enough for the shoulders; else one wide enough from 1 MHz
  // towards each shoulder, which is then measured from there.
  bool blnOffset = false;
  bool blnRetuned = false;
  process::MeasureGroups::ShoulderSaw saw;
  saw.AutoSaw = setup.AutoShoulderSAW() == korOn;
  saw.Choose = [&] {
    const auto options = [&] { return kor.InstalledHardware(); };
    const double dblNeeded = ShoulderBandwidth(intRollOff, c.SymbolRate);
    int32_t intChosen = NarrowestSawFilter(dblNeeded, options);
    if (intChosen == 0) {
      intChosen = NarrowestSawFilter(dblNeeded - 2, options);
      blnOffset = intChosen != 0;
    }
    return intChosen;
  };
  saw.ReadSaw = [&] { return static_cast<int32_t>(kor.StatusSawFilterBW()); };
  saw.SetSaw = [&](int32_t bw) { kor.setStatusSawFilterBW(static_cast<KorStatusSawFilterBWs>(bw)); };
  double dblHalfSpan = 0;
  saw.Spectrum = {korSP_3,
                  {[&] { dblHalfSpan = ShoulderHalfSpan(intRollOff, c.SymbolRate, g.ChosenSaw(), blnOffset); },
                   [&] { kor.setMeasureFdSpectrumStartFreq(-dblHalfSpan); },
                   [&] { kor.setMeasureFdSpectrumStopFreq(dblHalfSpan); }}};

  // In the offset mode: tuned 1 MHz towards the shoulder, 50 sweeps averaged afresh (7 s
  // on firmware below 5, else polled within 20 s). True when the averaging ran out of time.
  const auto averaging = [&](double dblOffsetMHz) {
    return [&, dblOffsetMHz] {
      if (!blnOffset) return false;
      blnRetuned = true;
      seq.Step([&] { kor.setRF((c.Frequency + dblOffsetMHz) * 1000000); });
      seq.Step([&] { kor.setMeasureFdSpectrumAverageCount(0); });
      seq.Step([&] { kor.setMeasureFdSpectrumAverageCount(50); });
      double dblFirmware = 0;
      seq.Step([&] { dblFirmware = rt::Val(kor.FirmwareVersion()); });
      if (dblFirmware < 5) {
        seq.Step([&] { seq.Run().Wait(7); });
        return false;
      }
      g.StartSettling(20);
      seq.Step([&] { seq.Run().Wait(2); });
      return g.AwaitAveragedSweeps([&] { return static_cast<int32_t>(kor.MeasureFdSpectrumAverage()); });
    };
  };

  seq.StopPoint(2);
  g.ShoulderPrepare(MP_FSL, MP_FSU, saw);
  seq.StopPoint();
  g.Shoulder(MP_FSL, [&] { return kor.MeasureFdSpectrumShoulderLower(); }, averaging(-1));
  seq.StopPoint();
  g.Shoulder(MP_FSU, [&] { return kor.MeasureFdSpectrumShoulderUpper(); }, averaging(+1));
  seq.StopPoint();

  // The filter goes back (after a stop: once none is pending). The receiver counts as
  // tuned elsewhere after the offset mode, and after a stop or an error that came once the
  // group had switched its filter or its tuning.
  const bool blnBusted = (seq.Status & process::MeasureSequence::kBusted) != 0;
  const bool blnMeasured = g.Selected(MP_FSL) || g.Selected(MP_FSU);
  const bool blnSwitched = g.ShoulderRestore(saw, mintPendingSaw);
  bool blnUntuned = blnBusted && (blnSwitched || blnRetuned);
  if (blnOffset && blnMeasured && g.ShoulderPermitted() && !blnBusted) {
    seq.Step([&] { kor.setRF(c.Frequency * 1000000); });
    blnUntuned = true;
  }
  if (blnUntuned) mdblLastFrequency = -1;
}

void QamMeasuringSide::Closing(Call& c) {
  auto& seq = c.Seq;
  for (size_t k = 0; k < 3; ++k) {
    seq.StopPoint();
    seq.Step([&] { LockStateCellSecondPass(c.Row, seq.Status, k); });
  }
  seq.StopPoint();
  // The time stamp and the status, whatever was selected.
  seq.Step([&] {
    mobjResults.SetText(rfValue, MP_TIMESTAMP, c.Row, rt::FormatDateTime(GetClock().Now(), "c"));
    Parent().UpdateGrid(c.Row, MP_TIMESTAMP);
  });
  seq.Step([&] {
    mobjResults.SetText(rfValue, MP_STATUS, c.Row, seq.ClosingStatus());
    Parent().UpdateGrid(c.Row, MP_STATUS);
  });
  seq.Step([&] { mobjResults.SetMeasured(c.Row, true); });
}

}  // namespace vel::process::qam
