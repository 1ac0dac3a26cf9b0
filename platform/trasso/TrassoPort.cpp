/*
 * Runs the shared transfer shapes over the link primitives of a derived port and tracks whether
 * the link is in step with the receiver. Send, Write, Query, ReadBytes and WriteBytes hand their
 * work as a lambda to Transfer, which checks the link, cleans it when needed and then runs the
 * lambda. The flags mTimedOut, mCleanFailed and mAwaited carry that state from one transfer to the
 * next, and between a waiting transfer and one started from PumpEvents().
 */
#include "platform/trasso/TrassoPort.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/error/VelError.h"
#include "platform/runtime/Clock.h"

namespace vel::trasso {

TrassoPort::TrassoPort(PortKind kind, std::string progId)
    : mProgId(std::move(progId)), mSettings(NewSettingsGroup(kind)) {}

void TrassoPort::setOpen(bool open) {
  // A link that is open already keeps its state, and a transfer waiting on it its reply.
  if (open && LinkOpen()) return;
  mTimedOut = mCleanFailed = false;
  mAwaited = false;  // a transfer waiting meanwhile has lost its link
  if (!open) {
    CloseLink();
    return;
  }
  OpenLink();
  // Set only after OpenLink returns, so a failed open leaves no mark behind.
  mTimedOut = !OpensInStep();
}

void TrassoPort::setTimeout(float seconds) {
  // isfinite is needed for NaN, which the comparison with 0 would let through.
  if (!std::isfinite(seconds) || seconds < 0)
    Fail(rt::InvalidPropertyValue, "The time-out must be a number of seconds, 0 or more");
  mTimeout = seconds;
}

void TrassoPort::RequireOpen() {
  if (!LinkHeld()) Fail(kErrNotOpen, "The " + std::string(mSettings->Name()) + " port is not open");
}

template <class F>
void TrassoPort::Transfer(bool sendsCommand, bool readsReply, F&& transfer) {
  RequireOpen();
  if (mAwaited) mTimedOut = true;  // re-entered: the waiting transfer's reply is given up
  mAwaited = true;
  try {
    // A plain read skips the clean, since the late reply may be just what it is after. When
    // CleanLink returns false, as it may for a command that reads nothing, the mark stays for the
    // next command.
    if (mTimedOut && sendsCommand) {
      try {
        if (CleanLink(readsReply)) mTimedOut = mCleanFailed = false;
      } catch (const VelError&) {
        mCleanFailed = true;
        throw;
      }
    }
    transfer();
    // A plain read that got its reply has taken the late one: the link is in step again.
    if (readsReply && !mCleanFailed) mTimedOut = false;
  } catch (const VelError& e) {
    // A transfer given up by a call made meanwhile leaves the link as that call left it.
    if (e.Number() == kErrTimeout && mAwaited) mTimedOut = true;
    // Clearing mAwaited, here and at the normal end, is also the signal to an outer transfer: its
    // PumpWaiting finds the flag down and fails.
    mAwaited = false;
    throw;
  }
  mAwaited = false;
}

void TrassoPort::PumpWaiting() {
  PumpEvents();
  // Still set means that no event handler gave this transfer up, so the wait goes on.
  if (mAwaited) return;
  if (!LinkHeld())
    Fail(kErrNotOpen, "The " + std::string(mSettings->Name()) + " port was closed while a reply was awaited");
  Fail(kErrTimeout, "The reply awaited from " + Endpoint() +
                        " was given up for a call made meanwhile, which started on a clean link");
}

void TrassoPort::WriteRenewal() {
  if (mRenewal.empty()) return;
  WriteCommand(mRenewal);
  if (mOnRenewalWritten) mOnRenewalWritten();
}

void TrassoPort::Send(const std::string& command, std::string* answer) {
  Transfer(true, answer != nullptr, [&] {
    WriteCommand(command);
    Written();
    if (answer) *answer = ReadReply();
  });
}

void TrassoPort::Write(const std::string& command) {
  Transfer(true, false, [&] {
    WriteCommand(command);
    Written();
  });
}

std::string TrassoPort::Query(const std::optional<std::string>& command) {
  std::string reply;
  Transfer(command.has_value(), true, [&] {
    if (command) {
      WriteCommand(*command);
      Written();
    }
    reply = ReadReply();
  });
  return reply;
}

ByteArray TrassoPort::ReadBytes(int16_t count, const std::optional<std::string>& command) {
  if (count < 0) Fail(rt::InvalidProcedureCall, "ReadBytes needs a byte count of 0 or more");
  ByteArray out(static_cast<size_t>(count));
  // A count of 0 reads nothing, so it is passed on as a transfer without a reply and cannot clear
  // mTimedOut.
  Transfer(command.has_value(), count > 0, [&] {
    if (command) {
      WriteCommand(*command);
      Written();
    }
    if (count > 0) ReadExact(out.data(), out.size());
  });
  return out;
}

void TrassoPort::WriteBytes(int16_t count, const ByteArray& data, const std::string& command) {
  if (count < 0 || static_cast<size_t>(count) > data.size())
    Fail(rt::InvalidProcedureCall, "WriteBytes: the byte count lies outside the data");
  Transfer(true, false, [&] {
    std::string block = command;
    block.append(reinterpret_cast<const char*>(data.data()), static_cast<size_t>(count));
    // Header and data go out in a single WriteRaw call: command "#12" with a count of 2 makes a
    // block of 5 bytes.
    WriteRaw(block.data(), block.size());
    Written();
  });
}

void TrassoPort::Fail(int32_t number, const std::string& description) const {
  throw VelError(number, mProgId, description);
}

std::string TrassoPort::TimeoutText() const {
  // Six significant digits as "%g" would give, without the process locale's say.
  char buf[32];
  // The float 0.1 is slightly more than 0.1 as a double; six digits bring it back to "0.1 s".
  auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(mTimeout), std::chars_format::general, 6);
  return std::string(buf, res.ptr) + " s";
}

