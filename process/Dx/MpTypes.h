#pragma once
// The parameter types of family Dx: those of the QAM body (process/qam), with packet
// errors where family Ex counts segment errors.
#include "process/qam/MpTypes.h"

namespace vel::process::dx {

using namespace vel::process::qam;  // MP_TYPES

inline constexpr int16_t MP_PER = MP_SER;  // packet error ratio
inline constexpr int16_t MP_PES = MP_SES;  // packet errors per second

}  // namespace vel::process::dx
