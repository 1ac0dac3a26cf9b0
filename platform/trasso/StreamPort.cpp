/*
 * Carries commands and replies over one descriptor in short waits, handing control to PumpWaiting
 * between them until the deadline. Received bytes gather in mBuf between mHead and mTail; the
 * readers take them from there and call ReadSlice for more. A command or reply cut short by its
 * deadline sets mStale, and the next write first drops what is left over. CleanLink goes further,
 * with a new connection for a socket and a sync for a serial line. A link found dead is closed
 * before the error is raised, so LinkOpen then reports it closed.
 */
#include "platform/trasso/StreamPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/error/VelError.h"
#include "platform/runtime/BrokenPipe.h"
#include "platform/runtime/Clock.h"
#include "platform/trasso/SyncAnswer.h"

namespace vel::trasso {
namespace {

constexpr size_t kChunk = 16 * 1024;

// Errors after which the descriptor is of no more use: FailErrno closes the link for these and
// leaves it open for others.
bool IsDropErrno(int err) {
  return err == ECONNRESET || err == EPIPE || err == ENOTCONN || err == EIO || err == ENXIO ||
         err == ECONNABORTED || err == ENODEV || err == EBADF;
}

// Splits milliseconds as a timeval needs them: 1500 becomes 1 s and 500000 us. A zero timeval
// means "no time-out" to the socket options, so callers handle a slice of 0 apart.
timeval ToTimeval(int ms) {
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  return tv;
}

// The kernel rounds a socket time-out up to whole timer ticks and adds one; asking a
// little less keeps each slice within its 50 ms.
int KernelSliceMs(int ms) { return ms > 12 ? ms - 8 : ms; }

// The two values a serial line's sync writes to the service request enable register and
// reads back: any of 0 to 255 but bit 6 (64), which the register cannot hold. They run
// through the 16384 pairs from a start of this process's own, so that no sync takes the
// reply to one of the syncs before it, and hardly one of another process's.
std::pair<int, int> NextSyncValues() {
  // Static and atomic: the ports of the process share one counter, and two threads cannot draw the
  // same count.
  static std::atomic<unsigned> next{static_cast<unsigned>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ (static_cast<long>(::getpid()) << 7))};
  const unsigned k = next.fetch_add(1) % 16384;
  // Spreads a 7-bit number over the allowed bits: the low six stay, bit 6 moves up to bit 7. For k
  // = 200 the halves are 1 and 72, which gives the pair 1 and 136.
  auto value = [](unsigned i) { return static_cast<int>((i & 63) | ((i & 64) << 1)); };
  return {value(k >> 7), value(k & 127)};
}

}  // namespace

StreamPort::StreamPort(PortKind kind, std::string progId, FdType type)
    : TrassoPort(kind, std::move(progId)), mType(type) {}

StreamPort::~StreamPort() {
  if (mFd >= 0) ::close(mFd);
}

void StreamPort::OpenLink() {
  // A link the receiver drops fails the write that finds it (EPIPE), also for send.
  TakeBrokenPipesAsErrors();
  // mFd is set only once Connect has returned, so an attempt that raises leaves no descriptor
  // behind here.
  int fd = Connect();
  mFd = fd;
  // The time-out options belong to the descriptor. -1 matches no slice, so the first timed wait on
  // a new socket sets them again.
  mRcvSliceMs = mSndSliceMs = -1;
  mHead = mTail = 0;
  mStale = false;
  mLineFeedFirst = false;
}

void StreamPort::CloseLink() {
  if (mFd >= 0) ::close(mFd);
  // Keeps the destructor or a second call from closing a number the system may have given to
  // another file since.
  mFd = -1;
  mHead = mTail = 0;
}

bool StreamPort::LinkOpen() {
  if (mFd < 0) return false;
  // A receiver that closed its end, or a device that went away, shows at once.
  pollfd p{mFd, static_cast<short>(mType == FdType::Socket ? POLLRDHUP : 0), 0};
  // POLLHUP, POLLERR and POLLNVAL are reported without being asked for, POLLRDHUP only on request.
  // The time-out of 0 makes this a look, not a wait.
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
  // Dropped does not return, so the Fail below serves only errors that leave the link open.
  if (IsDropErrno(err)) Dropped(std::string("failed (") + std::strerror(err) + ")");
  Fail(kErrIoError, std::string(doing) + " " + mEndpoint + " failed: " + std::strerror(err));
}

