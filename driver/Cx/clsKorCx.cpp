#include "driver/Cx/clsKorCx.h"

namespace vel::driver::cx {
namespace {

using driver::PropertySpec;
using driver::Unrecognised;

const PropertySpec kMode{
    .name = "Mode",
    .words = {{korNYQI, "NYQI"}, {korNYQM, "NYQM"}, {korNYQN, "NYQN"}, {korQAM, "QAM"},   {korQAMA, "QAMA"},
              {korJ83A, "J83A"}, {korJ83B, "J83B"}, {korJ83C, "J83C"}, {korMPEG, "MPEG"}, {korM83A, "M83A"},
              {korM83B, "M83B"}, {korM83C, "M83C"}, {korDVBT, "DVBT"}, {korATSC, "ATSC"}, {korNTSC, "NTSC"}},
    .query = "SYST:MODE?",
    .expect = "NYQI,NYQM,NYQN,QAM,QAMA,J83A,J83B,J83C,MPEG,M83A,M83B,M83C,DVBT,ATSC,NTSC",
    .unknown = Unrecognised::Raise,
    .unknownText = "Device reported an unrecognised mode (%r)",
};

}  // namespace

clsKorCx::clsKorCx() : KorDriver("clsKorCx") {}

clsKorCx::~clsKorCx() = default;

void clsKorCx::InvalidateCachesGoingOnline() {
  KorDriver::InvalidateCachesGoingOnline();
  mblnGhostPatternValid = false;
}

KorModes clsKorCx::Mode() { return static_cast<KorModes>(GetWord(kMode)); }

}  // namespace vel::driver::cx
