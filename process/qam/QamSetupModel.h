#pragma once
// The setup of a J.83 QAM family: the shared model and static settings plus the order of
// QAM and the roll-off factor, with the family's defaults (QamFamily). Plain data; the
// plug-in's clsSetup puts the interfaces on it.
#include <cstdint>
#include <string>

#include "process/qam/MpTypes.h"
#include "process/qam/QamFamily.h"
#include "process/core/StaticSettings.h"

namespace vel::process::qam {

// The type table of a QAM family with its captions of types 22 and 23; a type count
// below 55 is refused with error 1001.
process::SetupTraits QamTraits(const std::string& tag, const std::string& caption22, const std::string& caption23);

// The order of QAM is 64 or 256 for family Ex, 4 to 256 for Dx; the roll-off a
// KorStatusRolloffFactors (12, 13, 15, 18 hundredths).
class QamSetupModel : public process::FamilyModel<QamSetupModel, process::QamSettingsModel> {
 public:
  // A new setup of `family` with its defaults and the changed flag cleared.
  explicit QamSetupModel(const QamFamily& family);

  const QamFamily& Family() const { return *mFamily; }

 private:
  const QamFamily* mFamily;
};

}  // namespace vel::process::qam
