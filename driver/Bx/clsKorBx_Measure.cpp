// Bit error ratios and lock states, the OFDM quality values, the crest factor and the
// noise generator: one query each, the number of the reply as the receiver gives it.
#include <cmath>

#include "driver/Bx/clsKorBx.h"
#include "driver/core/KorWholeNumber.h"
#include "platform/runtime/Runtime.h"

namespace vel::driver::bx {
namespace {

using driver::Conversion;
using driver::NumberForm;
using driver::PropertySpec;
using driver::Unrecognised;

// ---- bit error ratios and lock states: every measurement mode ----

const PropertySpec kMeasureResetBer{.name = "MeasureResetBer", .header = "SENS:DVBT:BER:RES"};
const PropertySpec kMeasureBerBeforeVit{
    .name = "MeasureBerBeforeVit", .query = "READ:DVBT:BER:BVIT?", .conversion = driver::Conversion::Ber};
const PropertySpec kMeasureBerBeforeRS{
    .name = "MeasureBerBeforeRS", .query = "READ:DVBT:BER:BRS?", .conversion = driver::Conversion::Ber};
const PropertySpec kMeasureBerAfterRS{
    .name = "MeasureBerAfterRS", .query = "READ:DVBT:BER:ARS?", .conversion = driver::Conversion::Ber};
const PropertySpec kMeasureCarrierLoopOutOfLock{.name = "MeasureCarrierLoopOutOfLock",
                                                .query = "READ:DVBT:OFDM:UNLOCKED?"};
// The receiver answers whether the stream is locked.
const PropertySpec kMeasureMpegTsUnSync{.name = "MeasureMpegTsUnSync", .query = "READ:DVBT:MPEG:TS:LOCKED?", .negate = true};

// The let writes "SENS:", the get asks "SENSE:"; any count goes out, in plain digits.
const PropertySpec kSpecFuncMinBerIntegration{
    .name = "SpecFuncMinBerIntegration",
    .header = "SENS:DVBT:BERATE:INTEGRATION ",
    .form = NumberForm::General,
    .query = "SENSE:DVBT:BERATE:INTEGRATION?",
    .expect = "1,10,100,1000",
    .conversion = Conversion::Int16,
};

// ---- OFDM quality ----

PropertySpec Quality(std::string_view name, std::string_view query, std::vector<int32_t> modes = {}) {
  return {.name = name, .query = query, .modes = std::move(modes)};
}

const PropertySpec kMeasureTsBitrate = Quality("MeasureTsBitrate", "READ:DVBT:TS:BITRATE?");
const PropertySpec kMeasureBitrateOffset = Quality("MeasureBitrateOffset", "READ:DVBT:BITRATE:OFFSET?");
// In kHz from the receiver.
const PropertySpec kMeasureFrequencyOffset = Quality("MeasureFrequencyOffset", "READ:DVBT:FREQ:OFFSET?", {korNORM});
const PropertySpec kMeasureOfdmCarrierSuppression =
    Quality("MeasureOfdmCarrierSuppression", "READ:DVBT:CARRIER:SUPPRESSION?", {korPAR});
const PropertySpec kMeasureOfdmCarrierSuppressionPhase =
    Quality("MeasureOfdmCarrierSuppressionPhase", "READ:DVBT:CARRIER:SUPPRESSION:PHASE?", {korPAR});
const PropertySpec kMeasureOfdmMerRmsDb = Quality("MeasureOfdmMerRmsDb", "READ:DVBT:MER:RMS? DB", {korHIST, korPAR});
const PropertySpec kMeasureOfdmMerRmsPct = Quality("MeasureOfdmMerRmsPct", "READ:DVBT:MER:RMS? PCT", {korHIST, korPAR});
const PropertySpec kMeasureOfdmPhaseJitter = Quality("MeasureOfdmPhaseJitter", "READ:DVBT:JITTER?", {korPAR});
const PropertySpec kMeasureOfdmIqPhaseError = Quality("MeasureOfdmIqPhaseError", "READ:DVBT:IQ:QERROR?", {korPAR});
const PropertySpec kMeasureOfdmIqAmplImbalance =
    Quality("MeasureOfdmIqAmplImbalance", "READ:DVBT:IQ:IMBALANCE?", {korPAR});
const PropertySpec kMeasureOfdmSignalToNoiseRatio =
    Quality("MeasureOfdmSignalToNoiseRatio", "READ:DVBT:SIGNAL:NOISE?", {korPAR});
const PropertySpec kMeasureOfdmAverage = Quality("MeasureOfdmAverage", "READ:DVBT:AVERAGE:PROGRESS?", {korPAR});
// The one guard of the family that refuses during a stop too.
const PropertySpec kMeasureOfdmMerPeakPct{
    .name = "MeasureOfdmMerPeakPct", .query = "READ:DVBT:MER:PEAK? PCT", .modes = {korPAR}, .modeGuardOnStop = true};

// ---- crest factor: the stop request is read before the mode ----

PropertySpec Crest(std::string_view name, std::string_view query) {
  return {.name = name, .query = query, .modes = {korADIS, korCCDF, korCENV}, .stopFirst = true};
}

const PropertySpec kMeasureTdCcdfCrestFactorMargin = Crest("MeasureTdCcdfCrestFactorMargin", "READ:DVBT:CREST:MARGIN?");
const PropertySpec kMeasureTdCcdfCrestFactorMax = Crest("MeasureTdCcdfCrestFactorMax", "READ:DVBT:CREST:MAX?");
const PropertySpec kMeasureTdCcdfCrestFactorCurrent =
    Crest("MeasureTdCcdfCrestFactorCurrent", "READ:DVBT:CREST:CURRENT?");
const PropertySpec kMeasureTdCrestFactorAqu = Crest("MeasureTdCrestFactorAqu", "READ:DVBT:CRES:ACQ?");

// ---- noise generator: every mode ----

// The switch and the C/N value report a failed let as a failed query.
const PropertySpec kMeasureCdAddNoise{
    .name = "MeasureCdAddNoise",
    .header = "SENS:DVBT:NOISE:MODE ",
    .words = {{korOff, "OFF"}, {korOn, "ON"}},
    .query = "SENS:DVBT:NOISE:MODE?",
    .replies = {{korOff, "OFF"}, {korOff, "0"}, {korOn, "ON"}, {korOn, "1"}},
    .unknownText = "Device reported an unrecognised measurement mode (%r)",
    .failNumber = kordrv::Raised(kordrvQueryFailed),
};

// The failures name the member with a blank after it ("Let MeasureCdAddNoiseCn  failed",
// source "clsKorBx.MeasureCdAddNoiseCn "); the range check (setMeasureCdAddNoiseCn)
// names it without.
const PropertySpec kMeasureCdAddNoiseCn{
    .name = "MeasureCdAddNoiseCn ",
    .header = "SENS:DVBT:NOISE ",
    .form = NumberForm::Plain,
    .query = "SENS:DVBT:NOISE?",
    .failNumber = kordrv::Raised(kordrvQueryFailed),
};

const PropertySpec kMeasureCdSymbolCount{
    .name = "MeasureCdSymbolCount",
    .header = "SENS:DVBT:INT:COUN ",
    .form = NumberForm::Plain,
    .min = 1,
    .max = 99999,
    .query = "SENS:DVBT:INT:COUN?",
};

}  // namespace

// ---- bit error ratios and lock states ----

void clsKorBx::MeasureResetBer() { Method(kMeasureResetBer); }
double clsKorBx::MeasureBerBeforeVit() { return GetNumber(kMeasureBerBeforeVit); }
double clsKorBx::MeasureBerBeforeRS() { return GetNumber(kMeasureBerBeforeRS); }
double clsKorBx::MeasureBerAfterRS() { return GetNumber(kMeasureBerAfterRS); }

// A loss of lock makes the kept impulse response stale.
bool clsKorBx::MeasureCarrierLoopOutOfLock() {
  return GetBool(kMeasureCarrierLoopOutOfLock, {.onValue = [&](double lost) {
                   if (lost != 0) SignalPathChanged();
                 }});
}
bool clsKorBx::MeasureMpegTsUnSync() {
  return GetBool(kMeasureMpegTsUnSync, {.onValue = [&](double lost) {
                   if (lost != 0) SignalPathChanged();
                 }});
}

KorSpecFuncMinBerIntegrations clsKorBx::SpecFuncMinBerIntegration() {
  return static_cast<KorSpecFuncMinBerIntegrations>(GetNumber(kSpecFuncMinBerIntegration));
}
void clsKorBx::setSpecFuncMinBerIntegration(KorSpecFuncMinBerIntegrations value) {
  Let(kSpecFuncMinBerIntegration, value);
}

// ---- OFDM quality ----

double clsKorBx::MeasureTsBitrate() { return GetNumber(kMeasureTsBitrate); }
double clsKorBx::MeasureBitrateOffset() { return GetNumber(kMeasureBitrateOffset); }
double clsKorBx::MeasureFrequencyOffset() {
  double hertz = 0;
  GetNumber(kMeasureFrequencyOffset, {.onValue = [&](double kilohertz) { hertz = kilohertz * 1000; },
                                      .check = [](double kilohertz, const std::string&) {
                                        if (!std::isfinite(kilohertz * 1000)) RaiseRuntime(rt::Overflow);
                                      }});
  return hertz;
}
double clsKorBx::MeasureOfdmCarrierSuppression() { return GetNumber(kMeasureOfdmCarrierSuppression); }
double clsKorBx::MeasureOfdmCarrierSuppressionPhase() { return GetNumber(kMeasureOfdmCarrierSuppressionPhase); }
double clsKorBx::MeasureOfdmMerRmsDb() { return GetNumber(kMeasureOfdmMerRmsDb); }
double clsKorBx::MeasureOfdmMerRmsPct() { return GetNumber(kMeasureOfdmMerRmsPct); }
double clsKorBx::MeasureOfdmMerPeakPct() { return GetNumber(kMeasureOfdmMerPeakPct); }
double clsKorBx::MeasureOfdmPhaseJitter() { return GetNumber(kMeasureOfdmPhaseJitter); }
double clsKorBx::MeasureOfdmIqPhaseError() { return GetNumber(kMeasureOfdmIqPhaseError); }
double clsKorBx::MeasureOfdmIqAmplImbalance() { return GetNumber(kMeasureOfdmIqAmplImbalance); }
double clsKorBx::MeasureOfdmSignalToNoiseRatio() { return GetNumber(kMeasureOfdmSignalToNoiseRatio); }
int16_t clsKorBx::MeasureOfdmAverage() { return GetPolledCount(kMeasureOfdmAverage); }

// ---- crest factor ----

double clsKorBx::MeasureTdCcdfCrestFactorMargin() { return GetNumber(kMeasureTdCcdfCrestFactorMargin); }
double clsKorBx::MeasureTdCcdfCrestFactorMax() { return GetNumber(kMeasureTdCcdfCrestFactorMax); }
double clsKorBx::MeasureTdCcdfCrestFactorCurrent() { return GetNumber(kMeasureTdCcdfCrestFactorCurrent); }
int16_t clsKorBx::MeasureTdCrestFactorAqu() { return GetPolledCount(kMeasureTdCrestFactorAqu); }

// ---- noise generator ----

KorSwitchStates clsKorBx::MeasureCdAddNoise() { return static_cast<KorSwitchStates>(GetWord(kMeasureCdAddNoise)); }
void clsKorBx::setMeasureCdAddNoise(KorSwitchStates value) { Let(kMeasureCdAddNoise, value); }

double clsKorBx::MeasureCdAddNoiseCn() { return GetNumber(kMeasureCdAddNoiseCn); }
void clsKorBx::setMeasureCdAddNoiseCn(double value) {
  if (!(value >= 2 && value <= 56))
    Raise("MeasureCdAddNoiseCn", kordrv::Raised(kordrvInvalidPropertyValue),
          "Invalid property value (MeasureCdAddNoiseCn = " + driver::GeneralNumberText(value) + ")");
  // The value as the user's number text shows it (15 digits), read back and written
  // with "." for the receiver.
  Let(kMeasureCdAddNoiseCn, rt::CDbl(rt::CStr(value)));
}

int32_t clsKorBx::MeasureCdSymbolCount() {
  int32_t lngCount = 0;
  GetNumber(kMeasureCdSymbolCount, driver::WholeNumber32(lngCount));
  return lngCount;
}
void clsKorBx::setMeasureCdSymbolCount(int32_t value) { Let(kMeasureCdSymbolCount, value); }

}  // namespace vel::driver::bx
