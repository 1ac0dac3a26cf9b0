#pragma once
// The transport port contracts. Four port classes are created by identifier from
// libTrasso.so: "Trasso.clsGPIB", "Trasso.clsComm" (RS-232), "Trasso.clsEthernet"
// (TCP/IP) and "Trasso.clsGUI" (a local socket to a receiver front end). One port object
// offers all three views; ask for another view with QueryInterface (dynamic_cast).
// Each settings group, its items and defaults: platform/trasso/PortSettings.h.
//
// Text transfers: a command goes out with a line feed added; a reply is the bytes up
// to the next line feed, a CR before it dropped (GPIB: one message up to END). Bytes
// the receiver sent that nobody read (after a block, or a reply that came too late)
// are thrown away before the next command. After a transfer timed out, the next one
// that sends a command starts on a clean link, so that the reply the receiver is still
// late with cannot be taken for a later command's, however late it comes: TCP/IP and the
// GUI socket connect anew (the renewal command first, ITrassoRenewal), GPIB sends a device
// clear, and a serial line syncs: one line
// "*SRE a;*SRE?;*SRE b;*SRE?;*SRE 0" with values of its own, and every line read is
// thrown away up to its reply "a;b" (read as two numbers: "+129; 0166" answers 129 and
// 166), which the receiver, answering in order, sends after everything it still owed
// (within the time-out, else +2013 and the next command syncs again). A serial line opens
// out of step as well, for the receiver may still owe replies to an earlier port's
// commands. A command that reads nothing (Write) goes out on a line out of step without a
// sync, which the next command that reads makes. Every wait runs in slices of at most
// 50 ms that call PumpEvents(). A transfer made from the events such a wait lets run (the
// close of a display that went meanwhile) treats the waiting transfer as timed out, so
// that it starts on a clean link; the waiting one then fails at once, with 40006 when the
// port was closed meanwhile, else +2013.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/com/Variant.h"
#include "platform/error/VelError.h"
#include "platform/omnival/OmnivalNode.h"

