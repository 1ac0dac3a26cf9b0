// The receiver binding of the Cx setup: the firmware rule of the symbol-rate offset.
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Runtime.h"
#include "process/Cx/clsSetup.h"

namespace vel::process::cx {

// Receivers before firmware 4.8 report the symbol-rate offset in parts per million, later
// ones in Hz. The version is compared as a number ("4.10" is below "4.8"), read with "."
// whatever the user's locale; a text that does not begin with a number counts as 0.
void clsSetup::ReceiverIdentified(const std::function<std::string()>& read) {
  const std::string firmware = read();
  // A stop requested while the link opened (a client's ScanStop during the start-up
  // wait) makes the driver give the identity read up unasked: its "" is no firmware of
  // the receiver's, and the caption stays as the setup has it. A firmware the receiver
  // did report (a stop that came after the identity was read) is its own all the same.
  if (firmware.empty() && IPaceletState().StopRequested()) return;
  const double version = rt::Val(firmware);
  setCaption(MP_SRO, version >= 4.8 ? "Symbol Rate Offset (Hz)" : "Symbol Rate Offset (PPM)");
}

}  // namespace vel::process::cx
