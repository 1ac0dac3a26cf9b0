#pragma once
// ICheckHardware: on an open link, can the connected receiver measure the setup? Implemented
// on the setup object. Mode forwards to ICheckHardware_Mode because ISetup has a Mode of its
// own (the setup's standard, see ISetup.h).
#include "interfaces/Velface.h"

namespace vel {

class ICheckHardware {
 public:
  virtual ~ICheckHardware();

  // CR_NotSupported without the option of the setup's standard; else CR_Match when the
  // receiver runs in that mode now, CR_Supported when it runs in another.
  CheckResults Mode() { return ICheckHardware_Mode(); }
  // Switches the receiver to the setup's mode when needed; True when it then reports that
  // mode. False when a step told nothing of the receiver (no reply came for it: a
  // communication fault). Every answer that leaves the receiver outside the mode is raised,
  // the receiver's verdict on the setup's mode: an options read it refused (or whose reply
  // cannot be read), options without the mode, a switch it refused (naming an error for it,
  // or one the driver cannot drive), a switch it took that reads back another mode.
  virtual bool ActivateMode() = 0;
  // The option tests raise what the options read raises: a refusal, or a reply that cannot
  // be read, is the receiver's answer that the setting is not supported.
  // True when the setup selects no SAW filter or the receiver has the option for it.
  virtual bool SawFilterBw() = 0;
  // True unless the external 10 MHz reference is selected and "EXTREF" is missing.
  virtual bool ExtRef() = 0;
  // True when the receiver has the option for the setup's input route.
  virtual bool InputPort() = 0;

 protected:
  virtual CheckResults ICheckHardware_Mode() = 0;
};

}  // namespace vel
