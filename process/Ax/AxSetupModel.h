#pragma once
// The family Ax setup: the shared model and static settings plus the QAM demodulator's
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

class AxSetupModel : public process::FamilyModel<AxSetupModel, process::SharedSettingsModel> {
 public:
  // A new setup with the family's defaults and the changed flag cleared.
  AxSetupModel();

  // KorStatusOrderOfQams: 4 to 256, 0 when the receiver chooses the order itself.
  // Stored without a range test.
  int32_t OrderOfQam() const { return mOrderOfQam; }
  void setOrderOfQam(int32_t v) { SetStored(mOrderOfQam, v); }
  // KorSpecFuncRolloffFactors: the roll-off in hundredths (12 to 30); any value is kept.
  int32_t RollOffFactor() const { return mRollOffFactor; }
  void setRollOffFactor(int32_t v) { SetStored(mRollOffFactor, v); }

 private:
  int32_t mOrderOfQam = 0;
  int32_t mRollOffFactor = 0;
};

}  // namespace vel::process::ax
