// Level and signal-quality measurements of the demodulated 8VSB signal. Each is a
// number read; they differ in query and in the measurement modes they run in.
#include "driver/Cx/clsKorCx.h"

namespace vel::driver::cx {
namespace {

using driver::PropertySpec;

// The modes in which the receiver keeps its MER and EVM figures up to date.
const std::vector<int32_t> kQualityModes = {korNORM, korPAR, korAPH, korAGD, korPOL, korEPAT, korHIST};

const PropertySpec kMeasurePilotFreqOffset{
    .name = "MeasurePilotFreqOffset",
    .query = "READ:ATSC:FREQ:OFFSET?",
    .modes = {korNORM},
};

const PropertySpec kMeasureVsbMerRmsDb{
    .name = "MeasureVsbMerRmsDb",
    .query = "READ:ATSC:MER:RMS?",
    .modes = kQualityModes,
};

const PropertySpec kMeasureVsbMerRmsPct{
    .name = "MeasureVsbMerRmsPct",
    .query = "READ:ATSC:MERP:RMS?",
    .modes = kQualityModes,
};

// Refused outside PAR also during a stop request.
const PropertySpec kMeasureVsbMerPeakPct{
    .name = "MeasureVsbMerPeakPct",
    .query = "READ:ATSC:MERP:PEAK?",
    .modes = {korPAR},
    .modeGuardOnStop = true,
};

const PropertySpec kMeasureVsbEvmPeak{
    .name = "MeasureVsbEvmPeak",
    .query = "READ:ATSC:EVM:PEAK?",
    .modes = {korPAR},
    .stopFirst = true,
};

const PropertySpec kMeasureVsbEvmRms{
    .name = "MeasureVsbEvmRms",
    .query = "READ:ATSC:EVM:RMS?",
    .modes = kQualityModes,
};

const PropertySpec kMeasureSymbolRateOffset{
    .name = "MeasureSymbolRateOffset",
    .query = "READ:ATSC:SYMBOL:OFFSET?",
    .modes = {korNORM},
};

const PropertySpec kMeasureVsbPhaseJitter{
    .name = "MeasureVsbPhaseJitter",
    .query = "READ:ATSC:JITTER?",
    .modes = {korPAR},
    .stopFirst = true,
};

const PropertySpec kMeasureVsbSignalToNoiseRatio{
    .name = "MeasureVsbSignalToNoiseRatio",
    .query = "READ:ATSC:SIGNAL:NOISE?",
    .modes = {korPAR},
    .stopFirst = true,
};

// Firmware before 4.8 reports the pilot offset in kHz.
constexpr double kOffsetInHzFrom = 4.8;

}  // namespace

double clsKorCx::MeasurePilotFreqOffset() {
  double scale = 1;
  // Inside the read's handler: a failed identity read fails the offset read.
  const double offset = GetNumber(kMeasurePilotFreqOffset, {.onValue = [&](double) {
                                    if (driver::ReadNumber(FirmwareVersion()) < kOffsetInHzFrom) scale = 1000;
                                  }});
  return offset * scale;
}

double clsKorCx::MeasureVsbMerRmsDb() { return GetNumber(kMeasureVsbMerRmsDb); }
double clsKorCx::MeasureVsbMerRmsPct() { return GetNumber(kMeasureVsbMerRmsPct); }
double clsKorCx::MeasureVsbMerPeakPct() { return GetNumber(kMeasureVsbMerPeakPct); }
double clsKorCx::MeasureVsbEvmPeak() { return GetNumber(kMeasureVsbEvmPeak); }
double clsKorCx::MeasureVsbEvmRms() { return GetNumber(kMeasureVsbEvmRms); }
double clsKorCx::MeasureSymbolRateOffset() { return GetNumber(kMeasureSymbolRateOffset); }
double clsKorCx::MeasureVsbPhaseJitter() { return GetNumber(kMeasureVsbPhaseJitter); }
double clsKorCx::MeasureVsbSignalToNoiseRatio() { return GetNumber(kMeasureVsbSignalToNoiseRatio); }

}  // namespace vel::driver::cx
