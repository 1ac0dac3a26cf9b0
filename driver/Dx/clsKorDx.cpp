// The Dx driver's own members over the QAM body: identity, standards and packet errors.
#include "driver/Dx/clsKorDx.h"

namespace vel::driver::dx {
namespace {

using driver::PropertySpec;

const PropertySpec kMode{
    .name = "Mode",
    .header = "SYST:MODE ",
    .words = {{korJ83A, "J83A"}, {korJ83C, "J83C"}},
    .timeout = 10,
    // The receiver reloads its demodulator for a new standard.
    .wait = 10,
};

// A ratio of the bit error ratio's form: the ratio and its count ("1.5E-6 (10/10)").
const PropertySpec kMeasurePacketErrRatio{.name = "MeasurePacketErrRatio",
                                          .query = "READ:QAM:PACK:ERROR:RATIO?",
                                          .conversion = driver::Conversion::Ber,
                                          .modes = {korNORM}};
const PropertySpec kMeasurePacketErrPerSec{
    .name = "MeasurePacketErrPerSec", .query = "READ:QAM:PACK:ERROR?", .modes = {korNORM}};

}  // namespace

clsKorDx::clsKorDx() : clsKorQam(QamWords("clsKorDx")) {}

clsKorDx::~clsKorDx() = default;

void clsKorDx::setMode(KorModes value) { LetMode(kMode, value); }

double clsKorDx::MeasurePacketErrRatio() { return PacketErrorRatio(kMeasurePacketErrRatio); }
int32_t clsKorDx::MeasurePacketErrPerSec() { return PacketErrorsPerSecond(kMeasurePacketErrPerSec); }

}  // namespace vel::driver::dx
