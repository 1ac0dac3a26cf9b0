#include "sim/Server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace vel::sim {

namespace {

using Clock = std::chrono::steady_clock;

// A line longer than this without its line feed is thrown away (input buffer overrun).
constexpr size_t kMaxLine = 1 << 20;
// The serving loop looks at the stop request and the faults at least this often.
constexpr int kPollSliceMs = 100;

std::runtime_error SysError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

void SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) throw SysError("fcntl");
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

struct Server::Link {
  int fd = -1;
  bool socket = true;   // false: the pty master, which is never closed on a fault
  std::string in;
  std::string out;
  bool waiting = false;  // a delayed reply is held back; later lines wait behind it
  Clock::time_point due;
  std::string held;
  bool eof = false;      // the client has closed its side: answer what came, then close
  bool closing = false;  // close once `out` is written
  bool dead = false;     // pty after a drop: deaf until the faults are cleared
  uint64_t deadEpoch = 0;
  uint64_t id = 0;
};

Server::Server(Receiver& receiver) : mReceiver(receiver) {
  if (::pipe(mWake) != 0) throw SysError("pipe");
  SetNonBlocking(mWake[0]);
  SetNonBlocking(mWake[1]);
}

Server::~Server() {
  Stop();
  CloseAll();
  CloseFd(mWake[0]);
  CloseFd(mWake[1]);
}

uint16_t Server::ListenTcp(uint16_t port) {
  if (mTcpFd >= 0) throw std::logic_error("TCP already listening");
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw SysError("socket");
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
    auto e = SysError("listen on 127.0.0.1:" + std::to_string(port));
    ::close(fd);
    throw e;
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  SetNonBlocking(fd);
  mTcpFd = fd;
  mPort = ntohs(addr.sin_port);
  return mPort;
}

std::string Server::OpenPty() {
  if (mPtyMaster >= 0) throw std::logic_error("pty already open");
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw SysError("openpty");
  termios tio{};
  if (tcgetattr(slave, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
  }
  const char* name = ::ttyname(slave);
  if (!name) {
    auto e = SysError("ttyname");
    ::close(master);
    ::close(slave);
    throw e;
  }
  mPtyPath = name;
  SetNonBlocking(master);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  // The server keeps the slave side open itself: without it the master reads as hung up
  // whenever no client holds the pty, and the raw settings would not be kept.
  mPtyMaster = master;
  mPtySlave = slave;
  auto link = std::make_unique<Link>();
  link->fd = master;
  link->socket = false;
  link->id = ++mLastLinkId;
  mLinks.push_back(std::move(link));
  return mPtyPath;
}

void Server::ListenUnix(const std::string& path) {
  if (mUnixFd >= 0) throw std::logic_error("Unix socket already listening");
  sockaddr_un addr{};
  if (path.empty() || path.size() >= sizeof addr.sun_path) {
    throw std::runtime_error("Unix socket path empty or too long: " + path);
  }
  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) throw std::runtime_error(path + " exists and is not a socket");
    ::unlink(path.c_str());
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) throw SysError("socket");
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
    auto e = SysError("listen on " + path);
    ::close(fd);
    throw e;
  }
  SetNonBlocking(fd);
  mUnixFd = fd;
  mUnixPath = path;
}

void Server::Start() {
  if (mThread.joinable()) return;
  mStop = false;
  mThread = std::thread([this] { Serve(); });
}

void Server::Run() {
  mStop = false;
  Serve();
}

void Server::RequestStop() {
  mStop = true;
  char c = 1;
  [[maybe_unused]] ssize_t n = ::write(mWake[1], &c, 1);
}

bool Server::AllDisconnected(std::chrono::milliseconds limit) const {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (mConnected.load() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return mConnected.load() == 0;
}

void Server::Stop() {
  RequestStop();
  if (mThread.joinable()) mThread.join();
}

void Server::CloseAll() {
  for (auto& link : mLinks) {
    if (link->socket) CloseFd(link->fd);
  }
  mLinks.clear();
  CloseFd(mTcpFd);
  CloseFd(mUnixFd);
  CloseFd(mPtyMaster);
  CloseFd(mPtySlave);
  if (!mUnixPath.empty()) {
    ::unlink(mUnixPath.c_str());
    mUnixPath.clear();
  }
}

// What the serving loop waits for: the wake pipe, the listeners and every link, each link
// for input unless it holds a delayed reply back, and for output while it has some.
// Returns how long the loop may wait: until the next delayed reply falls due.
int Server::Watch(std::vector<pollfd>& fds, std::vector<Link*>& polled) {
  const auto now = Clock::now();
  int timeout = kPollSliceMs;
  fds.clear();
  polled.clear();
  fds.push_back({mWake[0], POLLIN, 0});
  if (mTcpFd >= 0) fds.push_back({mTcpFd, POLLIN, 0});
  if (mUnixFd >= 0) fds.push_back({mUnixFd, POLLIN, 0});
  for (auto& link : mLinks) {
    short events = 0;
    // Input is not read while a delayed reply is held back, so that a client's later
    // lines are answered after it, in order.
    if (!link->waiting && !link->eof) events |= POLLIN;
    if (!link->out.empty()) events |= POLLOUT;
    if (link->waiting) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(link->due - now).count();
      timeout = std::max(0, std::min<int>(timeout, static_cast<int>(left)));
    }
    fds.push_back({link->fd, events, 0});
    polled.push_back(link.get());
  }
  return timeout;
}

