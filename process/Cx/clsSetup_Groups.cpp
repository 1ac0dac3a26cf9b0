// The parameter groups of the Cx channel measurement: the family's types, getters, modes
// and stop points over the shared groups of process/core (MeasureGroups).
#include <memory>
#include <string>
#include <vector>

#include "process/Cx/clsSetup.h"
#include "process/core/MeasureGroups.h"

namespace vel::process::cx {

using namespace driver::cx;

namespace {

constexpr int32_t kCarrier = 0x4, kSignalAndReference = 0x1 | 0x2;

}  // namespace

process::AlarmTimes clsSetup::ReadAlarmTimes() {
  return Kor().AlarmStatistics()->Shares();
}

void clsSetup::MeasureAlarmFirst(process::MeasureGroups& g) {
  g.AlarmFirst(MP_SY, MP_DE, [&] { return ReadAlarmTimes(); });
}

void clsSetup::MeasureLaterGroups(process::MeasureGroups& g, process::MeasureSequence& seq) {
  auto& kor = Kor();

  // Frequency response: amplitude and phase in korAPH, the group delay (and the amplitude
  // again when the phase is not measured) in korAGD, both with the peak detector.
  auto response = process::KorResponseGroup(kor, MP_AR, MP_PR, MP_GD, korAPH, korAGD);
  process::UsePeakDetector(response, kor);
  response.LockBits = kCarrier;
  response.Extra = g.EqualiserOn;
  g.FrequencyResponse(response);

  // Crest factors: the CCDF acquisition polled to 100 within 120 s (a failed poll ends
  // it), then the readings.
  auto crest = process::KorCrestGroup(kor, MP_CFMAR, MP_CFMAX, MP_CFCUR, korCCDF);
  crest.LockBits = kSignalAndReference;
  crest.ErrorEndsPolls = true;
  g.CrestFactors(crest);

  // Ghost pattern: the first five of the receiver's ten peaks, attenuation then delay.
  process::MeasureGroups::EchoGroup ghosts;
  for (int16_t n = 1; n <= 5; ++n) {
    ghosts.Cells.push_back({static_cast<int16_t>(36 + 2 * n), [&kor, n] { return kor.GhostPatternAtten(n); }});
    ghosts.Cells.push_back({static_cast<int16_t>(37 + 2 * n), [&kor, n] { return kor.GhostPatternDelay(n); }});
  }
  ghosts.LockBits = kCarrier;
  ghosts.NeedsEqualiser = true;
  ghosts.Mode = process::KorEchoPatternMode(kor, korEPAT, korFULL);
  ghosts.Measure = [&] { kor.MeasureTdGhostPattern(); };
  seq.StopPoint();
  g.EchoPrepare(ghosts);
  seq.StopPoint();
  g.EchoCells(ghosts);

  // VSB quality in korPAR, the pilot value in korPV: the driver's settling only.
  g.ModeGroup({{MP_PHASJIT, [&] { return kor.MeasureVsbPhaseJitter(); }},
               {MP_SNR, [&] { return kor.MeasureVsbSignalToNoiseRatio(); }},
               {MP_MER, [&] { return kor.MeasureVsbMerRmsDb(); }},
               {MP_MERPCT, [&] { return kor.MeasureVsbMerRmsPct(); }},
               {MP_EVM, [&] { return kor.MeasureVsbEvmRms(); }}},
              korPAR, kCarrier);
  g.ModeGroup({{MP_PV, [&] { return kor.MeasureVsbPvPilotValue(); }},
               {MP_PVAE, [&] { return kor.MeasureVsbPvAmplErr(); }},
               {MP_PVSPR, [&] { return kor.MeasureVsbPvSigPilotRatio(); }}},
              korPV, kCarrier);

  // Bit error ratios and segment errors, back in korNORM.
  g.BitErrors({{MP_BRS, [&] { return kor.MeasureBerBeforeRS(); }},
               {MP_ARS, [&] { return kor.MeasureBerAfterRS(); }},
               {MP_SER, [&] { return kor.MeasureSegErrRatio(); }}},
              MP_SES, [&] { return kor.MeasureSegErrPerSec(); }, korNORM, BerSamples());
  seq.StopPoint();
  g.ClearSettling();

  // Sync and data errors: the second snapshot.
  g.AlarmSecond(MP_SY, MP_DE, [&] { return ReadAlarmTimes(); });

  // Spectrum shoulders through the 8 MHz SAW filter over +-4 MHz in korSP_2.
  process::MeasureGroups::ShoulderSaw saw;
  saw.AutoSaw = AutoShoulderSAW() == korOn;
  saw.Chosen = korSaw8MHz;
  saw.ReadSaw = [&] { return static_cast<int32_t>(kor.StatusSawFilterBW()); };
  saw.SetSaw = [&](int32_t bw) { kor.setStatusSawFilterBW(static_cast<KorStatusSawFilterBWs>(bw)); };
  saw.Spectrum = {korSP_2,
                  {[&] { kor.setMeasureFdSpectrumStartFreq(-4000000); },
                   [&] { kor.setMeasureFdSpectrumStopFreq(4000000); }}};
  seq.StopPoint(2);
  g.ShoulderPrepare(MP_FSL, MP_FSU, saw);
  seq.StopPoint();
  g.Shoulder(MP_FSL, [&] { return kor.MeasureFdSpectrumShoulderLower(); }, 2);
  seq.StopPoint();
  g.Shoulder(MP_FSU, [&] { return kor.MeasureFdSpectrumShoulderUpper(); }, 2);
  seq.StopPoint();
  // A switched filter leaves the receiver not tuned as the row was.
  if (g.ShoulderRestore(saw, mintPendingSaw)) mdblLastFrequency = -1;
}

}  // namespace vel::process::cx