// Empties the buffer in any case, but reads the descriptor only when mStale is set, which saves
// system calls when nothing is owed.
void StreamPort::Discard() {
  mHead = mTail = 0;
  if (!mStale) return;
  mStale = false;
  char sink[4096];
  // At most 256 reads of 4096 bytes, 1 MiB, ending at the first that yields nothing. No read may
  // wait: the socket is blocking and needs MSG_DONTWAIT, the tty is non-blocking already.
  for (int i = 0; i < 256; ++i) {  // bounded: a receiver streaming without end cannot hold us
    ssize_t n = mType == FdType::Socket ? ::recv(mFd, sink, sizeof sink, MSG_DONTWAIT) : ::read(mFd, sink, sizeof sink);
    if (n <= 0) break;
  }
}

// True means the link is in step again. False means a serial line still is not: with no reply to
// read, the sync is put off and only a line feed is owed before the command.
bool StreamPort::CleanLink(bool forReply) {
  if (mType == FdType::Socket) {
    Reconnect();
    return true;
  }
  if (forReply) {
    SyncLine();
    return true;
  }
  mLineFeedFirst = true;
  return false;
}

void StreamPort::Reconnect() {
  const std::string where = mEndpoint;
  CloseLink();
  try {
    // The new descriptor comes with an empty buffer and mStale cleared, so a late reply on the old
    // connection cannot be taken for a later one.
    OpenLink();
  } catch (const VelError& e) {
    Fail(kErrNotOpen, "The link to " + where + " could not be made again after a time-out (" + e.Description() +
                          "); the port is closed");
  }
  WriteRenewal();
}

void StreamPort::SyncLine() {
  // One deadline covers both the write and the reading after it.
  const auto deadline = Deadline();
  // What came so far is thrown away; what is still to go out is not, for it may be a
  // command written just before (Write), which the receiver is to take.
  ::tcflush(mFd, TCIFLUSH);
  mHead = mTail = 0;
  mStale = false;
  // The sync text starts with a line feed itself, so the one owed is settled here.
  mLineFeedFirst = false;
  // With the pair 1 and 136 the line awaited is "1;136"; lines before it are dropped.
  const auto [first, second] = NextSyncValues();
  const std::string a = std::to_string(first), b = std::to_string(second);
  mOut = "\n*SRE " + a + ";*SRE?;*SRE " + b + ";*SRE?;*SRE 0\n";
  WriteAll(mOut.data(), mOut.size(), deadline);
  size_t scanned = mHead;
  bool inLine = false;  // the bytes before the next line feed end a line thrown away unread
  for (;;) {
    while (scanned < mTail) {
      const char* base = mBuf.get();
      const void* lf = std::memchr(base + scanned, '\n', mTail - scanned);
      if (!lf) {
        scanned = mTail;
        break;
      }
      const size_t end = static_cast<const char*>(lf) - base;
      size_t len = end - mHead;
      if (len > 0 && base[end - 1] == '\r') --len;
      // The end of an over-long line is not compared, since its last bytes alone could look like
      // the answer.
      const bool found = !inLine && IsSyncAnswer(std::string_view(base + mHead, len), first, second);
      inLine = false;
      mHead = scanned = end + 1;
      if (found) {
        mHead = mTail = 0;  // nothing was asked after it
        return;
      }
    }
    if (mHead == mTail) {
      mHead = mTail = scanned = 0;
    } else if (mTail - mHead > kMaxReply) {
      // Drops the bytes but remembers that the line goes on, so the buffer stays bounded while the
      // search continues.
      mHead = mTail = scanned = 0;
      inLine = true;
    }
    // Kept to measure how far Reserve moved the data: with mHead 100 and scanned 150, a move to
    // the front leaves mHead 0 and scanned 50.
    const size_t before = mHead;
    if (ReadSlice(SliceMs(deadline))) {
      scanned -= before - mHead;  // the buffer may have moved its bytes to the front
      continue;
    }
    if (SteadyClock::now() >= deadline)
      Fail(kErrTimeout, "The line from " + mEndpoint + " did not come back in step within " + TimeoutText());
    PumpWaiting();
  }
}

