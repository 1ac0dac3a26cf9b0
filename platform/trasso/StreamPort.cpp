#include "platform/trasso/StreamPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/error/VelError.h"
#include "platform/runtime/BrokenPipe.h"
#include "platform/runtime/Clock.h"

namespace vel::trasso {
namespace {

constexpr size_t kChunk = 16 * 1024;

bool IsDropErrno(int err) {
  return err == ECONNRESET || err == EPIPE || err == ENOTCONN || err == EIO || err == ENXIO ||
         err == ECONNABORTED || err == ENODEV || err == EBADF;
}

timeval ToTimeval(int ms) {
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  return tv;
}

// The kernel rounds a socket time-out up to whole timer ticks and adds one; asking a
// little less keeps each slice within its 50 ms.
int KernelSliceMs(int ms) { return ms > 12 ? ms - 8 : ms; }

}  // namespace

StreamPort::StreamPort(PortKind kind, std::string progId, FdType type)
    : TrassoPort(kind, std::move(progId)), mType(type) {}

StreamPort::~StreamPort() {
  if (mFd >= 0) ::close(mFd);
}

void StreamPort::OpenLink() {
  // A link the receiver drops fails the write that finds it (EPIPE), also for send.
  TakeBrokenPipesAsErrors();
  int fd = Connect();
  mFd = fd;
  mRcvSliceMs = mSndSliceMs = -1;
  mHead = mTail = 0;
  mStale = false;
  mReplyOwed = false;
  mLineSilent = false;
}

void StreamPort::CloseLink() {
  if (mFd >= 0) ::close(mFd);
  mFd = -1;
  mHead = mTail = 0;
}

bool StreamPort::LinkOpen() {
  if (mFd < 0) return false;
  // A receiver that closed its end, or a device that went away, shows at once.
  pollfd p{mFd, static_cast<short>(mType == FdType::Socket ? POLLRDHUP : 0), 0};
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP))) {
    CloseLink();
    return false;
  }
  return true;
}

void StreamPort::Dropped(const std::string& how) {
  std::string where = mEndpoint;
  CloseLink();
  Fail(kErrNotOpen, "The link to " + where + " " + how + "; the port is closed");
}

void StreamPort::FailErrno(const char* doing, int err) {
  if (IsDropErrno(err)) Dropped(std::string("failed (") + std::strerror(err) + ")");
  Fail(kErrIoError, std::string(doing) + " " + mEndpoint + " failed: " + std::strerror(err));
}

void StreamPort::Discard() {
  mHead = mTail = 0;
  if (!mStale) return;
  mStale = false;
  char sink[4096];
  for (int i = 0; i < 256; ++i) {  // bounded: a receiver streaming without end cannot hold us
    ssize_t n = mType == FdType::Socket ? ::recv(mFd, sink, sizeof sink, MSG_DONTWAIT) : ::read(mFd, sink, sizeof sink);
    if (n <= 0) break;
  }
}

void StreamPort::CleanLink() {
  if (mType == FdType::Socket)
    Reconnect();
  else
    DrainLine();
}

void StreamPort::Reconnect() {
  const std::string where = mEndpoint;
  CloseLink();
  try {
    OpenLink();
  } catch (const VelError& e) {
    Fail(kErrNotOpen, "The link to " + where + " could not be made again after a time-out (" + e.Description() +
                          "); the port is closed");
  }
}

int StreamPort::DrainSlice(SteadyClock::time_point until, bool* lineFeed) {
  pollfd p{mFd, POLLIN, 0};
  const int r = ::poll(&p, 1, std::max(1, SliceMs(until)));
  if (r <= 0) return 0;
  if (p.revents & (POLLERR | POLLNVAL)) Dropped("went away");
  char sink[4096];
  const ssize_t n = ::read(mFd, sink, sizeof sink);
  if (n <= 0) {
    if (p.revents & POLLHUP) Dropped("went away");
    return 0;
  }
  if (std::memchr(sink, '\n', static_cast<size_t>(n))) *lineFeed = true;
  return static_cast<int>(n);
}

