// The receiver binding of the Cx setup: the firmware rule of the symbol-rate offset.
#include "platform/runtime/Runtime.h"
#include "process/Cx/clsSetup.h"

namespace vel::process::cx {

// Receivers before firmware 4.8 report the symbol-rate offset in parts per million, later
// ones in Hz. The version is compared as a number ("4.10" is below "4.8"), read with "."
// whatever the user's locale; a text that does not begin with a number counts as 0.
void clsSetup::ReceiverIdentified() {
  const double version = rt::Val(Kor().FirmwareVersion());
  setCaption(MP_SRO, version >= 4.8 ? "Symbol Rate Offset (Hz)" : "Symbol Rate Offset (PPM)");
}

}  // namespace vel::process::cx