namespace vel {

// Transport failures are VelErrors with these numbers. The driver repeats +2013 and +2015
// after a second unless the description holds "send timed out", and a query's +2012 (a reply
// came that could not be read); after +2010 to +2013 it reads the receiver's error queue and
// adds that text (keeping the transport's error as the cause when the queue names none);
// 40006 it passes on unchanged.
namespace trasso {
constexpr int32_t kErrBase = vbObjectError;
// A transfer failed on the open link for a reason the operating system or the GPIB
// board reported (the description carries it); the link stays open.
constexpr int32_t kErrIoError = kErrBase + 2010;
// The receiver did not take the command (GPIB: no listener at the address).
constexpr int32_t kErrDeviceError = kErrBase + 2011;
// A reply grew past kMaxReply bytes without its line feed; what was read is discarded. The
// receiver sent something: a reply that could not be read, not a transfer that got no reply
// (IsTransportFailure).
constexpr int32_t kErrReplyTooLong = kErrBase + 2012;
// No reply within the time-out ("No reply within 5 s from ..."), repeated by the driver;
// a command that could not be written in time has "Send timed out" in its description,
// so that the driver does not send it again.
constexpr int32_t kErrTimeout = kErrBase + 2013;
// The link is busy (GPIB bus in use by another controller); worth another try.
constexpr int32_t kErrBusy = kErrBase + 2015;
// A transfer on a port that is not open, or the link dropped during it (the receiver
// closed the connection, the device went away): plain 40006, the component model's
// "wrong connection state"; the port reads closed afterwards.
constexpr int32_t kErrNotOpen = 40006;
// Opening failed: connection refused, host unknown, no answer, device missing or held
// by another program, no GPIB library installed.
constexpr int32_t kErrOpenFailed = kErrBase + 2020;
// A settings value the port cannot use (bad port number, empty host, unknown baud rate);
// raised by Open before anything is touched.
constexpr int32_t kErrSettings = kErrBase + 2021;

// What the receiver named for a command that failed: the reply of its error queue
// ("-113,\"Undefined header\""), numbered with that reply's leading number. A driver's
// failure carries it among its causes (std::nested_exception), over the transport's error
// that made the driver read the queue, whenever the queue named an error for the command.
class ReceiverNamedError : public VelError {
 public:
  explicit ReceiverNamedError(const std::string& said)
      : VelError(static_cast<int32_t>(std::strtol(said.c_str(), nullptr, 10)), "SYST:ERR?", said) {}
  // An error that the missing reply itself causes in a receiver that speaks SCPI: one of
  // the query class (-400 to -499: -410 "Query INTERRUPTED" when the next command came
  // while the reply was still owed, -420 "Query UNTERMINATED"), or a line that was lost
  // (-350 queue overflow, -363 input buffer overrun). It says nothing of the command.
  bool CausedByTheLink() const {
    const int32_t n = Number();
    return (n <= -400 && n >= -499) || n == -350 || n == -363;
  }
};

// What the receiver's error queue answers when it holds nothing.
constexpr const char* kNoErrorReply = "0,\"No error\"";

// The reply of the receiver's error queue, read after a command, names that command's
// refusal: the queue's own form, a whole number other than 0, a comma and a quoted text
// ("-221,\"Settings conflict\"", blanks around each allowed), and not an error that the
// missing reply itself causes (CausedByTheLink). "" (a stop cut the read short),
// kNoErrorReply, and any line of another form (a late reply to an earlier query, such as
// "474000000" or "12.5", read in place of the queue's answer) name nothing.
inline bool NamesARefusal(const std::string& said) {
  size_t at = said.find_first_not_of(" \t");
  if (at == std::string::npos) return false;
  if (said[at] == '+' || said[at] == '-') ++at;
  const size_t digits = at;
  while (at < said.size() && said[at] >= '0' && said[at] <= '9') ++at;
  if (at == digits) return false;
  at = said.find_first_not_of(" \t", at);
  if (at == std::string::npos || said[at] != ',') return false;
  at = said.find_first_not_of(" \t", at + 1);
  const size_t end = said.find_last_not_of(" \t\r");
  if (at == std::string::npos || said[at] != '"' || end <= at || said[end] != '"') return false;
  const ReceiverNamedError named(said);
  return named.Number() != 0 && !named.CausedByTheLink();
}

// A reply that came for a query but that the driver could not read at any of its tries
// (an empty line, garbage, a word the driver does not know, a number out of range for the
// member): the query and the reply as it came. The type mismatch the runtime raises for such
// a text.
class UnreadableReply : public VelError {
 public:
  static constexpr int32_t kNumber = 13;
  UnreadableReply(const std::string& query, const std::string& reply)
      : VelError(kNumber, query, "The reply to " + query + " could not be read: \"" + reply + "\"") {}
};

// A failure of the transport itself: no reply came for the command, or it was never
// written (a time-out, a busy or failed transfer, a link closed or not open, a port that
// would not open). `kErrNoPort` is the "object variable not set" that a port's user raises
// for a transfer tried with no port held. A reply too long (kErrReplyTooLong) is none: it
// came, and could not be read.
constexpr int32_t kErrNoPort = 91;
inline bool IsTransportFailure(int32_t number) {
  return (number >= kErrIoError && number <= kErrTimeout && number != kErrReplyTooLong) || number == kErrBusy ||
         number == kErrNotOpen || number == kErrOpenFailed || number == kErrSettings || number == kErrNoPort;
}

// Calls `visit` with a failure and then each of its causes (std::nested_exception),
// outermost first, while it returns true; a cause that is no std::exception is visited as
// nullptr, and ends the walk.
template <class Visit>
void ForEachCause(const std::exception& e, Visit&& visit) {
  const std::exception* level = &e;
  std::exception_ptr cause;  // keeps `level` alive below the top
  for (int depth = 0; depth < 64; ++depth) {
    if (!visit(level) || !level) return;
    const auto* nested = dynamic_cast<const std::nested_exception*>(level);
    if (!nested || !nested->nested_ptr()) return;
    cause = nested->nested_ptr();
    try {
      std::rethrow_exception(cause);
    } catch (const std::exception& inner) {
      level = &inner;
    } catch (...) {
      level = nullptr;
    }
  }
}

// The rule for a step of the receiver's hardware check (the identity, options and serial
// reads, each SAW probe, the standard and its activation, the option tests) and of the
// connection test, judged by what happened on the link: a step told nothing of the
// receiver, a communication fault, when the transport gave no reply for it (a transport
// failure among the error's causes) and the receiver's queue then named no error for it,
// or only one that the missing reply itself causes (CausedByTheLink). Every other failure
// rests on something the receiver sent: a reply the driver could not read (a word it does
// not know, a number out of range, a reply too long), or an error it named: an answer,
// judged as such. A failure that is no std::exception tells nothing.
inline bool IsCommunicationFault(const std::exception& e) {
  bool noReply = false;
  bool named = false;
  ForEachCause(e, [&](const std::exception* level) {
    if (!level) {
      noReply = true;
    } else if (const auto* said = dynamic_cast<const ReceiverNamedError*>(level)) {
      if (!said->CausedByTheLink()) named = true;
    } else if (const auto* error = dynamic_cast<const VelError*>(level)) {
      if (IsTransportFailure(error->Number())) noReply = true;
    }
    return true;
  });
  return noReply && !named;
}
// The same rule for a failure handed on (IFailureCause): an empty one, as one that is no
// std::exception, tells nothing.
inline bool IsCommunicationFault(const std::exception_ptr& failure) {
  if (!failure) return true;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return IsCommunicationFault(e);
  } catch (...) {
  }
  return true;
}

// What a failure says, followed, when it is not in its text already, by what happened for
// it: the error the receiver named ("...: -200,\"Execution error\""), its answer even where
// the transport waited for a reply in vain; the reply that came and could not be read
// ("...: The reply to *IDN? could not be read: \"\""); or else the transport's own report
// of what happened on the link ("...: No reply within 5 s from COM1").
inline std::string WhatHappened(const std::exception& e) {
  std::string text = e.what();
  std::string happened;
  ForEachCause(e, [&](const std::exception* level) {
    if (level == &e) return true;
    if (const auto* said = dynamic_cast<const ReceiverNamedError*>(level)) {
      if (said->CausedByTheLink()) return true;
      happened = said->Description();
      return false;
    }
    if (const auto* unread = dynamic_cast<const UnreadableReply*>(level)) {
      happened = unread->Description();
      return false;
    }
    const auto* error = dynamic_cast<const VelError*>(level);
    if (!error || !(IsTransportFailure(error->Number()) || error->Number() == kErrReplyTooLong)) return true;
    happened = error->Description();
    return false;
  });
  if (!happened.empty() && text.find(happened) == std::string::npos) text += ": " + happened;
  return text;
}

// Longest text reply a port collects while waiting for its line feed.
constexpr size_t kMaxReply = 1 << 20;
// Time-out of a new port, seconds.
constexpr float kDefaultTimeout = 10.0f;
}  // namespace trasso