void Server::DrainWake() {
  char buf[64];
  while (::read(mWake[0], buf, sizeof buf) > 0) {
  }
}

void Server::Accept(int listener) {
  int client = ::accept(listener, nullptr, nullptr);
  if (client < 0) return;
  SetNonBlocking(client);
  auto link = std::make_unique<Link>();
  link->fd = client;
  link->id = ++mLastLinkId;
  mLinks.push_back(std::move(link));
  ++mAccepted;
}

// Takes in what the client sent. A socket whose client closed its side is answered what
// came and then closed; one that failed is closed at once. A pty is never closed.
void Server::Receive(Link& link, short revents) {
  if (revents & POLLIN) {
    char buf[4096];
    while (true) {
      ssize_t got = ::read(link.fd, buf, sizeof buf);
      if (got > 0) {
        link.in.append(buf, static_cast<size_t>(got));
        continue;
      }
      if (got == 0 && link.socket) {
        link.eof = true;
        if (!link.in.empty() && link.in.back() != '\n') link.in += '\n';
      } else if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && link.socket) {
        link.closing = true;
        link.out.clear();
      }
      break;
    }
  } else if (link.socket && (revents & (POLLHUP | POLLERR))) {
    link.closing = true;
    link.out.clear();
  }
}

// Hands every complete line to the receiver and queues its answers, until a delayed reply
// is to be held back or the link is to end.
void Server::Respond(Link& link) {
  if (link.dead && mReceiver.FaultEpoch() != link.deadEpoch) link.dead = false;
  if (link.waiting && Clock::now() >= link.due) {
    link.waiting = false;
    link.out += link.held;
    link.held.clear();
  }
  while (!link.closing && !link.waiting) {
    size_t eol = link.in.find('\n');
    if (eol == std::string::npos) {
      if (link.in.size() > kMaxLine) {
        link.in.clear();
        mReceiver.PushError(err::kInputOverrun, "Input buffer overrun");
      }
      break;
    }
    std::string line = link.in.substr(0, eol);
    link.in.erase(0, eol + 1);
    if (link.dead && !Receiver::IsSimLine(line)) continue;
    if (!Receiver::IsSimLine(line)) RemoteOfLink(link, false);
    Response r = mReceiver.Process(line);
    if (r.remoteSet) mRemoteLink = link.id;
    if (link.dead && mReceiver.FaultEpoch() != link.deadEpoch) link.dead = false;
    if (r.drop) {
      if (link.socket) {
        link.closing = true;
        link.out.clear();
      } else {
        // A serial line cannot be closed from the receiver's end: it goes dead.
        link.dead = true;
        link.deadEpoch = mReceiver.FaultEpoch();
        link.in.clear();
        link.out.clear();
      }
      break;
    }
    if (link.dead) r.hasReply = r.hasReply && Receiver::IsSimLine(line);
    if (r.delayMs > 0) {
      link.waiting = true;
      link.due = Clock::now() + std::chrono::milliseconds(r.delayMs);
      link.held = r.Wire();
      break;
    }
    link.out += r.Wire();
  }
  if (link.eof && !link.waiting && link.in.find('\n') == std::string::npos) link.closing = true;
}

void Server::Send(Link& link) {
  while (!link.out.empty()) {
    ssize_t put = link.socket ? ::send(link.fd, link.out.data(), link.out.size(), MSG_NOSIGNAL)
                              : ::write(link.fd, link.out.data(), link.out.size());
    if (put > 0) {
      link.out.erase(0, static_cast<size_t>(put));
      continue;
    }
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    // The peer went away; a pty keeps serving whoever opens it next.
    link.out.clear();
    if (link.socket) link.closing = true;
  }
}

// Closes the sockets that are to end (all of them when `all`); the pty stays.
void Server::CloseLinks(bool all) {
  for (auto it = mLinks.begin(); it != mLinks.end();) {
    Link& link = **it;
    if (link.socket && (all || (link.closing && link.out.empty()))) {
      RemoteOfLink(link, true);
      CloseFd(link.fd);
      it = mLinks.erase(it);
    } else {
      ++it;
    }
  }
}

void Server::RemoteOfLink(const Link& link, bool ended) {
  if (mRemoteLink == 0 || (ended ? mRemoteLink != link.id : mRemoteLink == link.id)) return;
  mRemoteLink = 0;
  if (mReceiver.RemoteOfLink()) mReceiver.setRemote(false);
}

void Server::Serve() {
  std::vector<pollfd> fds;
  std::vector<Link*> polled;
  while (!mStop) {
    const int timeout = Watch(fds, polled);
    const size_t firstLink = fds.size() - polled.size();
    int n = ::poll(fds.data(), fds.size(), timeout);
    if (n < 0 && errno != EINTR) break;
    if (mStop) break;
    if (fds[0].revents & POLLIN) DrainWake();
    for (size_t i = 1; i < firstLink; ++i) {
      if (fds[i].revents & POLLIN) Accept(fds[i].fd);
    }
    for (size_t i = 0; i < polled.size(); ++i) {
      Link& link = *polled[i];
      Receive(link, fds[firstLink + i].revents);
      Respond(link);
      Send(link);
    }
    CloseLinks(false);
    mConnected = static_cast<int>(std::count_if(mLinks.begin(), mLinks.end(), [](const auto& l) { return l->socket; }));
  }
  // Connections end with the loop; the listeners stay until destruction so that a
  // restarted loop serves the same port.
  CloseLinks(true);
  mConnected = 0;
}

}  // namespace vel::sim
