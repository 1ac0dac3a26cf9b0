#pragma once
// The demodulator settings that the receivers of family Cx and of the QAM families word
// alike under their standard's header ("SENSE:ATSC:AGC ", "SENSE:QAM:AGC "): the AGC
// speed, the baud loop's bandwidth and the adaptive equaliser.
#include <cstdint>
#include <string_view>

#include "driver/core/KorProperty.h"
#include "driver/core/KorStandardRows.h"
#include "driver/core/KorTypes.h"

namespace vel::driver {
namespace types {

enum KorSpecFuncLoopAgcs : int32_t { korLasSlow = 0, korLasFast = 1 };

}  // namespace types

class DemodulatorRows : public StandardRows {
 public:
  // `standard`: the header word ("ATSC").
  explicit DemodulatorRows(std::string_view standard) : StandardRows(standard) {
    // The two gets take any reply that is no exact word as the first member, without an
    // error (a receiver reporting "LOW" or "MEDIUM" reads as korLbsLo): asked again first, and
    // said when the last try gives it.
    loopAgc = {
        .name = "SpecFuncLoopAgc",
        .header = Text("SENSE", "AGC "),
        .words = {{korLasSlow, "SLOW"}, {korLasFast, "FAST"}},
        .query = Text("SENSE", "AGC?"),
        .expect = "SLOW,FAST",
        .unknown = Unrecognised::Zero,
    };
    loopBaudBandwidth = {
        .name = "SpecFuncLoopBaudBandwidth",
        .header = Text("SENSE", "BRLB "),
        .words = {{korLbsLo, "LO"}, {korLbsMed, "MED"}, {korLbsHi, "HI"}},
        .query = Text("SENSE", "BRLB?"),
        .expect = "LO,MED,HI",
        .unknown = Unrecognised::Zero,
    };
    // The receiver takes "FREEZE" and reports it in its short form "FRE".
    equalizer = {
        .name = "SpecFuncEqualizer",
        .header = Text("SENS", "EQU "),
        .words = {{korEqualizerOff, "OFF"}, {korEqualizerOn, "ON"}, {korEqualizerFreeze, "FREEZE"}},
        .invalid = "Invalid Property Value",
        .query = Text("SENSE", "EQU?"),
        .expect = "ON,FRE,OFF",
        .replies = {{korEqualizerOn, "ON"}, {korEqualizerFreeze, "FRE"}, {korEqualizerOff, "OFF"}},
        .unknownText = "Device reported an unrecognised equalizer setting (%r)",
    };
  }

  PropertySpec loopAgc, loopBaudBandwidth, equalizer;
};

}  // namespace vel::driver
