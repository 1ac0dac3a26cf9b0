/*
 * Builds the settings group that describes one port of a given kind: the group's name, its items
 * and their starting values. NewSettingsGroup names the group through GroupName and fills it by
 * kind, taking the GUI kind's path from DefaultGuiSocketPath. Each call makes a new node, so
 * callers share no settings.
 */
#include "platform/trasso/PortSettings.h"

#include <cstdlib>

namespace vel::trasso {

const char* GroupName(PortKind kind) {
  switch (kind) {
    case PortKind::Gpib: return kGroupGpib;
    case PortKind::Comm: return kGroupComm;
    case PortKind::Ethernet: return kGroupEthernet;
    case PortKind::Gui: return kGroupGui;
  }
  // Reached only by a value outside the enumerators; it gets the Ethernet name, so the result is
  // never null.
  return kGroupEthernet;
}

std::string DefaultGuiSocketPath() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  // Unset and empty are treated alike: both give /tmp/velmar-gui.socket.
  std::string base = (dir && *dir) ? dir : "/tmp";
  return base + "/velmar-gui.socket";
}

std::shared_ptr<IOmnivalNode> NewSettingsGroup(PortKind kind) {
  auto g = NewOmnivalNode();
  g->InitGroup(GroupName(kind), 4, 3, "", "");
  switch (kind) {
    case PortKind::Gpib:
      g->AddItem(kItemBoard, 1, 4, "", "")->setValue(Variant(int16_t{0}));
      g->AddItem(kItemPrimaryAddress, 1, 4, "", "")->setValue(Variant(int16_t{1}));
      break;
    case PortKind::Comm:
      // Serial values are text and hold the part after "=" in the item's list, such as "N" rather
      // than "NO".
      g->AddItem(kItemCommPort, 1, 2, "COM1=1", "")->setValue(Variant("1"));
      g->AddItem(kItemBaudRate, 1, 2, "1200=1200,2400=2400,4800=4800,9600=9600,19200=19200", "")
          ->setValue(Variant("9600"));
      g->AddItem(kItemDataBits, 1, 2, "7=7,8=8", "")->setValue(Variant("8"));
      g->AddItem(kItemParity, 1, 2, "EVEN=E,NO=N,ODD=O", "")->setValue(Variant("N"));
      g->AddItem(kItemStopBits, 1, 2, "1=1,2=2", "")->setValue(Variant("1"));
      g->AddItem(kItemHandshaking, 1, 2, "NO=0,XON/XOFF=1,HARDWARE=2", "")->setValue(Variant("0"));
      break;
    case PortKind::Ethernet:
      g->AddItem(kItemRemoteHost, 1, 4, "", "")->setValue(Variant(""));
      g->AddItem(kItemRemotePort, 1, 4, "", "")->setValue(Variant(int32_t{5025}));
      break;
    case PortKind::Gui:
      g->AddItem(kItemSocketPath, 1, 4, "", "")->setValue(Variant(DefaultGuiSocketPath()));
      break;
  }
  return g;
}

}  // namespace vel::trasso
