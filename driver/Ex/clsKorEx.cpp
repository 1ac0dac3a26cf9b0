// The Ex driver's own members over the QAM body: identity, standard, order of QAM and
// segment errors.
#include "driver/Ex/clsKorEx.h"

namespace vel::driver::ex {
namespace {

using driver::Conversion;
using driver::PropertySpec;

const PropertySpec kMode{
    .name = "Mode",
    .header = "SYST:MODE ",
    .words = {{korJ83B, "J83B"}},
    .timeout = 10,
    // The receiver reloads its demodulator for a new standard.
    .wait = 10,
};

// The let is the body's ("SENSE:QAM:ORDER " and the number).
const PropertySpec kStatusOrderOfQam{
    .name = "StatusOrderOfQam",
    .query = "SENSE:QAM:ORDER?",
    .expect = "64,256",
    .conversion = Conversion::Int16,
};

// The queries the Dx driver reads its packet errors with; the ratio has the bit error
// ratio's form.
const PropertySpec kMeasureSegErrRatio{.name = "MeasureSegErrRatio",
                                       .query = "READ:QAM:PACK:ERROR:RATIO?",
                                       .conversion = Conversion::Ber,
                                       .modes = {korNORM}};
const PropertySpec kMeasureSegErrPerSec{
    .name = "MeasureSegErrPerSec", .query = "READ:QAM:PACK:ERROR?", .modes = {korNORM}};

}  // namespace

clsKorEx::clsKorEx() : clsKorQam(QamWords("clsKorEx")) {}

clsKorEx::~clsKorEx() = default;

void clsKorEx::setMode(KorModes value) { LetMode(kMode, value); }

KorStatusOrderOfQam clsKorEx::StatusOrderOfQam() { return static_cast<KorStatusOrderOfQam>(OrderOfQamRead()); }
void clsKorEx::setStatusOrderOfQam(KorStatusOrderOfQam value) {
  clsKorQam::setStatusOrderOfQam(static_cast<qam::KorStatusOrderOfQam>(value));
}
int32_t clsKorEx::OrderOfQamRead() { return static_cast<int32_t>(GetNumber(kStatusOrderOfQam)); }

double clsKorEx::MeasureSegErrRatio() { return PacketErrorRatio(kMeasureSegErrRatio); }
int32_t clsKorEx::MeasureSegErrPerSec() { return PacketErrorsPerSecond(kMeasureSegErrPerSec); }

}  // namespace vel::driver::ex
