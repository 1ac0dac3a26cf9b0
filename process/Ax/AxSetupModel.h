#pragma once
// The family Ax setup: the shared model and static settings with the QAM demodulator's
// order of QAM and roll-off factor. Plain data; clsSetup puts the plug-in interfaces on it.
#include <cstdint>
#include <optional>
#include <string>

#include "process/Ax/MpTypes.h"
#include "process/core/StaticSettings.h"

namespace vel::process::ax {

// The type table of family Ax (captions of a new setup, ranges, the RF-level type). A
// type count below 30 is taken as 30.
const process::SetupTraits& AxTraits();

// The text that the receiver's option list, with "," put before and after it, must hold
// for the SAW filter of `sawBw` MHz; nullopt when the filter needs no option. The driver
// lists its 6 and 7 MHz filters as the one entry "KOR-P24 (or KOR-P26)": the two tokens
// match its beginning and its end, so either filter passes for either width.
std::optional<std::string> AxSawFilterToken(int32_t sawBw);

// The order of QAM is a KorStatusOrderOfQams (4 to 256, 0 when the receiver chooses the
// order itself), the roll-off a KorSpecFuncRolloffFactors (12 to 30 hundredths).
class AxSetupModel : public process::FamilyModel<AxSetupModel, process::QamSettingsModel> {
 public:
  // A new setup with the family's defaults and the changed flag cleared.
  AxSetupModel();
};

}  // namespace vel::process::ax
