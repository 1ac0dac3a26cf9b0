#pragma once
// What tells the two J.83 QAM families apart on one code base: family Ex (J.83/B, 64- and
// 256-QAM) and family Dx (J.83/A and /C, 4- to 256-QAM). Everything else of the setup,
// its file, its results and its dialog is the same code over one of these rows; each
// family's row is in its own folder (process/Ex/ExFamily.cpp, process/Dx/DxFamily.cpp).
#include <cstdint>
#include <string>
#include <vector>

#include "process/core/SetupModel.h"

namespace vel::process::qam {

struct QamFamily {
  std::string Tag;                 // "Ex": [Hardware] "Model", "Velproc" + Tag + ".clsSetup"
  std::string LibraryTitle;        // "VelprocEx": the title of the library's message boxes
  const SetupTraits* Traits;       // the type table (captions of types 22 and 23 differ)
  double DefaultSymbolRate;        // MSymb/s of a new setup and its channel row
  int32_t RollOffFactor;           // hundredths, of a new setup
  int16_t ModeReadDefault;         // [Hardware] "Mode" when missing
  std::vector<int32_t> QamOrders;  // the dialog's order-of-QAM list, in its order
  // Choosing 64 or 256 in the dialog sets the roll-off and the default symbol rate.
  bool OrderSetsDefaults;
  // The BER integration counts the payload bits: 64-QAM at 14/15, 256-QAM at 19/20 of
  // the raw bit rate (family Ex); without it every order counts the raw rate.
  bool BerCodeRate = false;
  // The receiver modes the configuration accepts, and the error text of any other.
  std::vector<int32_t> ReceiverModes;
  std::string ModeError;
  // The standard that writing the configuration switches the receiver to; 0 for the
  // setup's own (ISetup.Mode, which the main program sets from the user's choice).
  int16_t ConfiguredMode = 0;
};

}  // namespace vel::process::qam
