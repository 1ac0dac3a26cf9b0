// The measurements that come as several numbers in one reply: the echo pattern (ten
// attenuation and delay pairs), fetched with one query and kept until the signal path
// changes, and the frequency responses, whose one query answers with a pair; and the
// responses' detector. The jitter tables are the core's (KorJitterDriver), over the
// query the constructor names.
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

// The three responses and their detector, worded as family Cx words them.
const driver::ResponseRows& Responses() {
  static const driver::ResponseRows rows("QAM", korAPH, korAGD, true);
  return rows;
}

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

// ---- frequency responses: each read waits for the receiver's pair ----

double clsKorQam::MeasureFdAmplitudeResponse() { return ResponseRead(Responses().amplitude, false); }
double clsKorQam::MeasureFdPhaseResponse() { return ResponseRead(Responses().phase, true); }
double clsKorQam::MeasureFdGroupDelayResponse() { return ResponseRead(Responses().groupDelay, true); }

KorFdDetectors clsKorQam::MeasureFdDetector() { return static_cast<KorFdDetectors>(GetWord(Responses().detector)); }
void clsKorQam::setMeasureFdDetector(KorFdDetectors value) { Let(Responses().detector, value); }

}  // namespace vel::driver::qam
