// Amplitude and phase jitter: seven readings (value and frequency) fetched with one
// query into the amplitude or the phase table, kept until that table is measured
// again; and the jitter application (continuous wave or noise).
#include "driver/Cx/clsKorCx.h"

#include "platform/runtime/Runtime.h"

namespace vel::driver::cx {
namespace {

using driver::NumberForm;
using driver::PropertySpec;

// Both tables come from the amplitude-jitter mode, whose reply holds the phase readings
// too; the guards look at the mode whatever the stop request.
const PropertySpec kMeasureFdJitterAmplitude{
    .name = "MeasureFdJitterAmplitude",
    .query = "READ:ATSC:JITT:VAL?",
    .modes = {korAJIT},
    .modeGuardOnStop = true,
};

const PropertySpec kMeasureFdJitterPhase{
    .name = "MeasureFdJitterPhase",
    .query = "READ:ATSC:JITT:VAL?",
    .modes = {korAJIT},
    .modeGuardOnStop = true,
};

// The value goes out as a bare digit after the header's blank.
const PropertySpec kMeasureFdJitterApplication{
    .name = "MeasureFdJitterApplication",
    .header = "SENS:ATSC:JITT:APPL ",
    .form = NumberForm::General,
    .min = korFdJitterCW,
    .max = korFdJitterNoise,
    .invalid = "MeasureFdJitterApplication value out of range",
    .query = "SENS:ATSC:JITT:APPL?",
};

}  // namespace

void clsKorCx::MeasureFdJitterAmplitude() {
  GuardMode(kMeasureFdJitterAmplitude);
  FetchTable(kMeasureFdJitterAmplitude, mobjAmplitudeJitter, mblnAmplitudeJitterValid);
}

void clsKorCx::MeasureFdJitterPhase() {
  GuardMode(kMeasureFdJitterPhase);
  FetchTable(kMeasureFdJitterPhase, mobjPhaseJitter, mblnPhaseJitterValid);
}

double clsKorCx::AmplitudeJitterValue(int16_t intNumber) {
  return TableCell("AmplitudeJitterValue", mobjAmplitudeJitter, mblnAmplitudeJitterValid,
                   [&] { MeasureFdJitterAmplitude(); }, intNumber, 0, false);
}

double clsKorCx::AmplitudeJitterFreq(int16_t intNumber) {
  return TableCell("AmplitudeJitterFreq", mobjAmplitudeJitter, mblnAmplitudeJitterValid,
                   [&] { MeasureFdJitterAmplitude(); }, intNumber, 1, false);
}

double clsKorCx::PhaseJitterValue(int16_t intNumber) {
  return TableCell("PhaseJitterValue", mobjPhaseJitter, mblnPhaseJitterValid, [&] { MeasureFdJitterPhase(); },
                   intNumber, 0, false);
}

double clsKorCx::PhaseJitterFreq(int16_t intNumber) {
  return TableCell("PhaseJitterFreq", mobjPhaseJitter, mblnPhaseJitterValid, [&] { MeasureFdJitterPhase(); },
                   intNumber, 1, false);
}

void clsKorCx::setMeasureFdJitterApplication(KorFdJitterApplications value) {
  Let(kMeasureFdJitterApplication, value);
}

// Departs from the other reads: no stop check, so that a reply that arrived is read
// also during a stop, and a number is required (any other reply fails the read).
KorFdJitterApplications clsKorCx::MeasureFdJitterApplication() {
  const auto& row = kMeasureFdJitterApplication;
  mstrPrefix = "---";
  int32_t lngValue = 0;
  Armed(row, driver::Direction::Get, [&] {
    std::string reply;
    SendCommand(std::string(row.query), &reply);
    lngValue = rt::CLng(rt::CDbl(ParseResponse(reply)));
  });
  return static_cast<KorFdJitterApplications>(lngValue);
}

}  // namespace vel::driver::cx
