/*
 * Connects to the receiver front end's Unix-domain stream socket at the path in the settings and
 * returns the non-blocking descriptor to StreamPort.
 */
#include "platform/trasso/clsGUI.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace vel::trasso {

clsGUI::clsGUI() : StreamPort(PortKind::Gui, "Trasso.clsGUI", FdType::Socket) {}

int clsGUI::Connect() {
  const std::string path = SettingText(kItemSocketPath);
  if (path.empty()) Fail(kErrSettings, "Socket Path is empty: enter the receiver front end's socket");
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must leave room for its closing NUL: a field of 108 bytes holds 107.
  if (path.size() >= sizeof addr.sun_path)
    Fail(kErrSettings, "Socket Path \"" + path + "\" is longer than " + std::to_string(sizeof addr.sun_path - 1) +
                           " characters");
  // The extra byte copies the NUL.
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  mEndpoint = path;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) Fail(kErrOpenFailed, "Cannot create a socket for " + path);
  ConnectSocket(fd, &addr, sizeof addr);
  return fd;
}

}  // namespace vel::trasso
