#pragma once
// The automation class: one object per automation client. It forwards to the main window;
// snapshots and runs go through the window's remote-action timer so that the client's call
// has returned before the measurement begins.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/com/Variant.h"
#include "platform/runstate/PaceletState.h"

namespace vel {

class frmMain;

enum RCActionResults : int32_t {
  RCAR_SUCCESS = -1,
  RCAR_FAILURE = 0,
};

enum RCRunStates : int32_t {
  RCRS_STOPPED = 1,
  RCRS_RUNNING = 2,
  RCRS_PAUSED = 4,
  RCRS_STOPPING = 8,
};

class RemoteControl : public std::enable_shared_from_this<RemoteControl> {
 public:
  // `change` delivers the event Change to this object's client.
  explicit RemoteControl(std::function<void(double, const Variant&)> change = {});
  ~RemoteControl();
  RemoteControl(const RemoteControl&) = delete;
  RemoteControl& operator=(const RemoteControl&) = delete;
  // How many objects live: held by their clients or by the automation client reference.
  static int Count();

  bool OpenInterface();
  void CloseInterface();
  RCActionResults FileOpen(const std::string& strFileName);
  RCActionResults ScanSnapshot(const std::string& strFileName = {});
  RCActionResults ScanRun(const std::string& strFileName = {});
  RCActionResults ScanStop();
  RCRunStates ScanState() const;
  std::string Status() const;
  bool Visible() const;
  void setVisible(bool blnNewValue);

  bool InterfaceOpen() const { return mInterfaceOpen; }
  // Raises Change to the client.
  void RaiseChange(double dblFrequency, const Variant& varData);

 private:
  bool mInterfaceOpen = false;
  std::function<void(double, const Variant&)> mChange;
  IPaceletState mobjRunState;
};

// The automation client reference: the object that receives Change, or none. Returns true
// when an object is now held.
bool SetRemoteControl(std::shared_ptr<RemoteControl> rc);
std::shared_ptr<RemoteControl> HeldRemoteControl();

}  // namespace vel
