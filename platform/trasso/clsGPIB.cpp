/*
 * Exchanges commands and replies with a receiver on a GPIB bus through a C library bound at run
 * time. OpenLink stores the device descriptor in mDevice, the transfers and the device clear use
 * it, and CloseLink releases it. Transfers run in slices of about 30 ms: a slice that times out
 * (EABO) is tried again until the command's deadline, with PumpWaiting called in between. Other
 * bus errors go to FailBus, which throws and for some codes closes the port first.
 */
#include "platform/trasso/clsGPIB.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/runtime/Clock.h"

namespace vel::trasso {
namespace {

// The GPIB library's C calls: each returns the status word; the error code and the
// byte count of the last call come from ThreadIberr/ThreadIbcntl (or the globals).
constexpr int kStatusErr = 0x8000;
// Set when a read ended with the message's last byte, not merely with a full buffer.
constexpr int kStatusEnd = 0x2000;
// Error codes of the last call.
constexpr int kEdvr = 0, kEcic = 1, kEnol = 2, kEadr = 3, kEarg = 4, kEabo = 6, kEneb = 7, kEbus = 14;
// Time-out code for about 30 ms per call, so that waits run in short slices.
constexpr int kT30ms = 8;

// The entry points found by Library(). They may be called only while `loaded` is true.
struct GpibLibrary {
  bool loaded = false;
  std::string error;
  int (*ibdev)(int, int, int, int, int, int) = nullptr;
  int (*ibwrt)(int, const void*, long) = nullptr;
  int (*ibrd)(int, void*, long) = nullptr;
  int (*ibtmo)(int, int) = nullptr;
  int (*ibonl)(int, int) = nullptr;
  int (*ibclr)(int) = nullptr;
  int (*threadIberr)() = nullptr;
  long (*threadIbcntl)() = nullptr;
  int* iberr = nullptr;
  long* ibcntl = nullptr;

