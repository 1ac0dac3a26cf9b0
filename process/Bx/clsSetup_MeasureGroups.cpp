// The parameter groups of the DVB-T channel measurement after the transmission
// parameters: the family's types, getters, modes, carrier windows and shoulder tuning over
// the shared groups of process/core (MeasureGroups).
#include <string>
#include <vector>

#include "process/Bx/clsSetup.h"
#include "process/core/MeasureGroups.h"

namespace vel::process::bx {

using namespace driver::bx;

namespace {

constexpr int32_t kCarrier = 0x4, kSignalAndReference = 0x1 | 0x2;

// The receiver's options of its three SAW filters, narrowest first.
constexpr struct {
  int32_t Bandwidth;
  const char* Option;
} kSawOptions[] = {{korSaw6MHz, "KOR-P24"}, {korSaw7MHz, "KOR-P26"}, {korSaw8MHz, "KOR-P27"}};

}  // namespace

process::AlarmTimes clsSetup::ReadAlarmTimes() {
  return Kor().AlarmStatistics()->Shares();
}

int32_t clsSetup::NarrowestSawFilter(double dblBandwidth) {
  for (const auto& saw : kSawOptions)
    if (dblBandwidth < saw.Bandwidth && Kor().InstalledHardware().find(saw.Option) != std::string::npos)
      return saw.Bandwidth;
  return korSawOFF;
}

void clsSetup::MeasureResponsesAndCrest(process::MeasureGroups& g) {
  auto& kor = Kor();
  // The amplitude in both response modes, the phase in korAPH, the group delay in korAGD.
  auto response = process::KorResponseGroup(kor, MP_AR, MP_PR, MP_GD, korAPH, korAGD);
  response.LockBits = kCarrier;
  g.FrequencyResponse(response);
  // The CCDF acquisition polled to 100 within 120 s (a failed poll ends it), then the readings.
  auto crest = process::KorCrestGroup(kor, MP_CFMAR, MP_CFMAX, MP_CFCUR, korCCDF);
  crest.LockBits = kSignalAndReference;
  crest.ErrorEndsPolls = true;
  g.CrestFactors(crest);
}

void clsSetup::MeasureImpulseResponse(process::MeasureGroups& g, process::MeasureSequence& seq) {
  auto& kor = Kor();
  // The first five echoes of the receiver's 25, attenuation then delay; one measurement
  // and one lock recheck serve all ten cells.
  process::MeasureGroups::EchoGroup echoes;
  for (int16_t n = 1; n <= 5; ++n) {
    echoes.Cells.push_back(
        {static_cast<int16_t>(MP_IRA1 + 2 * (n - 1)), [&kor, n] { return kor.ImpulseResponseAtten(n); }});
    echoes.Cells.push_back(
        {static_cast<int16_t>(MP_IRD1 + 2 * (n - 1)), [&kor, n] { return kor.ImpulseResponseDelay(n); }});
  }
  echoes.LockBits = kCarrier;
  echoes.Mode = {korIR_1};
  echoes.Measure = [&] { kor.MeasureTdImpulseResponse(); };
  echoes.RefreshEveryCell = true;
  echoes.NoLockRefreshesRow = false;
  seq.StopPoint();
  g.EchoPrepare(echoes);
  seq.StopPoint();
  g.EchoCells(echoes);
}

void clsSetup::MeasureOfdmQuality(process::MeasureGroups& g, process::MeasureSequence& seq) {
  auto& kor = Kor();
  const bool bln2k = mudtFftMode == kor2k;
  // The carrier windows by the channel's FFT mode; 8K and an unknown mode alike.
  const int16_t intCentre = bln2k ? 852 : 3408, intLast = bln2k ? 1704 : 6816;
  const auto averaged = [&] { return kor.MeasureOfdmAverage(); };

  seq.StopPoint();
  g.Prepare(g.FirstSelected({MP_IQIMBAL, MP_IQPHASE, MP_CS, MP_CSP, MP_PHASJIT, MP_SNR, MP_MER, MP_MERPCT}), 15,
            kCarrier, {korPAR});

  // The centre carrier: the I/Q values only in 2K, the carrier suppression in any mode.
  const bool blnCentre = (bln2k && (g.Selected(MP_IQIMBAL) || g.Selected(MP_IQPHASE))) || g.Selected(MP_CS) ||
                         g.Selected(MP_CSP);
  const auto carrierLocked = [&] {
    g.Recheck();
    return g.Has(kCarrier);
  };
  seq.StopPoint();
  if (blnCentre && carrierLocked()) {
    seq.Step([&] { kor.MeasureOfdmCarrierRange(intCentre, intCentre); });
    // In 8K the receiver needs 40 s on the centre carrier before it averages.
    if (!bln2k) seq.Step([&] { seq.Run().Wait(40); });
    g.StartSettling(bln2k ? 60 : 40);
  }
  bool blnTimedOut = false;
  seq.StopPoint();
  if (blnCentre && carrierLocked()) blnTimedOut = g.AwaitReading(averaged, 100, true, true);
  // The I/Q values need 2K besides the averaging in time.
  const auto values = [&](std::initializer_list<process::MeasureGroups::Cell> cells, bool blnNeed2k) {
    for (const auto& c : cells) {
      seq.StopPoint();
      g.GatedValue(c.Type, kCarrier, c.Read, [&] { return !blnTimedOut && (!blnNeed2k || bln2k); });
    }
  };
  values({{MP_IQIMBAL, [&] { return kor.MeasureOfdmIqAmplImbalance(); }},
          {MP_IQPHASE, [&] { return kor.MeasureOfdmIqPhaseError(); }}},
         true);
  values({{MP_CS, [&] { return kor.MeasureOfdmCarrierSuppression(); }},
          {MP_CSP, [&] { return kor.MeasureOfdmCarrierSuppressionPhase(); }}},
         false);

  // The whole range again, only where the centre window was set.
  seq.StopPoint();
  blnTimedOut = false;
  if (blnCentre && carrierLocked()) seq.Step([&] { kor.MeasureOfdmCarrierRange(0, intLast); });
  seq.StopPoint();
  if (g.FirstSelected({MP_PHASJIT, MP_SNR, MP_MER, MP_MERPCT}) != 0 && carrierLocked()) {
    g.StartSettling(10);
    blnTimedOut = g.AwaitReading(averaged, 100, true, true);
  }
  values({{MP_PHASJIT, [&] { return kor.MeasureOfdmPhaseJitter(); }},
          {MP_SNR, [&] { return kor.MeasureOfdmSignalToNoiseRatio(); }},
          {MP_MER, [&] { return kor.MeasureOfdmMerRmsDb(); }},
          {MP_MERPCT, [&] { return kor.MeasureOfdmMerRmsPct(); }}},
         false);
}

void clsSetup::MeasureErrorRatios(process::MeasureGroups& g, process::MeasureSequence& seq) {
  auto& kor = Kor();
  const int32_t samples = BerSamples();
  seq.StopPoint();
  g.BerPrepare({MP_BVI, MP_BRS, MP_ARS}, korNORM, samples);
  // Before Viterbi the second's wait comes before each intermediate reading is shown.
  seq.StopPoint();
  g.BerIntegrate(MP_BVI, [&] { return kor.MeasureBerBeforeVit(); }, samples, true);
  seq.StopPoint();
  g.BerIntegrate(MP_BRS, [&] { return kor.MeasureBerBeforeRS(); }, samples);
  seq.StopPoint();
  g.BerIntegrate(MP_ARS, [&] { return kor.MeasureBerAfterRS(); }, samples);
  // Sync and data errors: the second snapshot.
  seq.StopPoint();
  g.ClearSettling();
  g.AlarmSecond(MP_SY, MP_DE, [&] { return ReadAlarmTimes(); });
}

void clsSetup::MeasureShoulders(process::MeasureGroups& g, process::MeasureSequence& seq, double dblFrequency) {
  auto& kor = Kor();
  // With a filter of its own the group tunes 1 MHz off the centre for each shoulder and
  // spans half the filter either side; without one both shoulders come from one sweep
  // at the centre over +-4.48 MHz.
  process::MeasureGroups::ShoulderSaw saw;
  saw.AutoSaw = AutoShoulderSAW() == korOn;
  saw.Choose = [&] { return NarrowestSawFilter(ChanBw() + 2 * 0.7 - 2); };
  saw.ReadSaw = [&] { return static_cast<int32_t>(kor.StatusSawFilterBW()); };
  saw.SetSaw = [&](int32_t bw) { kor.setStatusSawFilterBW(static_cast<KorStatusSawFilterBWs>(bw)); };
  const auto halfSpan = [&] { return g.ChosenSaw() == 0 ? 4480000.0 : g.ChosenSaw() * 1000000.0 / 2; };
  saw.Spectrum = {korSP_3,
                  {[&] { kor.setMeasureFdSpectrumStartFreq(-halfSpan()); },
                   [&] { kor.setMeasureFdSpectrumStopFreq(halfSpan()); }}};

  bool blnDetuned = false;
  // 50 sweeps averaged anew, for at most 20 s; the shoulder is read in any case.
  const auto average = [&] {
    seq.Step([&] { kor.setMeasureFdSpectrumAverageCount(0); });
    seq.Step([&] { kor.setMeasureFdSpectrumAverageCount(50); });
    g.StartSettling(20);
    g.AwaitAveragedSweeps([&] { return kor.MeasureFdSpectrumAverage(); });
  };
  const auto offCentre = [&](double dblOffset) {
    if (g.ChosenSaw() == 0) return;
    seq.Step([&] {
      blnDetuned = true;
      kor.setRF((dblFrequency + dblOffset) * 1000000);
    });
  };

  seq.StopPoint(2);
  g.ShoulderPrepare(MP_FSL, MP_FSU, saw);
  seq.StopPoint();
  g.Shoulder(MP_FSL, [&] { return kor.MeasureFdSpectrumShoulderLower(); }, [&] {
    offCentre(-1);
    average();
    return false;  // the averaging wait has no time-out of its own here
  });
  seq.StopPoint();
  g.Shoulder(MP_FSU, [&] { return kor.MeasureFdSpectrumShoulderUpper(); }, [&] {
    offCentre(+1);
    // Without a filter of its own the lower shoulder's sweep serves.
    if (!g.Selected(MP_FSL) || g.ChosenSaw() != 0) average();
    return false;
  });
  seq.StopPoint();
  // The filter goes back, also after an error (after a stop, with the next call); a
  // changed filter or tuning leaves the channel counted as not tuned.
  if (g.ShoulderRestore(saw, mintPendingSaw)) mdblLastFrequency = -1;
  if (!g.Selected(MP_FSL) && !g.Selected(MP_FSU)) return;
  if (!g.ShoulderPermitted()) return;
  // Back to the centre: always after a measurement with a filter of its own, and once no
  // stop is pending after one that an error or a stop cut short.
  const bool blnBusted = (seq.Status & process::MeasureSequence::kBusted) != 0;
  if ((!blnBusted && g.ChosenSaw() != 0) || (blnBusted && blnDetuned && !seq.Run().StopRequested())) {
    seq.Step([&] { kor.setRF(dblFrequency * 1000000); });
    mdblLastFrequency = -1;
  }
  if (blnDetuned) mdblLastFrequency = -1;
}

}  // namespace vel::process::bx
