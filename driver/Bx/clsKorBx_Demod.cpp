// The OFDM demodulator: frequency-loop bandwidth, system optimisation and the MPEG
// stream put out. Each get reads a state it cannot name as the enumeration's first
// member.
#include "driver/Bx/clsKorBx.h"

namespace vel::driver::bx {
namespace {

using driver::PropertySpec;
using driver::Unrecognised;

// A value outside the three bandwidths has no word: refused before anything is sent,
// where the header alone would otherwise go out.
const PropertySpec kSpecFuncLoopBandwidth{
    .name = "SpecFuncLoopBandwidth",
    .header = "SENSE:DVBT:LOOP:BWIDTH:FREQ ",
    .words = {{korLbsLo, "LO"}, {korLbsMed, "MED"}, {korLbsHi, "HI"}},
    .query = "SENSE:DVBT:LOOP:BWIDTH:FREQ?",
    .expect = "LO,MED,HI",
    .unknown = Unrecognised::Zero,
};

const PropertySpec kSpecFuncSystOptims{
    .name = "SpecFuncSystOptims",
    .header = "SENSE:DVBT:OPT ",
    .words = {{korMobile, "MOB"}, {korFastSfn, "FAST"}, {korSlowHighNoise, "HI"}, {korSlowLab, "SLOW"}},
    .invalid = "SpecFuncSystOptims value out of range",
    .query = "SENSE:DVBT:OPT?",
    .expect = "FAST,MOB,HI,SLOW",
    .unknown = Unrecognised::Zero,
};

const PropertySpec kStatusMpegDataOutput{
    .name = "StatusMpegDataOutput",
    .header = "SENSE:DVBT:MPEG:DATA:OUTPUT ",
    .words = {{korLow, "LO"}, {korHigh, "HI"}},
    .invalid = "StatusMpegDataOutput value out of range",
    .query = "SENSE:DVBT:MPEG:DATA:OUTPUT?",
    .expect = "HI,LO",
    .unknown = Unrecognised::Zero,
};

}  // namespace

KorSpecFuncLoopBandwidths clsKorBx::SpecFuncLoopBandwidth() {
  return static_cast<KorSpecFuncLoopBandwidths>(GetWord(kSpecFuncLoopBandwidth));
}
void clsKorBx::setSpecFuncLoopBandwidth(KorSpecFuncLoopBandwidths value) { Let(kSpecFuncLoopBandwidth, value); }

KorSpecFuncSystOptims clsKorBx::SpecFuncSystOptims() {
  return static_cast<KorSpecFuncSystOptims>(GetWord(kSpecFuncSystOptims));
}
void clsKorBx::setSpecFuncSystOptims(KorSpecFuncSystOptims value) { Let(kSpecFuncSystOptims, value); }

KorStatusHierarchicalModes clsKorBx::StatusMpegDataOutput() {
  return static_cast<KorStatusHierarchicalModes>(GetWord(kStatusMpegDataOutput));
}
void clsKorBx::setStatusMpegDataOutput(KorStatusHierarchicalModes value) { Let(kStatusMpegDataOutput, value); }

}  // namespace vel::driver::bx