  // The per-thread call is preferred because another thread's call can overwrite the global. With
  // neither, -1 gets ErrorName's general text.
  int LastError() const { return threadIberr ? threadIberr() : iberr ? *iberr : -1; }
  long LastCount() const { return threadIbcntl ? threadIbcntl() : ibcntl ? *ibcntl : 0; }
};

// Loaded once; a library that is missing now is looked for again at the next open.
GpibLibrary& Library() {
  static std::mutex lock;
  static GpibLibrary lib;
  std::lock_guard<std::mutex> g(lock);
  if (lib.loaded) return lib;
  // RTLD_NOW makes a library with unresolved functions fail here, not in the middle of a transfer.
  void* h = ::dlopen(clsGPIB::kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = ::dlerror();
    lib.error = e ? e : "not found";
    return lib;
  }
  auto sym = [&](const char* name) { return ::dlsym(h, name); };
  lib.ibdev = reinterpret_cast<decltype(lib.ibdev)>(sym("ibdev"));
  lib.ibwrt = reinterpret_cast<decltype(lib.ibwrt)>(sym("ibwrt"));
  lib.ibrd = reinterpret_cast<decltype(lib.ibrd)>(sym("ibrd"));
  lib.ibtmo = reinterpret_cast<decltype(lib.ibtmo)>(sym("ibtmo"));
  lib.ibonl = reinterpret_cast<decltype(lib.ibonl)>(sym("ibonl"));
  lib.ibclr = reinterpret_cast<decltype(lib.ibclr)>(sym("ibclr"));
  lib.threadIberr = reinterpret_cast<decltype(lib.threadIberr)>(sym("ThreadIberr"));
  lib.threadIbcntl = reinterpret_cast<decltype(lib.threadIbcntl)>(sym("ThreadIbcntl"));
  lib.iberr = static_cast<int*>(sym("iberr"));
  lib.ibcntl = static_cast<long*>(sym("ibcntl"));
  // The error code may come from either source, so "iberr" is missing only when both are.
  const char* missing = !lib.ibdev ? "ibdev" : !lib.ibwrt ? "ibwrt" : !lib.ibrd ? "ibrd" : !lib.ibtmo ? "ibtmo"
                      : !lib.ibonl ? "ibonl" : !lib.ibclr ? "ibclr" : (!lib.threadIberr && !lib.iberr) ? "iberr" : nullptr;
  if (missing) {
    // Pointers already looked up stay set but dangle after dlclose; `loaded` stays false, which
    // keeps OpenLink from using them.
    lib.error = std::string(clsGPIB::kLibrary) + " has no " + missing;
    ::dlclose(h);
    return lib;
  }
  lib.loaded = true;
  return lib;
}

const char* ErrorName(int code) {
  switch (code) {
    case kEdvr: return "system error (EDVR)";
    case kEcic: return "the board is not controller in charge (ECIC)";
    case kEnol: return "no listener (ENOL)";
    case kEadr: return "addressing error (EADR)";
    case kEarg: return "invalid argument (EARG)";
    case kEabo: return "timed out (EABO)";
    case kEneb: return "no such board (ENEB)";
    case kEbus: return "bus error (EBUS)";
    default: return "GPIB error";
  }
}

}  // namespace

clsGPIB::clsGPIB() : TrassoPort(PortKind::Gpib, "Trasso.clsGPIB") {}

// The call reaches this class's own CloseLink; once this destructor ends, a base class could no
// longer do so.
clsGPIB::~clsGPIB() { CloseLink(); }

void clsGPIB::OpenLink() {
  const long board = SettingInteger(kItemBoard, 0, 15, "a GPIB board index");
  const long address = SettingInteger(kItemPrimaryAddress, 0, 30, "a GPIB primary address");
  mEndpoint = "GPIB board " + std::to_string(board) + " address " + std::to_string(address);
  GpibLibrary& lib = Library();
  if (!lib.loaded)
    Fail(kErrOpenFailed, "No GPIB library is installed (" + std::string(kLibrary) + ": " + lib.error +
                             "); install the GPIB driver for the board or choose another route");
  // The last three arguments are the slice time-out, END sent with the last byte of a write, and
  // no end-of-string character; the 0 before them means no secondary address.
  int ud = lib.ibdev(static_cast<int>(board), static_cast<int>(address), 0, kT30ms, 1, 0);
  if (ud < 0) {
    int code = lib.LastError();
    Fail(kErrOpenFailed, "Cannot open " + mEndpoint + ": " + ErrorName(code));
  }
  // Set only on success, so a failed open leaves the link reported as closed.
  mDevice = ud;
}

void clsGPIB::CloseLink() {
  // Makes a second close do nothing, as when the destructor runs after FailBus has closed the
  // port.
  if (mDevice < 0) return;
  Library().ibonl(mDevice, 0);
  mDevice = -1;
}

void clsGPIB::FailBus(const char* doing) {
  GpibLibrary& lib = Library();
  // Read before anything else, since the ibonl call in CloseLink may replace the code.
  int code = lib.LastError();
  std::string text = std::string(doing) + " " + mEndpoint + " failed: " + ErrorName(code);
  if (code == kEnol) Fail(kErrDeviceError, "No receiver listens at " + mEndpoint);
  if (code == kEbus) Fail(kErrBusy, text);
  // These two codes mean that the board or its driver is gone, so the descriptor is given up and a
  // new open is needed.
  if (code == kEneb || code == kEdvr) {
    CloseLink();
    Fail(kErrNotOpen, text + "; the port is closed");
  }
  Fail(kErrIoError, text);
}

bool clsGPIB::CleanLink(bool) {
  // The device clear empties the receiver's input and output queues, the reply it was
  // late with among them.
  if (Library().ibclr(mDevice) & kStatusErr) FailBus("Clearing");
  // A failed clear throws from FailBus, so a return means the queues were cleared.
  return true;
}

void clsGPIB::WriteRaw(const char* data, size_t n) {
  GpibLibrary& lib = Library();
  const auto deadline = Deadline();
  size_t done = 0;
  while (done < n) {
    // Resumes after the bytes already taken: if 4 of 10 went out before a slice ended, the next
    // call sends 6 from offset 4.
    int status = lib.ibwrt(mDevice, data + done, static_cast<long>(n - done));
    // A call without an error has taken all that was left.
    if (!(status & kStatusErr)) break;
    if (lib.LastError() != kEabo) FailBus("Writing to");
    long sent = lib.LastCount();
    if (sent > 0) done += static_cast<size_t>(sent);
    if (SteadyClock::now() >= deadline) FailSendTimedOut();
    PumpWaiting();
  }
}

void clsGPIB::WriteCommand(const std::string& command) {
  // mOut is a member so that its buffer is reused from command to command.
  mOut.assign(command);
  mOut.push_back('\n');
  WriteRaw(mOut.data(), mOut.size());
}

std::string clsGPIB::ReadReply() {
  GpibLibrary& lib = Library();
  const auto deadline = Deadline();
  std::string reply;
  char chunk[4096];
  // One reply is one message, ended by the END status; it may take several reads.
  for (;;) {
    int status = lib.ibrd(mDevice, chunk, sizeof chunk);
    long count = lib.LastCount();
    // Bytes that came before a slice timed out count too; dropping them would leave a hole in the
    // reply.
    if (count > 0) reply.append(chunk, static_cast<size_t>(count));
    if (reply.size() > kMaxReply)
      Fail(kErrReplyTooLong, "The reply from " + mEndpoint + " exceeded " + std::to_string(kMaxReply) + " bytes");
    if (!(status & kStatusErr)) {
      // A full chunk without END means more follows: a reply of 10000 bytes may come as 4096, 4096
      // and 1808, the last with END.
      if (status & kStatusEnd) break;
      // While data flows the next read starts at once; the deadline is checked only after a slice
      // that timed out or brought nothing.
      if (count > 0) continue;
    } else if (lib.LastError() != kEabo) {
      FailBus("Reading from");
    }
    if (SteadyClock::now() >= deadline) FailTimedOut("No reply");
    PumpWaiting();
  }
  while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
  // Only line ends at the tail are dropped: "1.5\r\n" gives "1.5", and a reply of nothing else
  // gives the empty text.
  return reply;
}

// Reads binary data by count: END is not looked at and no byte is stripped. With n = 0 it returns
// without touching the bus.
void clsGPIB::ReadExact(uint8_t* out, size_t n) {
  GpibLibrary& lib = Library();
  const auto deadline = Deadline();
  size_t got = 0;
  while (got < n) {
    // Asks for no more than is missing, so `out` is never overrun.
    int status = lib.ibrd(mDevice, out + got, static_cast<long>(n - got));
    long count = lib.LastCount();
    if (count > 0) got += static_cast<size_t>(count);
    // Tested before the status, so a slice that timed out just as the last byte came still
    // succeeds.
    if (got >= n) break;
    if (status & kStatusErr) {
      if (lib.LastError() != kEabo) FailBus("Reading from");
    } else if (count > 0) {
      continue;
    }
    if (SteadyClock::now() >= deadline) {
      // Silence and a broken-off block are reported apart, the latter as "Only 3 of 8 bytes came".
      if (got == 0) FailTimedOut("No reply");
      Fail(kErrTimeout, "Only " + std::to_string(got) + " of " + std::to_string(n) + " bytes came within " +
                            TimeoutText() + " from " + Endpoint());
    }
    PumpWaiting();
  }
}

}  // namespace vel::trasso
