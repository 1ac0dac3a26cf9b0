#include "process/Ex/ExFamily.h"

#include "interfaces/Velface.h"
#include "process/qam/QamSetupFile.h"
#include "process/qam/QamSetupModel.h"

namespace vel::process::ex {

const process::SetupTraits& ExTraits() {
  static const process::SetupTraits traits = qam::QamTraits("Ex", "Seg Err Ratio", "Seg Err / s");
  return traits;
}

// Choosing 64 or 256 in the dialog brings the order's roll-off and symbol rate; the BER
// integration counts the payload bits of the order's code rate.
const qam::QamFamily& ExFamily() {
  static const qam::QamFamily family{.Tag = "Ex",
                                     .LibraryTitle = "VelprocEx",
                                     .Traits = &ExTraits(),
                                     .DefaultSymbolRate = 5.056941,
                                     .RollOffFactor = 18,  // korRof0_18
                                     .ModeReadDefault = vmJ83B,
                                     .QamOrders = {64, 256},
                                     .OrderSetsDefaults = true,
                                     .BerCodeRate = true,
                                     .ReceiverModes = {vmJ83B},
                                     .ModeError = "Kor must be in J.83/B Demod. mode",
                                     .ConfiguredMode = vmJ83B};
  return family;
}

const process::SetupFileLayout& ExFileLayout() {
  static const process::SetupFileLayout layout = qam::MakeQamFileLayout(ExFamily());
  return layout;
}

}  // namespace vel::process::ex
