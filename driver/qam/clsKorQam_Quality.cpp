// The QAM quality readings, the bit error ratios, the transport stream's bit rate and
// its errors (under the family's rows), the alarm report, and the crest factor and CCDF
// readings. Each is a number read; they differ in query and in the measurement modes
// they run in, and in how their guard reads the mode (columns of the rows below).
#include "driver/qam/clsKorQam.h"
#include "driver/core/KorWholeNumber.h"

namespace vel::driver::qam {
namespace {

using driver::PropertySpec;

// The modes in which the receiver keeps its MER and EVM figures up to date.
const std::vector<int32_t> kMerModes = {korNORM, korHIST, korPAR};
// The constellation readings, in korPAR.
const std::vector<int32_t> kParMode = {korPAR};

// The stop request first, then the mode; a failed mode read is the member's own failure.
const PropertySpec kMeasureQamCarrierSuppression{.name = "MeasureQamCarrierSuppression",
                                                 .query = "READ:QAM:CARRIER:SUPPRESSION?",
                                                 .modes = kParMode,
                                                 .stopFirst = true,
                                                 .guardArmed = true};
const PropertySpec kMeasureQamMerRmsDb{.name = "MeasureQamMerRmsDb", .query = "READ:QAM:MER:RMS?", .modes = kMerModes};
const PropertySpec kMeasureQamMerRmsPct{
    .name = "MeasureQamMerRmsPct", .query = "READ:QAM:MERPERCENT:RMS?", .modes = kMerModes};
const PropertySpec kMeasureQamEvmRms{.name = "MeasureQamEvmRms", .query = "READ:QAM:EVM:RMS?", .modes = kMerModes};
const PropertySpec kMeasureSymbolRateOffset{
    .name = "MeasureSymbolRateOffset", .query = "READ:QAM:SYMBOL:OFFSET?", .modes = {korNORM}};
const PropertySpec kMeasureQamPhaseJitter{.name = "MeasureQamPhaseJitter",
                                          .query = "READ:QAM:JITTER?",
                                          .modes = kParMode,
                                          .stopFirst = true,
                                          .guardArmed = true};
const PropertySpec kMeasureQamIqQuadError{.name = "MeasureQamIqQuadError",
                                          .query = "READ:QAM:IQ:PHERROR?",
                                          .modes = kParMode,
                                          .stopFirst = true,
                                          .guardArmed = true};
const PropertySpec kMeasureQamIqAmplImbalance{.name = "MeasureQamIqAmplImbalance",
                                              .query = "READ:QAM:IQ:IMBALANCE?",
                                              .modes = kParMode,
                                              .stopFirst = true,
                                              .guardArmed = true};
const PropertySpec kMeasureQamSignalToNoiseRatio{
    .name = "MeasureQamSignalToNoiseRatio", .query = "READ:QAM:SIGNAL:NOISE?", .modes = kParMode, .stopFirst = true};
// Refused outside korPAR also during a stop request.
const PropertySpec kMeasureQamMerPeakPct{
    .name = "MeasureQamMerPeakPct", .query = "READ:QAM:MERP:PEAK?", .modes = kParMode, .modeGuardOnStop = true};
const PropertySpec kMeasureQamEvmPeak{
    .name = "MeasureQamEvmPeak", .query = "READ:QAM:EVM:PEAK?", .modes = kParMode, .stopFirst = true};

// The ratio comes first, the integration progress in brackets behind it ("(3/10)"):
// the caller reads it from Postfix.
const PropertySpec kMeasureResetBer{.name = "MeasureResetBer", .header = "SENS:QAM:BER:RES"};
const PropertySpec kMeasureBERBeforeRS{
    .name = "MeasureBERBeforeRS", .query = "READ:QAM:BERATE:BRS?",
    .conversion = driver::Conversion::Ber, .modes = {korNORM}, .guardArmed = true};
const PropertySpec kMeasureBERAfterRS{
    .name = "MeasureBERAfterRS", .query = "READ:QAM:BERATE:ARS?",
    .conversion = driver::Conversion::Ber, .modes = {korNORM}, .guardArmed = true};

const PropertySpec kMeasureTsBitrate{.name = "MeasureTsBitrate", .query = "READ:QAM:TS:BITRATE?"};
const PropertySpec kAlarmStatistics{.name = "AlarmStatistics", .query = "READ:QAM:ALAR:STAT?"};

// Crest factors in the amplitude-distribution modes (the stop request read first and
// skipping the guard); PAPR in korCCDF and korCENV whatever the stop request.
const std::vector<int32_t> kCrestModes = {korADIS, korCENV, korCCDF};
const PropertySpec kMeasureTdCcdfCrestFactorMargin{
    .name = "MeasureTdCcdfCrestFactorMargin", .query = "READ:QAM:CREST:MARGIN?", .modes = kCrestModes, .stopFirst = true};
const PropertySpec kMeasureTdCcdfCrestFactorMax{
    .name = "MeasureTdCcdfCrestFactorMax", .query = "READ:QAM:CREST:MAX?", .modes = kCrestModes, .stopFirst = true};
const PropertySpec kMeasureTdCcdfCrestFactorCurrent{.name = "MeasureTdCcdfCrestFactorCurrent",
                                                    .query = "READ:QAM:CREST:CURRENT?",
                                                    .modes = kCrestModes,
                                                    .stopFirst = true};
const PropertySpec kMeasureTdCrestFactorAqu{
    .name = "MeasureTdCrestFactorAqu", .query = "READ:QAM:CRES:ACQ?", .modes = kCrestModes, .stopFirst = true};
const PropertySpec kMeasureTdCcdfPapr{
    .name = "MeasureTdCcdfPapr", .query = "READ:QAM:CCDF:PAPR?", .modes = {korCCDF, korCENV}, .modeGuardOnStop = true};
const PropertySpec kMeasureTdCcdfPaprDelta{.name = "MeasureTdCcdfPaprDelta",
                                           .query = "READ:QAM:CCDF:PAPR:DELT?",
                                           .modes = {korCCDF, korCENV},
                                           .modeGuardOnStop = true};

}  // namespace

double clsKorQam::MeasureQamCarrierSuppression() { return GetNumber(kMeasureQamCarrierSuppression); }
double clsKorQam::MeasureQamMerRmsDb() { return GetNumber(kMeasureQamMerRmsDb); }
double clsKorQam::MeasureQamMerRmsPct() { return GetNumber(kMeasureQamMerRmsPct); }
double clsKorQam::MeasureQamEvmRms() { return GetNumber(kMeasureQamEvmRms); }
double clsKorQam::MeasureSymbolRateOffset() { return GetNumber(kMeasureSymbolRateOffset); }
double clsKorQam::MeasureQamPhaseJitter() { return GetNumber(kMeasureQamPhaseJitter); }
double clsKorQam::MeasureQamIqQuadError() { return GetNumber(kMeasureQamIqQuadError); }
double clsKorQam::MeasureQamIqAmplImbalance() { return GetNumber(kMeasureQamIqAmplImbalance); }
double clsKorQam::MeasureQamSignalToNoiseRatio() { return GetNumber(kMeasureQamSignalToNoiseRatio); }
double clsKorQam::MeasureQamMerPeakPct() { return GetNumber(kMeasureQamMerPeakPct); }
double clsKorQam::MeasureQamEvmPeak() { return GetNumber(kMeasureQamEvmPeak); }

void clsKorQam::MeasureResetBer() { Method(kMeasureResetBer); }
double clsKorQam::MeasureBERBeforeRS() { return GetNumber(kMeasureBERBeforeRS); }
double clsKorQam::MeasureBERAfterRS() { return GetNumber(kMeasureBERAfterRS); }

double clsKorQam::MeasureTsBitrate() { return GetNumber(kMeasureTsBitrate); }
double clsKorQam::PacketErrorRatio(const driver::PropertySpec& row) { return GetNumber(row); }
int32_t clsKorQam::PacketErrorsPerSecond(const driver::PropertySpec& row) {
  int32_t lngCount = 0;
  GetNumber(row, driver::WholeNumber32(lngCount));
  return lngCount;
}
std::shared_ptr<clsStatistics> clsKorQam::AlarmStatistics() { return ReadAlarmReport<clsStatistics>(kAlarmStatistics); }

double clsKorQam::MeasureTdCcdfCrestFactorMargin() { return GetNumber(kMeasureTdCcdfCrestFactorMargin); }
double clsKorQam::MeasureTdCcdfCrestFactorMax() { return GetNumber(kMeasureTdCcdfCrestFactorMax); }
double clsKorQam::MeasureTdCcdfCrestFactorCurrent() { return GetNumber(kMeasureTdCcdfCrestFactorCurrent); }
int16_t clsKorQam::MeasureTdCrestFactorAqu() { return GetPolledCount(kMeasureTdCrestFactorAqu); }
double clsKorQam::MeasureTdCcdfPapr() { return GetNumber(kMeasureTdCcdfPapr); }
double clsKorQam::MeasureTdCcdfPaprDelta() { return GetNumber(kMeasureTdCcdfPaprDelta); }

}  // namespace vel::driver::qam
