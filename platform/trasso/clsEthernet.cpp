/*
 * Opens a TCP connection to the receiver for StreamPort. Connect reads host and port from the
 * settings, resolves the name and tries its addresses in the resolver's order; the first that
 * connects gives the descriptor returned, and each failure leaves as an exception.
 */
#include "platform/trasso/clsEthernet.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vel::trasso {

clsEthernet::clsEthernet() : StreamPort(PortKind::Ethernet, "Trasso.clsEthernet", FdType::Socket) {}

int clsEthernet::Connect() {
  const std::string host = SettingText(kItemRemoteHost);
  if (host.empty()) Fail(kErrSettings, "Remote Host is empty: enter the receiver's IP address or host name");
  const long port = SettingInteger(kItemRemotePort, 1, 65535, "a TCP port number");
  const std::string service = std::to_string(port);
  // An IPv6 address gets brackets to set its colons apart from the port's: "::1" becomes
  // "[::1]:5025".
  mEndpoint = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + service;

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0 || !found)
    Fail(kErrOpenFailed, "Unknown host \"" + host + "\" in Remote Host: " + ::gai_strerror(rc));
  // Frees the address list on return and on a throw alike.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> hold(found, &::freeaddrinfo);

  // Every address of the name is tried; the last one's failure is reported.
  for (addrinfo* a = found;; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      if (a->ai_next) continue;
      Fail(kErrOpenFailed, "Cannot create a socket for " + mEndpoint);
    }
    try {
      ConnectSocket(fd, a->ai_addr, a->ai_addrlen);
    } catch (const VelError&) {
      if (a->ai_next) continue;
      throw;
    }
    // Without Nagle's delay a short command goes out at once; the connection works even if this
    // option is refused.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
  }
}

}  // namespace vel::trasso