void TrassoPort::FailTimedOut(const char* what) const {
  Fail(kErrTimeout, std::string(what) + " within " + TimeoutText() + " from " + Endpoint());
}

void TrassoPort::FailSendTimedOut() const {
  Fail(kErrTimeout, "Send timed out: " + Endpoint() + " took no more data within " + TimeoutText());
}

TrassoPort::SteadyClock::time_point TrassoPort::Deadline() const {
  // A time-out of 0 gives the present moment, for which SliceMs returns 0.
  return SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                  std::chrono::duration<double>(static_cast<double>(mTimeout)));
}

std::string TrassoPort::SettingText(const char* item) const {
  auto node = mSettings->Find(item);
  if (!node) Fail(kErrSettings, "The " + std::string(mSettings->Name()) + " settings have no \"" + item + "\"");
  try {
    std::string s = node->Value().ToString();
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  } catch (const VelError&) {
    Fail(kErrSettings, "\"" + std::string(item) + "\" holds no readable value");
  }
}

static long SettingIntegerOf(const std::string& text, long low, long high, bool* ok) {
  *ok = false;
  // Twelve digits at most keep v far below the limit of a 64-bit long. A sign or an inner blank
  // fails the digit test below, while "007" reads as 7.
  if (text.empty() || text.size() > 12) return 0;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return 0;
  *ok = true;
  return v;
}

long TrassoPort::SettingInteger(const char* item, long low, long high, const std::string& meaning) const {
  std::string text = SettingText(item);
  bool ok = false;
  long v = SettingIntegerOf(text, low, high, &ok);
  if (!ok)
    Fail(kErrSettings, std::string(item) + " \"" + text + "\" is not " + meaning + " (" + std::to_string(low) +
                           " to " + std::to_string(high) + ")");
  return v;
}

int SliceMs(TrassoPort::SteadyClock::time_point deadline) {
  // Rounding up turns a remaining 0.3 ms into 1, so that 0 is kept for a deadline that has passed;
  // 120 ms left gives slices of about 50, 50 and 20.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TrassoPort::SteadyClock::now()).count();
  if (left <= 0) return 0;
  return left < 50 ? static_cast<int>(left) : 50;
}

}  // namespace vel::trasso