class ITrassoPort {
 public:
  virtual ~ITrassoPort() = default;
  // The port's own settings group; its Name is the group key ("GPIB", "RS232", "TCP/IP",
  // "GUI"). The group outlives the port object.
  virtual std::shared_ptr<IOmnivalNode> Settings() = 0;
  virtual void setName(const std::string& name) = 0;
  virtual std::string Name() = 0;
  // True opens with the group's current values (raising on failure); False closes.
  virtual void setOpen(bool open) = 0;
  // True exactly while the link is open.
  virtual bool Open() = 0;
};

class ITrassoText {
 public:
  virtual ~ITrassoText() = default;
  // Seconds (kDefaultTimeout for a new port; 0: only what has already arrived); governs
  // every later transfer and the connect of the next open. Negative: error 380.
  virtual float Timeout() = 0;
  virtual void setTimeout(float seconds) = 0;
  // Writes the command; with an answer, reads one reply into it.
  virtual void Send(const std::string& command, std::string* answer = nullptr) = 0;
  // Writes; reads nothing.
  virtual void Write(const std::string& command) = 0;
  // Writes the command if given, then returns one reply.
  virtual std::string Query(const std::optional<std::string>& command = std::nullopt) = 0;
};

// Offered by the ports beside their three views: the port tells its user once the command of
// a transfer has been written, before any reply is awaited, so that a command is taken as
// sent only when it went out (a transfer that fails before or in its write tells nothing).
class ITrassoWritten {
 public:
  virtual ~ITrassoWritten() = default;
  // Called after the command of each Send, Write, Query, ReadBytes and WriteBytes has been
  // written (not for a read without a command, nor for what the port writes to bring its
  // link in step); empty: nothing is called. The hook raises nothing.
  virtual void setOnWritten(std::function<void()> hook) = 0;
};

// Offered by the ports beside their three views. A link that a port connects anew inside a
// transfer (TCP/IP and the GUI socket, after a time-out) reaches a receiver that takes it for
// a new controller's: what the link before it had set (remote control) is gone. The port
// writes the command given here first on each such link, before the transfer's own, so that
// the receiver is back in the state its user holds.
class ITrassoRenewal {
 public:
  virtual ~ITrassoRenewal() = default;
  // `command` ("" for none) goes out, with its terminator, first on every link the port
  // connects anew inside a transfer; `written` (which raises nothing) is called once it has.
  // A failure to write it fails that transfer, as the transfer's own write would.
  virtual void setRenewal(std::string command, std::function<void()> written) = 0;
};

class ITrassoBinary {
 public:
  virtual ~ITrassoBinary() = default;
  // Sends the command if given, then returns exactly `count` bytes.
  virtual ByteArray ReadBytes(int16_t count, const std::optional<std::string>& command = std::nullopt) = 0;
  virtual void WriteBytes(int16_t count, const ByteArray& data, const std::string& command) = 0;
};

}  // namespace vel