void StreamPort::WriteCommand(const std::string& command) {
  // Unread bytes belong to an earlier exchange and would be read as the reply to this command, so
  // they go first.
  if (mHead != mTail || mStale) Discard();
  mOut.clear();
  if (mLineFeedFirst) mOut.push_back('\n');
  mOut.append(command);
  mOut.push_back('\n');
  mLineFeedFirst = false;
  WriteAll(mOut.data(), mOut.size(), Deadline());
}

// Sends the bytes as given, with no line feed after them.
void StreamPort::WriteRaw(const char* data, size_t n) {
  if (mHead != mTail || mStale) Discard();
  const auto deadline = Deadline();
  if (mLineFeedFirst) {
    mLineFeedFirst = false;
    WriteAll("\n", 1, deadline);
  }
  WriteAll(data, n, deadline);
}

void StreamPort::WriteAll(const char* data, size_t n, SteadyClock::time_point deadline) {
  size_t done = 0;
  while (done < n) {
    const int slice = SliceMs(deadline);
    ssize_t w;
    if (mType == FdType::Socket) {
      int flags = 0;
      // A zero SO_SNDTIMEO would block without limit, so a slice of 0 uses MSG_DONTWAIT. Otherwise
      // the option is set only when the slice changes.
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
      // The tty does not block, so a full output queue is waited on here for one slice and the
      // write tried once more.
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
    // Looked at only after a round that moved nothing. The receiver may hold part of the command,
    // so mStale makes the next write drop what came meanwhile.
    if (SteadyClock::now() >= deadline) {
      mStale = true;
      FailSendTimedOut();
    }
    PumpWaiting();
  }
}

// Makes room for `more` bytes after mTail, by moving the unread bytes to the front if that is
// enough, else by doubling. With 16384 bytes of capacity, mHead 0 and mTail 10000, asking for 8192
// grows it to 32768. Pointers into mBuf do not survive the call.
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
  // mHead is 0 by now, so the unread bytes are exactly the first mTail.
  if (mTail) std::memcpy(grown.get(), mBuf.get(), mTail);
  mBuf = std::move(grown);
  mCap = cap;
}

// False means that nothing came in this slice or a signal cut it short, and the caller checks its
// deadline. A closed or failed link raises instead.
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
    // A device that hung up may still have bytes to give, so the hang-up counts only once the read
    // fails.
    if (n < 0 && (p.revents & POLLHUP)) Dropped("went away");
  }
  if (n > 0) {
    mTail += static_cast<size_t>(n);
    return true;
  }
  if (n == 0) Dropped(mType == FdType::Socket ? "was closed by the receiver" : "went away");
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
  FailErrno("Reading from", errno);
}

// Takes one line and leaves any bytes after it for the next read: from "1.5\r\n2" it returns "1.5"
// and keeps "2". `scanned` marks what was already searched, so a long reply is not searched again
// with each slice.
std::string StreamPort::ReadReply() {
  const auto deadline = Deadline();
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
        mHead = end + 1;
        if (mHead == mTail) mHead = mTail = 0;
        return reply;
      }
      scanned = mTail;
    }
    // Only bytes without a line feed get here, so a complete line already in the buffer is
    // returned whatever its length.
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
      // The part received stays in the buffer until a later read continues it or the next write
      // discards it.
      mStale = true;
      FailTimedOut("No reply");
    }
    PumpWaiting();
  }
}

void StreamPort::ReadExact(uint8_t* out, size_t n) {
  const auto deadline = Deadline();
  // Nothing is copied until all n bytes are buffered, so a time-out leaves `out` untouched.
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
  mHead += n;
  if (mHead == mTail) mHead = mTail = 0;
}

// Owns `fd` while it fails: the descriptor is closed before each error is raised, and the caller
// must not close it again.
void StreamPort::ConnectSocket(int fd, const void* address, unsigned length) {
  const auto deadline = Deadline();
  int rc = ::connect(fd, static_cast<const sockaddr*>(address), length);
  int err = rc == 0 ? 0 : errno;
  // An interrupted connect goes on in the background like one in progress, so both are waited for,
  // not called again.
  while (err == EINPROGRESS || err == EINTR || err == EALREADY) {
    pollfd p{fd, POLLOUT, 0};
    int r = ::poll(&p, 1, SliceMs(deadline));
    if (r > 0) {
      // Writable only means the attempt has ended; SO_ERROR tells how, with 0 for success.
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
  // Reads and writes rely on the socket time-outs for their slices, and those have no effect on a
  // non-blocking socket.
  int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace vel::trasso
