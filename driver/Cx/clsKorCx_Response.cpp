// The frequency-domain channel responses and their detector. One query serves all three
// responses: its reply is a pair, the amplitude response first and then the phase
// response (measurement mode APH) or the group delay (AGD).
#include "driver/Cx/clsKorCx.h"

namespace vel::driver::cx {
namespace {

using driver::PropertySpec;
using driver::Unrecognised;

constexpr std::string_view kResponseQuery = "READ:ATSC:AMPL_PHAS_GD:VALUE?";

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

const PropertySpec kMeasureFdAmplitudeResponse{
    .name = "MeasureFdAmplitudeResponse",
    .query = kResponseQuery,
    .modes = {korAPH, korAGD},
    .stopFirst = true,
};

const PropertySpec kMeasureFdDetector{
    .name = "MeasureFdDetector",
    .header = "SENS:ATSC:RESP:DET ",
    .words = {{korFdRMS, "RMS"}, {korFdPEAK, "PEAK"}},
    .invalid = "MeasureFdDetector value out of range",
    .query = "SENS:ATSC:RESP:DET?",
    .expect = "PEAK,RMS",
    .unknown = Unrecognised::Zero,
    .modes = {korAPH, korAGD},
    .stopFirst = true,
    .guardFirst = true,
};

}  // namespace

// Each read waits for a pair (ResponseRead).
double clsKorCx::MeasureFdPhaseResponse() { return ResponseRead(kMeasureFdPhaseResponse, true); }
double clsKorCx::MeasureFdGroupDelayResponse() { return ResponseRead(kMeasureFdGroupDelayResponse, true); }
double clsKorCx::MeasureFdAmplitudeResponse() { return ResponseRead(kMeasureFdAmplitudeResponse, false); }

KorFdDetectors clsKorCx::MeasureFdDetector() { return static_cast<KorFdDetectors>(GetWord(kMeasureFdDetector)); }
void clsKorCx::setMeasureFdDetector(KorFdDetectors value) { Let(kMeasureFdDetector, value); }

}  // namespace vel::driver::cx