void StreamPort::DrainLine() {
  constexpr auto kQuiet = std::chrono::milliseconds(200);
  ::tcflush(mFd, TCIOFLUSH);  // also what is left of a command that could not be sent
  mHead = mTail = 0;
  mStale = false;
  bool lineFeed = false;
  // The receiver answers in order: a reply it still owes would be taken for the next
  // command's, so it is waited for (up to the time-out) and thrown away. A receiver that
  // sent nothing in that time is not waited for again until it sends something.
  if (mReplyOwed && !mLineSilent) {
    const auto bound = Deadline();
    bool any = false;
    while (!lineFeed && SteadyClock::now() < bound) {
      if (DrainSlice(bound, &lineFeed) > 0) {
        any = true;
      } else {
        PumpWaiting();
      }
    }
    if (!any) mLineSilent = true;
  }
  mReplyOwed = false;
  // Then whatever else comes, until the line has been quiet for 200 ms.
  const auto bound = Deadline() + kQuiet;
  auto quietEnd = SteadyClock::now() + kQuiet;
  for (;;) {
    const auto now = SteadyClock::now();
    if (now >= quietEnd) return;
    if (now >= bound) Fail(kErrTimeout, "The line from " + mEndpoint + " did not fall quiet within " + TimeoutText());
    if (DrainSlice(std::min(quietEnd, bound), &lineFeed) > 0) {
      mLineSilent = false;
      quietEnd = SteadyClock::now() + kQuiet;
    } else {
      PumpWaiting();
    }
  }
}

void StreamPort::WriteCommand(const std::string& command) {
  if (mHead != mTail || mStale) Discard();
  mOut.assign(command);
  mOut.push_back('\n');
  WriteAll(mOut.data(), mOut.size());
}

void StreamPort::WriteRaw(const char* data, size_t n) {
  if (mHead != mTail || mStale) Discard();
  WriteAll(data, n);
}

void StreamPort::WriteAll(const char* data, size_t n) {
  const auto deadline = Deadline();
  size_t done = 0;
  while (done < n) {
    const int slice = SliceMs(deadline);
    ssize_t w;
    if (mType == FdType::Socket) {
      int flags = 0;
      if (slice == 0) {
        flags |= MSG_DONTWAIT;
      } else if (slice != mSndSliceMs) {
        timeval tv = ToTimeval(KernelSliceMs(slice));
        ::setsockopt(mFd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        mSndSliceMs = slice;
      }
      w = ::send(mFd, data + done, n - done, flags);
    } else {
      w = ::write(mFd, data + done, n - done);
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && slice > 0) {
        pollfd p{mFd, POLLOUT, 0};
        ::poll(&p, 1, slice);
        w = ::write(mFd, data + done, n - done);
      }
    }
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) FailErrno("Writing to", errno);
    if (SteadyClock::now() >= deadline) {
      mStale = true;
      FailSendTimedOut();
    }
    PumpWaiting();
  }
}

void StreamPort::Reserve(size_t more) {
  if (mHead == mTail) mHead = mTail = 0;
  if (mCap - mTail >= more) return;
  if (mHead > 0) {
    std::memmove(mBuf.get(), mBuf.get() + mHead, mTail - mHead);
    mTail -= mHead;
    mHead = 0;
    if (mCap - mTail >= more) return;
  }
  size_t cap = mCap ? mCap : kChunk;
  while (cap - mTail < more) cap *= 2;
  auto grown = std::make_unique<char[]>(cap);
  if (mTail) std::memcpy(grown.get(), mBuf.get(), mTail);
  mBuf = std::move(grown);
  mCap = cap;
}

