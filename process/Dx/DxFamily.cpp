/*
 * Supplies the tables that fit the shared QAM code to J.83/A and /C. Each is a local static, built
 * on the first call and kept until the program ends, so the returned references and the traits
 * pointer in the family row stay valid.
 */
#include "process/Dx/DxFamily.h"

#include "interfaces/Velface.h"
#include "process/qam/QamSetupFile.h"
#include "process/qam/QamSetupModel.h"

namespace vel::process::dx {

const process::SetupTraits& DxTraits() {
  static const process::SetupTraits traits = qam::QamTraits("Dx", "Packet Err Ratio", "Packet Err / s");
  return traits;
}

// Unlike family Ex, choosing a QAM order leaves the roll-off and symbol rate as they are.
const qam::QamFamily& DxFamily() {
  static const qam::QamFamily family{.Tag = "Dx",
                                    .LibraryTitle = "VelprocDx",
                                    .Traits = &DxTraits(),
                                    .DefaultSymbolRate = 6.9,
                                    .RollOffFactor = 15,  // korRof0_15
                                    .ModeReadDefault = vmJ83A,
                                    .QamOrders = {4, 16, 32, 64, 128, 256},
                                    .OrderSetsDefaults = false,
                                    .ReceiverModes = {vmJ83A, vmJ83C},
                                    .ModeError = "Kor must be in either J.83/A or J.83/C Demod. mode"};
  return family;
}

const process::SetupFileLayout& DxFileLayout() {
  static const process::SetupFileLayout layout = qam::MakeQamFileLayout(DxFamily());
  return layout;
}

}  // namespace vel::process::dx
