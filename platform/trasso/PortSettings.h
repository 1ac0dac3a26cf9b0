#pragma once
// The settings group each kind of port carries, with its item names and defaults. The
// ports of libTrasso.so and the tests' fake port build their groups here, so a fake of
// a kind looks to the driver exactly like the real port of that kind.
#include <memory>
#include <string>

#include "platform/omnival/OmnivalNode.h"

namespace vel::trasso {

enum class PortKind { Gpib, Comm, Ethernet, Gui };

// Group names (the keys under the driver's "General").
constexpr const char* kGroupGpib = "GPIB";
constexpr const char* kGroupComm = "RS232";
constexpr const char* kGroupEthernet = "TCP/IP";
constexpr const char* kGroupGui = "GUI";

// Item names.
constexpr const char* kItemBoard = "Board";                      // GPIB board index, 0
constexpr const char* kItemPrimaryAddress = "Primary Address";   // 0..30, 1
constexpr const char* kItemCommPort = "Comm Port";               // n of COMn, "1"
constexpr const char* kItemBaudRate = "Baud Rate";               // "9600"
constexpr const char* kItemDataBits = "Data Bits";               // "8"
constexpr const char* kItemParity = "Parity";                    // "N" (E, N, O)
constexpr const char* kItemStopBits = "Stop Bits";               // "1"
constexpr const char* kItemHandshaking = "Handshaking";          // "0" none, "1" XON/XOFF, "2" hardware
constexpr const char* kItemRemoteHost = "Remote Host";           // "" (must be set)
constexpr const char* kItemRemotePort = "Remote Port";           // 5025
constexpr const char* kItemSocketPath = "Socket Path";           // $XDG_RUNTIME_DIR/velmar-gui.socket

// A new group of that kind with its default values.
std::shared_ptr<IOmnivalNode> NewSettingsGroup(PortKind kind);

// The group name of a kind ("TCP/IP" for Ethernet).
const char* GroupName(PortKind kind);

// The socket path the GUI port uses unless its group says otherwise.
std::string DefaultGuiSocketPath();

}  // namespace vel::trasso
