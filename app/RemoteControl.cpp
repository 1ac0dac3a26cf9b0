#include "app/RemoteControl.h"

#include <utility>

#include "app/frmMain.h"

namespace vel {
namespace {

// A counted reference: the object stays alive while it is held, even after its client
// has let go of it.
std::shared_ptr<RemoteControl> gRemoteControl;
int gObjects = 0;

}  // namespace

bool SetRemoteControl(std::shared_ptr<RemoteControl> rc) {
  gRemoteControl = std::move(rc);
  return gRemoteControl != nullptr;
}

std::shared_ptr<RemoteControl> HeldRemoteControl() { return gRemoteControl; }

RemoteControl::RemoteControl(std::function<void(double, const Variant&)> change) : mChange(std::move(change)) {
  ++gObjects;
}

RemoteControl::~RemoteControl() { --gObjects; }

int RemoteControl::Count() { return gObjects; }

bool RemoteControl::OpenInterface() {
  mInterfaceOpen = SetRemoteControl(shared_from_this());
  return mInterfaceOpen;
}

void RemoteControl::CloseInterface() {
  // Whichever object holds the reference at this moment loses it.
  if (mInterfaceOpen) mInterfaceOpen = SetRemoteControl(nullptr);
}

RCActionResults RemoteControl::FileOpen(const std::string& strFileName) {
  frmMain* w = MainWindow();
  // A name with a NUL in it would name another file than the client's. An empty name goes
  // the way of every name that no file has.
  if (!w || strFileName.find('\0') != std::string::npos) return RCAR_FAILURE;
  // The window's own command comes first: a dialog open, a setup file read or written, a
  // snapshot or run prepared or measuring keeps the setup it works on.
  if (!w->CommandMayStart(frmMain::Asker::Client)) return RCAR_FAILURE;
  bool ok = false;
  try {
    ok = w->OpenSetup(strFileName);
  } catch (...) {
    ok = false;
  }
  return ok ? RCAR_SUCCESS : RCAR_FAILURE;
}

RCActionResults RemoteControl::ScanSnapshot(const std::string&) {
  frmMain* w = MainWindow();
  return w && w->CommandMayStart(frmMain::Asker::Client) && w->DoRCAction(1) ? RCAR_SUCCESS : RCAR_FAILURE;
}

RCActionResults RemoteControl::ScanRun(const std::string&) {
  frmMain* w = MainWindow();
  return w && w->CommandMayStart(frmMain::Asker::Client) && w->DoRCAction(2) ? RCAR_SUCCESS : RCAR_FAILURE;
}

RCActionResults RemoteControl::ScanStop() {
  if (mobjRunState.State() == psStopped) return RCAR_FAILURE;
  // Only the request: no stop mode and no status suffix, so the end status stays that of
  // a completed measurement.
  mobjRunState.Stop();
  return RCAR_SUCCESS;
}

RCRunStates RemoteControl::ScanState() const { return static_cast<RCRunStates>(mobjRunState.State()); }

std::string RemoteControl::Status() const {
  frmMain* w = MainWindow();
  return w ? w->StatusPanel(1) : std::string();
}

bool RemoteControl::Visible() const {
  frmMain* w = MainWindow();
  return w && w->isVisible();
}

void RemoteControl::setVisible(bool blnNewValue) {
  if (frmMain* w = MainWindow()) w->setVisible(blnNewValue);
}

void RemoteControl::RaiseChange(double dblFrequency, const Variant& varData) {
  if (mChange) mChange(dblFrequency, varData);
}

}  // namespace vel
