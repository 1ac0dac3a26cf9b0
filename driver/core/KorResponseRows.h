#pragma once
// The frequency-domain channel responses as the receivers word them under their
// standard's header ("READ:ATSC:AMPL_PHAS_GD:VALUE?"), and the response detector of the
// receivers that have one (family Cx and the QAM families). One query serves the three
// responses: its reply is a pair, the amplitude response first and then the phase
// response (in the family's APH mode) or the group delay (in its AGD mode); each read
// waits for the pair (KorFamilyDriver::ResponseRead).
#include <cstdint>
#include <string_view>

#include "driver/core/KorProperty.h"
#include "driver/core/KorStandardRows.h"
#include "driver/core/KorTypes.h"

namespace vel::driver {
namespace types {

// The response detector.
enum KorFdDetectors : int32_t { korFdRMS = 0, korFdPEAK = 1 };

}  // namespace types

class ResponseRows : public StandardRows {
 public:
  // `standard`: the header word ("ATSC"); `aph`, `agd`: the family's measurement modes
  // of the phase and the group delay; `stopFirst`: the reads look at a stop request
  // before the mode (a stop then skips the mode check).
  ResponseRows(std::string_view standard, int32_t aph, int32_t agd, bool stopFirst) : StandardRows(standard) {
    const std::string_view query = Text("READ", "AMPL_PHAS_GD:VALUE?");
    amplitude = {.name = "MeasureFdAmplitudeResponse", .query = query, .modes = {aph, agd}, .stopFirst = stopFirst};
    phase = {.name = "MeasureFdPhaseResponse", .query = query, .modes = {aph}, .stopFirst = stopFirst};
    groupDelay = {.name = "MeasureFdGroupDelayResponse", .query = query, .modes = {agd}, .stopFirst = stopFirst};
    detector = {
        .name = "MeasureFdDetector",
        .header = Text("SENS", "RESP:DET "),
        .words = {{korFdRMS, "RMS"}, {korFdPEAK, "PEAK"}},
        .invalid = "MeasureFdDetector value out of range",
        .query = Text("SENS", "RESP:DET?"),
        .expect = "PEAK,RMS",
        .unknown = Unrecognised::Zero,
        .modes = {aph, agd},
        .stopFirst = true,
        .guardFirst = true,
    };
  }

  PropertySpec amplitude, phase, groupDelay, detector;
};

}  // namespace vel::driver
