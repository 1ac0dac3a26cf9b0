// The frequency-domain channel responses and their detector. One query serves all three
// responses: its reply is a pair, the amplitude response first and then the phase
// response (measurement mode APH) or the group delay (AGD).
#include "driver/Cx/clsKorCx.h"

namespace vel::driver::cx {
namespace {

using driver::PropertySpec;
using driver::Unrecognised;

constexpr const char* kResponseQuery = "READ:ATSC:AMPL_PHAS_GD:VALUE?";
// Tries of the query until its reply holds a pair of numbers.
constexpr int kResponseTries = 10;

const PropertySpec kMeasureFdPhaseResponse{
    .name = "MeasureFdPhaseResponse",
    .modes = {korAPH},
    .stopFirst = true,
};

const PropertySpec kMeasureFdGroupDelayResponse{
    .name = "MeasureFdGroupDelayResponse",
    .modes = {korAGD},
    .stopFirst = true,
};

const PropertySpec kMeasureFdAmplitudeResponse{
    .name = "MeasureFdAmplitudeResponse",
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

// The receiver answers with a single number (or none) while the response is still
// being measured, so the read asks again, 1 s apart, until a pair comes. A reply of
// "---" is already asked for again by the command layer, and "---,---" parses as the
// pair 0, 0 with the prefix "---": no value, but no error either.
double clsKorCx::ResponseRead(const driver::PropertySpec& row, bool blnSecond) {
  GuardMode(row);
  double dblResult = 0;
  Armed(row, driver::Direction::Get, [&] {
    std::string reply;
    for (int intTry = 1; intTry <= kResponseTries; ++intTry) {
      mstrPrefix = "---";
      SendCommand(kResponseQuery, &reply);
      if (mobjPacelet.StopRequested()) return;
      if (ParseValuePair(reply)) {
        dblResult = blnSecond ? mdblPairValue2 : mdblPairValue1;
        return;
      }
      mobjPacelet.Wait(1);
    }
    RaiseDirect(std::string(row.name), kordrv::Raised(kordrvQueryFailed),
                "Invalid Kor response string (" + reply + ")");
  });
  return dblResult;
}

double clsKorCx::MeasureFdPhaseResponse() { return ResponseRead(kMeasureFdPhaseResponse, true); }
double clsKorCx::MeasureFdGroupDelayResponse() { return ResponseRead(kMeasureFdGroupDelayResponse, true); }
double clsKorCx::MeasureFdAmplitudeResponse() { return ResponseRead(kMeasureFdAmplitudeResponse, false); }

KorFdDetectors clsKorCx::MeasureFdDetector() { return static_cast<KorFdDetectors>(GetWord(kMeasureFdDetector)); }
void clsKorCx::setMeasureFdDetector(KorFdDetectors value) { Let(kMeasureFdDetector, value); }

}  // namespace vel::driver::cx
