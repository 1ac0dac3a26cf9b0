#pragma once
// The setup of a J.83 QAM family: the shared model and static settings plus the order of
// QAM and the roll-off factor, with the family's defaults (QamFamily). Plain data; the
// plug-in's clsSetup puts the interfaces on it.
#include <cstdint>
#include <string>

#include "process/Ex/MpTypes.h"
#include "process/Ex/QamFamily.h"
#include "process/core/StaticSettings.h"

namespace vel::process::ex {

// The type table of a QAM family with its captions of types 22 and 23; a type count
// below 55 is refused with error 1001.
process::SetupTraits QamTraits(const std::string& tag, const std::string& caption22, const std::string& caption23);
// Family Ex's: segment errors.
const process::SetupTraits& ExTraits();

class QamSetupModel : public process::FamilyModel<QamSetupModel, process::SharedSettingsModel> {
 public:
  // A new setup of `family` with its defaults and the changed flag cleared.
  explicit QamSetupModel(const QamFamily& family = ExFamily());

  const QamFamily& Family() const { return *mFamily; }

  // Stored without a range test (Ex knows 64 and 256, Dx 4 to 256).
  int32_t OrderOfQam() const { return mOrderOfQam; }
  void setOrderOfQam(int32_t v) { SetStored(mOrderOfQam, v); }
  // KorStatusRolloffFactors: the factor in hundredths (12, 13, 15, 18); any value is kept.
  int32_t RollOffFactor() const { return mRollOffFactor; }
  void setRollOffFactor(int32_t v) { SetStored(mRollOffFactor, v); }

 private:
  const QamFamily* mFamily;
  int32_t mOrderOfQam = 0;
  int32_t mRollOffFactor = 0;
};

}  // namespace vel::process::ex
