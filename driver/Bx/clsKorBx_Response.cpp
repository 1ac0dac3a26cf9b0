// The frequency responses (amplitude with phase or group delay, one reply for a pair)
// and the impulse response: 25 echoes fetched with one query and kept as the receiver
// wrote them, until the signal path changes.
#include "driver/Bx/clsKorBx.h"

namespace vel::driver::bx {
namespace {

using driver::PropertySpec;

// Phase (APH) or group delay (AGD) is the second value of the pair.
PropertySpec Response(std::string_view name, std::vector<int32_t> modes) {
  return {.name = name, .query = "READ:DVBT:AMPL_PHAS_GD:VALUE?", .modes = std::move(modes)};
}
const PropertySpec kMeasureFdAmplitudeResponse = Response("MeasureFdAmplitudeResponse", {korAPH, korAGD});
const PropertySpec kMeasureFdPhaseResponse = Response("MeasureFdPhaseResponse", {korAPH});
const PropertySpec kMeasureFdGroupDelayResponse = Response("MeasureFdGroupDelayResponse", {korAGD});

// A method that fails as a query.
const PropertySpec kMeasureTdImpulseResponse{
    .name = "MeasureTdImpulseResponse", .query = "READ:DVBT:IRESPONSE:PEAK?", .modes = {korIR_1}};

}  // namespace

double clsKorBx::MeasureFdAmplitudeResponse() { return ResponseRead(kMeasureFdAmplitudeResponse, false); }
double clsKorBx::MeasureFdPhaseResponse() { return ResponseRead(kMeasureFdPhaseResponse, true); }
double clsKorBx::MeasureFdGroupDelayResponse() { return ResponseRead(kMeasureFdGroupDelayResponse, true); }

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