bool StreamPort::ReadSlice(int sliceMs) {
  Reserve(kChunk / 2);
  char* dst = mBuf.get() + mTail;
  const size_t room = mCap - mTail;
  ssize_t n;
  if (mType == FdType::Socket) {
    int flags = 0;
    if (sliceMs == 0) {
      flags = MSG_DONTWAIT;
    } else if (sliceMs != mRcvSliceMs) {
      timeval tv = ToTimeval(KernelSliceMs(sliceMs));
      ::setsockopt(mFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      mRcvSliceMs = sliceMs;
    }
    n = ::recv(mFd, dst, room, flags);
  } else {
    pollfd p{mFd, POLLIN, 0};
    int r = ::poll(&p, 1, sliceMs);
    if (r <= 0) return false;
    if (p.revents & (POLLERR | POLLNVAL)) Dropped("went away");
    n = ::read(mFd, dst, room);
    if (n < 0 && (p.revents & POLLHUP)) Dropped("went away");
  }
  if (n > 0) {
    mTail += static_cast<size_t>(n);
    mLineSilent = false;
    return true;
  }
  if (n == 0) Dropped(mType == FdType::Socket ? "was closed by the receiver" : "went away");
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
  FailErrno("Reading from", errno);
}

std::string StreamPort::ReadReply() {
  const auto deadline = Deadline();
  // Owed until it has come: a link cleaned meanwhile (after a time-out, or for a call made
  // from the events this wait lets run) waits for it on a serial line.
  mReplyOwed = true;
  size_t scanned = mHead;
  for (;;) {
    if (scanned < mTail) {
      const char* base = mBuf.get();
      const void* lf = std::memchr(base + scanned, '\n', mTail - scanned);
      if (lf) {
        const size_t end = static_cast<const char*>(lf) - base;
        size_t len = end - mHead;
        if (len > 0 && base[end - 1] == '\r') --len;
        std::string reply(base + mHead, len);
        mReplyOwed = false;
        mHead = end + 1;
        if (mHead == mTail) mHead = mTail = 0;
        return reply;
      }
      scanned = mTail;
    }
    if (mTail - mHead > kMaxReply) {
      mHead = mTail = 0;
      mStale = true;
      Fail(kErrReplyTooLong, "The reply from " + Endpoint() + " exceeded " + std::to_string(kMaxReply) +
                                 " bytes without a line feed and was discarded");
    }
    const size_t before = mHead;
    if (ReadSlice(SliceMs(deadline))) {
      scanned -= before - mHead;  // the buffer may have moved its bytes to the front
      continue;
    }
    if (SteadyClock::now() >= deadline) {
      mStale = true;
      FailTimedOut("No reply");
    }
    PumpWaiting();
  }
}

void StreamPort::ReadExact(uint8_t* out, size_t n) {
  const auto deadline = Deadline();
  mReplyOwed = true;
  while (mTail - mHead < n) {
    if (ReadSlice(SliceMs(deadline))) continue;
    if (SteadyClock::now() >= deadline) {
      const size_t got = mTail - mHead;
      mHead = mTail = 0;
      mStale = true;
      Fail(kErrTimeout, "Only " + std::to_string(got) + " of " + std::to_string(n) + " bytes came within " +
                            TimeoutText() + " from " + Endpoint());
    }
    PumpWaiting();
  }
  std::memcpy(out, mBuf.get() + mHead, n);
  mReplyOwed = false;
  mHead += n;
  if (mHead == mTail) mHead = mTail = 0;
}

void StreamPort::ConnectSocket(int fd, const void* address, unsigned length) {
  const auto deadline = Deadline();
  int rc = ::connect(fd, static_cast<const sockaddr*>(address), length);
  int err = rc == 0 ? 0 : errno;
  while (err == EINPROGRESS || err == EINTR || err == EALREADY) {
    pollfd p{fd, POLLOUT, 0};
    int r = ::poll(&p, 1, SliceMs(deadline));
    if (r > 0) {
      socklen_t len = sizeof err;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      break;
    }
    if (SteadyClock::now() >= deadline) {
      ::close(fd);
      Fail(kErrOpenFailed, "No answer from " + mEndpoint + " within " + TimeoutText());
    }
    PumpEvents();
  }
  if (err != 0) {
    ::close(fd);
    if (err == ECONNREFUSED) Fail(kErrOpenFailed, "Connection refused by " + mEndpoint);
    if (err == ENOENT) Fail(kErrOpenFailed, "Nothing listens at " + mEndpoint + " (the socket does not exist)");
    if (err == ETIMEDOUT) Fail(kErrOpenFailed, "No answer from " + mEndpoint + " within " + TimeoutText());
    Fail(kErrOpenFailed, "Cannot connect to " + mEndpoint + ": " + std::strerror(err));
  }
  int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace vel::trasso
