// The QAM readings, the lock flags and the sync state: one query each.
#include "driver/Ax/clsKorAx.h"

namespace vel::driver::ax {
namespace {

using driver::PropertySpec;

// Fields not named here keep the defaults of PropertySpec, so a plain reading lists no modes and
// no expected words. Rows that need more add it on top.
PropertySpec Reading(std::string_view name, std::string_view query) { return {.name = name, .query = query}; }
// Only in the impulse measurement mode; a stop passes the guard.
PropertySpec MerReading(std::string_view name, std::string_view query) {
  return {.name = name, .query = query, .modes = {korIMP}, .modeGuardOnStop = true};
}
// The receiver answers 1 when locked; the member reports the missing lock.
PropertySpec Unlocked(std::string_view name, std::string_view query) {
  // With the inversion in the row, a reply of 1 gives false and 0 gives true.
  return {.name = name, .query = query, .negate = true};
}

const PropertySpec kFrequencyOffset = Reading("MeasureFrequencyOffset", "READ:QAM:FREQUENCY:OFFSET?");
const PropertySpec kCarrierInterference = Reading("MeasureQamCarrierInterference", "READ:QAM:CARRIER:INTERFERENCE?");
const PropertySpec kCarrierSuppression = Reading("MeasureQamCarrierSuppression", "READ:QAM:CARRIER:SUPPRESSION?");
// The MER rows send the same query and differ only in the word after it (DB, EFF or PEAK), which
// picks the form of the result.
const PropertySpec kMerRmsDb = MerReading("MeasureQamMerRmsDb", "READ:QAM:MER? DB");
// Reads the stop request first; with a stop it reads in any mode.
const PropertySpec kMerRmsPct{
    .name = "MeasureQamMerRmsPct", .query = "READ:QAM:MER? EFF", .modes = {korIMP}, .stopFirst = true};
const PropertySpec kMerPeakPct = MerReading("MeasureQamMerPeakPct", "READ:QAM:MER? PEAK");
const PropertySpec kPhaseJitter = Reading("MeasureQamPhaseJitter", "READ:QAM:PNOISE?");
const PropertySpec kIqPhaseError = Reading("MeasureQamIqPhaseError", "READ:QAM:IQ:PHERROR?");
const PropertySpec kIqAmplImbalance = Reading("MeasureQamIqAmplImbalance", "READ:QAM:IQ:IMBALANCE?");
const PropertySpec kSignalToNoise = Reading("MeasureQamSignalToNoiseRatio", "READ:QAM:SIGNAL:NOISE?");
// Built by a lambda that runs once, because the row is const and its conversion has to be set
// before it is stored.
const PropertySpec kBer = [] {
  PropertySpec p = Reading("MeasureBER", "READ:QAM:BERATE?");
  p.conversion = driver::Conversion::Ber;
  return p;
}();
const PropertySpec kEqualizedUnLocked = Unlocked("MeasureEqualizedUnLocked", "READ:QAM:EQUALIZER:LOCKED?");
const PropertySpec kFrameUnSync = Unlocked("MeasureFrameUnSync", "READ:QAM:FRAME:LOCKED?");
const PropertySpec kCarrierUnSync = Unlocked("MeasureCarrierUnSync", "READ:QAM:CARRIER:LOCKED?");
// The symbol rate's lock is read from the receiver's clock lock.
const PropertySpec kSymbolRateUnSync = Unlocked("MeasureSymbolRateUnSync", "READ:QAM:CLOCK:LOCKED?");
// Its failures are failed commands.
const PropertySpec kStateSync{
    .name = "StateSync",
    .query = "READ:SIGNAL:SYNC?",
    .expect = "NOSY,SYNC",
    .replies = {{1, "SYNC"}},
    .unknown = driver::Unrecognised::Zero,
    .failNumber = kordrv::Raised(kordrv::kCommandFailed),
};

}  // namespace

// Each getter sends its own query, so values read one after another can belong to different
// moments of the signal.
double clsKorAx::MeasureFrequencyOffset() { return GetNumber(kFrequencyOffset); }
double clsKorAx::MeasureQamCarrierInterference() { return GetNumber(kCarrierInterference); }
double clsKorAx::MeasureQamCarrierSuppression() { return GetNumber(kCarrierSuppression); }
// The member makes no mode test of its own: the impulse mode requirement travels in the row and is
// applied by GetNumber.
double clsKorAx::MeasureQamMerRmsDb() { return GetNumber(kMerRmsDb); }
double clsKorAx::MeasureQamMerRmsPct() { return GetNumber(kMerRmsPct); }
double clsKorAx::MeasureQamMerPeakPct() { return GetNumber(kMerPeakPct); }
double clsKorAx::MeasureQamPhaseJitter() { return GetNumber(kPhaseJitter); }
double clsKorAx::MeasureQamIqPhaseError() { return GetNumber(kIqPhaseError); }
double clsKorAx::MeasureQamIqAmplImbalance() { return GetNumber(kIqAmplImbalance); }
double clsKorAx::MeasureQamSignalToNoiseRatio() { return GetNumber(kSignalToNoise); }
double clsKorAx::MeasureBER() { return GetNumber(kBer); }
// GetBool already returns the inverted flag, so true means the lock is missing; inverting it again
// here would report a locked receiver as unlocked.
bool clsKorAx::MeasureEqualizedUnLocked() { return GetBool(kEqualizedUnLocked); }
bool clsKorAx::MeasureFrameUnSync() { return GetBool(kFrameUnSync); }
bool clsKorAx::MeasureCarrierUnSync() { return GetBool(kCarrierUnSync); }
bool clsKorAx::MeasureSymbolRateUnSync() { return GetBool(kSymbolRateUnSync); }
// The opposite sense of the flags above: true means synchronised. NOSY, an unknown word and a stop
// all read 0 and give false, so false alone does not prove that the signal lost its sync.
bool clsKorAx::StateSync() { return GetWord(kStateSync) == 1; }

}  // namespace vel::driver::ax
