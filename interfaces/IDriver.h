#pragma once
// IDriver: what the main program needs of the family's receiver driver without knowing its
// class. Implemented on the setup object over the driver that it owns.
#include <cstdint>
#include <memory>
#include <string>

#include "interfaces/Velface.h"
#include "platform/hublink/Hublink.h"
#include "platform/omnival/OmnivalNode.h"

namespace vel {

class IDriver {
 public:
  virtual ~IDriver();

  // Connection test: opens the link, identifies the receiver, reads its options and mode,
  // closes the link. Never raises; False on any failure. strIdentity is always written
  // (empty on failure); strHardware and udtMode only on success.
  virtual bool Test(std::string& strIdentity, std::string& strHardware, VmModes& udtMode) = 0;
  // What the last Test's going off-line raised, for its caller to say, as Test raises
  // nothing: the description of the driver's vbObjectError + 2005 (the receiver may be left
  // in remote); "" when it raised none.
  virtual std::string TestOfflineError() = 0;
  // The driver's settings tree, the same node at every call; the main program reads and
  // writes the connection settings ("General.Remote Control", ...) in it.
  virtual std::shared_ptr<IOmnivalNode> Settings() = 0;
  // The receiver's firmware version. What the process takes from it (family Cx captions its
  // symbol-rate offset by it) follows each read, so that a hardware check that reads it
  // first gives the setup the identity this check read.
  virtual std::string FirmwareVersion() = 0;
  virtual std::string SerialNumber() = 0;
  // True while the link is open. Setting True opens it with the values in Settings (whether
  // it opened is read back from Online); while it is open, True raises the driver's 2002.
  // False closes the link in any event; when the command that puts the receiver back to
  // local could not be written first, it raises vbObjectError + 2005 afterwards, whose
  // description says so. A lost link reads off-line (Online False) but is still held: the
  // next False lets go of it, raising that 2005 once when the receiver was in remote, and
  // nothing otherwise. With no link held, False raises the driver's 2003 and does nothing
  // else (HoldsLink tells a caller beforehand).
  virtual bool Online() = 0;
  virtual void setOnline(bool value) = 0;
  // The installed option tokens joined by ",".
  virtual std::string InstalledHardware() = 0;
  // True while the driver holds a link, open or lost since it opened (Online then may read
  // False): only then has going off-line anything to do, and only then does it raise no
  // 2003. A link that did not open, or whose going on-line failed, is not held.
  virtual bool HoldsLink() = 0;
};

}  // namespace vel
