// The frequency-domain channel responses and their detector, from the rows the QAM
// driver words alike under its own header.
#include "driver/Cx/clsKorCx.h"

namespace vel::driver::cx {
namespace {

const driver::ResponseRows& Responses() {
  static const driver::ResponseRows rows("ATSC", korAPH, korAGD, true);
  return rows;
}

}  // namespace

// Each read waits for a pair (ResponseRead).
double clsKorCx::MeasureFdPhaseResponse() { return ResponseRead(Responses().phase, true); }
double clsKorCx::MeasureFdGroupDelayResponse() { return ResponseRead(Responses().groupDelay, true); }
double clsKorCx::MeasureFdAmplitudeResponse() { return ResponseRead(Responses().amplitude, false); }

KorFdDetectors clsKorCx::MeasureFdDetector() { return static_cast<KorFdDetectors>(GetWord(Responses().detector)); }
void clsKorCx::setMeasureFdDetector(KorFdDetectors value) { Let(Responses().detector, value); }

}  // namespace vel::driver::cx
