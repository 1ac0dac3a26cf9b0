// The frequency responses (amplitude with phase or group delay, one reply for a pair)
// and the impulse response: 25 echoes fetched with one query and kept as the receiver
// wrote them, until the signal path changes.
#include "driver/Bx/clsKorBx.h"
#include "driver/core/KorResponseRows.h"

namespace vel::driver::bx {
namespace {

using driver::PropertySpec;

// Phase (APH) or group delay (AGD) is the second value of the pair; the mode is checked
// before a stop request is looked at. The family has no response detector.
const driver::ResponseRows& Responses() {
  static const driver::ResponseRows rows("DVBT", korAPH, korAGD, false);
  return rows;
}

// A method that fails as a query.
const PropertySpec kMeasureTdImpulseResponse{
    .name = "MeasureTdImpulseResponse", .query = "READ:DVBT:IRESPONSE:PEAK?", .modes = {korIR_1}};

}  // namespace

double clsKorBx::MeasureFdAmplitudeResponse() { return ResponseRead(Responses().amplitude, false); }
double clsKorBx::MeasureFdPhaseResponse() { return ResponseRead(Responses().phase, true); }
double clsKorBx::MeasureFdGroupDelayResponse() { return ResponseRead(Responses().groupDelay, true); }

void clsKorBx::MeasureTdImpulseResponse() {
  mstrPrefix = "---";
  GuardMode(kMeasureTdImpulseResponse);
  FetchTable(kMeasureTdImpulseResponse, mobjImpulseResponse, mblnImpulseResponseValid);
}

// Both read from the kept response, measured first when there is none.
double clsKorBx::ImpulseResponseAtten(int16_t intNumber) {
  return TableCell("ImpulseResponseAtten", mobjImpulseResponse, mblnImpulseResponseValid,
                   [&] { MeasureTdImpulseResponse(); }, intNumber, 0, true);
}
double clsKorBx::ImpulseResponseDelay(int16_t intNumber) {
  return TableCell("ImpulseResponseDelay", mobjImpulseResponse, mblnImpulseResponseValid,
                   [&] { MeasureTdImpulseResponse(); }, intNumber, 1, true);
}

}  // namespace vel::driver::bx
