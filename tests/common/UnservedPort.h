#pragma once
// A TCP port on 127.0.0.1 that nobody serves, held for the life of the object: bound but
// not listening, so that a connection to it is refused, and no other program is given it
// (a port looked up and let go could be taken before its use). A listener of the test's
// own may take it meanwhile with SO_REUSEADDR; once that has closed, the port is refused
// again.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace vel::test {

class UnservedPort {
 public:
  UnservedPort() : mFd(BoundSocket(0)) {
    sockaddr_in a{};
    if (mFd >= 0) {
      socklen_t len = sizeof a;
      ::getsockname(mFd, reinterpret_cast<sockaddr*>(&a), &len);
      mPort = ntohs(a.sin_port);
    }
  }
  ~UnservedPort() {
    if (mFd >= 0) ::close(mFd);
  }
  UnservedPort(const UnservedPort&) = delete;
  UnservedPort& operator=(const UnservedPort&) = delete;

  // 0 when no port could be taken.
  uint16_t Port() const { return mPort; }

  // A socket that listens on the port, with room for `backlog` connections; -1 on failure.
  int Listen(int backlog) const {
    const int fd = BoundSocket(mPort);
    if (fd >= 0 && ::listen(fd, backlog) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

 private:
  // A TCP socket with SO_REUSEADDR bound to `port` of 127.0.0.1 (0: any free one), or -1.
  static int BoundSocket(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  int mFd;
  uint16_t mPort = 0;
};

}  // namespace vel::test
