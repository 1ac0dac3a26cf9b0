// The measurements that come as several numbers in one reply: the echo pattern (ten
// attenuation and delay pairs) and the two jitter tables (seven value and frequency
// pairs), each fetched with one query and kept until the next measurement, and the
// frequency responses, whose one query answers with a pair.
#include "driver/qam/clsKorQam.h"

namespace vel::driver::qam {
namespace {

using driver::PropertySpec;

// The echo peaks, found behind the adaptive equaliser.
const PropertySpec kMeasureTdEchoPattern{
    .name = "MeasureTdEchoPattern",
    .query = "READ:QAM:EPATTERN:PEAK?",
    .modes = {korEPAT},
    .stopFirst = true,
};

// The jitter tables are refused in any other mode, also during a stop.
const PropertySpec kMeasureFdJitterAmplitude{
    .name = "MeasureFdJitterAmplitude",
    .query = "READ:QAM:JITT?",
    .modes = {korAJIT},
    .modeGuardOnStop = true,
};
// The phase table is asked for in the amplitude-jitter mode with the amplitude query:
// the receiver's one jitter reply may carry both tables, and korPJIT is refused. No
// caller of the driver measures phase jitter, so the rule is kept as the receiver's
// interface has it.
const PropertySpec kMeasureFdJitterPhase{
    .name = "MeasureFdJitterPhase",
    .query = "READ:QAM:JITT?",
    .modes = {korAJIT},
    .modeGuardOnStop = true,
};

// One query for all three responses: the amplitude first, then the phase (korAPH) or
// the group delay (korAGD).
constexpr std::string_view kResponseQuery = "READ:QAM:AMPL_PHAS_GD:VALUE?";
const PropertySpec kMeasureFdAmplitudeResponse{
    .name = "MeasureFdAmplitudeResponse",
    .query = kResponseQuery,
    .modes = {korAGD, korAPH},
    .stopFirst = true,
};
const PropertySpec kMeasureFdPhaseResponse{
    .name = "MeasureFdPhaseResponse",
    .query = kResponseQuery,
    .modes = {korAPH},
    .stopFirst = true,
};
const PropertySpec kMeasureFdGroupDelayResponse{
    .name = "MeasureFdGroupDelayResponse",
    .query = kResponseQuery,
    .modes = {korAGD},
    .stopFirst = true,
};

}  // namespace

// ---- echo pattern ----

// Off or frozen, the equaliser shows no echoes worth reading; a refusal leaves the
// stored pattern as it was.
void clsKorQam::MeasureTdEchoPattern() {
  const auto& row = kMeasureTdEchoPattern;
  mstrPrefix = "---";
  GuardMode(row);
  const bool blnStopped = mobjPacelet.StopRequested();
  const KorSpecFuncEqualizers equalizer = SpecFuncEqualizer();
  if (!blnStopped && equalizer != korEqualizerOn)
    Raise(std::string(row.name), kordrv::Raised(kordrvBadMeasureMode), "Wrong equalizer mode selected");
  FetchTable(row, mobjEchoPattern, mblnEchoPatternValid);
}

double clsKorQam::EchoPatternAtten(int16_t intNumber) {
  return TableCell("EchoPatternAtten", mobjEchoPattern, mblnEchoPatternValid, [&] { MeasureTdEchoPattern(); },
                   intNumber, 0, true);
}
double clsKorQam::EchoPatternDelay(int16_t intNumber) {
  return TableCell("EchoPatternDelay", mobjEchoPattern, mblnEchoPatternValid, [&] { MeasureTdEchoPattern(); },
                   intNumber, 1, true);
}

// ---- jitter: nothing but the next measurement of the same table drops a table ----

void clsKorQam::MeasureFdJitterAmplitude() {
  GuardMode(kMeasureFdJitterAmplitude);
  FetchTable(kMeasureFdJitterAmplitude, mobjAmplitudeJitter, mblnAmplitudeJitterValid);
}
void clsKorQam::MeasureFdJitterPhase() {
  GuardMode(kMeasureFdJitterPhase);
  FetchTable(kMeasureFdJitterPhase, mobjPhaseJitter, mblnPhaseJitterValid);
}

double clsKorQam::AmplitudeJitterValue(int16_t intNumber) {
  return TableCell("AmplitudeJitterValue", mobjAmplitudeJitter, mblnAmplitudeJitterValid,
                   [&] { MeasureFdJitterAmplitude(); }, intNumber, 0, true);
}
double clsKorQam::AmplitudeJitterFreq(int16_t intNumber) {
  return TableCell("AmplitudeJitterFreq", mobjAmplitudeJitter, mblnAmplitudeJitterValid,
                   [&] { MeasureFdJitterAmplitude(); }, intNumber, 1, true);
}
double clsKorQam::PhaseJitterValue(int16_t intNumber) {
  return TableCell("PhaseJitterValue", mobjPhaseJitter, mblnPhaseJitterValid, [&] { MeasureFdJitterPhase(); },
                   intNumber, 0, true);
}
double clsKorQam::PhaseJitterFreq(int16_t intNumber) {
  return TableCell("PhaseJitterFreq", mobjPhaseJitter, mblnPhaseJitterValid, [&] { MeasureFdJitterPhase(); },
                   intNumber, 1, true);
}

// ---- frequency responses: each read waits for the receiver's pair ----

double clsKorQam::MeasureFdAmplitudeResponse() { return ResponseRead(kMeasureFdAmplitudeResponse, false); }
double clsKorQam::MeasureFdPhaseResponse() { return ResponseRead(kMeasureFdPhaseResponse, true); }
double clsKorQam::MeasureFdGroupDelayResponse() { return ResponseRead(kMeasureFdGroupDelayResponse, true); }

}  // namespace vel::driver::qam
