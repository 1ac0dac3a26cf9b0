#pragma once
// What every port class of libTrasso.so shares: the three views, the settings group,
// the time-out and the transfer shapes (Send, Write, Query, ReadBytes, WriteBytes)
// over a few link primitives that each kind of link supplies.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/com/ComObject.h"
#include "platform/trasso/PortSettings.h"
#include "platform/trasso/Trasso.h"

namespace vel::trasso {

class TrassoPort : public ComObject,
                   public ITrassoPort,
                   public ITrassoText,
                   public ITrassoBinary,
                   public ITrassoWritten,
                   public ITrassoRenewal {
 public:
  using SteadyClock = std::chrono::steady_clock;

  TrassoPort(PortKind kind, std::string progId);

  std::shared_ptr<IOmnivalNode> Settings() override { return mSettings; }
  void setName(const std::string& name) override { mName = name; }
  std::string Name() override { return mName; }
  void setOpen(bool open) override;
  bool Open() override { return LinkOpen(); }

  float Timeout() override { return mTimeout; }
  void setTimeout(float seconds) override;
  void Send(const std::string& command, std::string* answer = nullptr) override;
  void Write(const std::string& command) override;
  std::string Query(const std::optional<std::string>& command = std::nullopt) override;

  ByteArray ReadBytes(int16_t count, const std::optional<std::string>& command = std::nullopt) override;
  // Writes the command text followed at once by the first `count` bytes of `data`, with
  // no terminator between or after (the command is the header of the block).
  void WriteBytes(int16_t count, const ByteArray& data, const std::string& command) override;

  void setOnWritten(std::function<void()> hook) override { mOnWritten = std::move(hook); }
  void setRenewal(std::string command, std::function<void()> written) override {
    mRenewal = std::move(command);
    mOnRenewalWritten = std::move(written);
  }

 protected:
  // Opens the link with the settings group's current values; raises on failure and
  // leaves the port closed.
  virtual void OpenLink() = 0;
  virtual void CloseLink() = 0;
  // True while the link is open; a link found dropped is closed here.
  virtual bool LinkOpen() = 0;
  // True while the port holds a link, without asking the link (the transfers' check).
  virtual bool LinkHeld() const = 0;
  // Writes the command and its terminator; the port is open.
  virtual void WriteCommand(const std::string& command) = 0;
  // Reads one reply up to its terminator, the terminator (and a CR before it) dropped.
  virtual std::string ReadReply() = 0;
  // Reads exactly n bytes.
  virtual void ReadExact(uint8_t* out, size_t n) = 0;
  // Writes bytes as they are.
  virtual void WriteRaw(const char* data, size_t n) = 0;
  // Called before the first command after a transfer timed out, or given up by a call made
  // while it waited, or after an open that OpensInStep() denies: brings the link to a state
  // in which a reply the receiver is still late with cannot reach a later command
  // (reconnect, a serial line's sync, device clear), and returns true. `forReply` is false
  // for a command that reads nothing: a link may then let it go out unsynchronised and
  // return false, and is cleaned before the next command that reads. Raises as a transfer
  // would; the port stays marked until it succeeds.
  virtual bool CleanLink(bool forReply) = 0;
  // False for a link that may carry replies to commands sent before it was opened: a serial
  // line, whose receiver does not see the port close. Its first command cleans it.
  virtual bool OpensInStep() const { return true; }
  // The far end in messages: "127.0.0.1:5025", "COM1 (/dev/ttyS0)".
  virtual std::string Endpoint() const = 0;

  // Lets window events run while a transfer waits. A call made from them gives up the reply
  // this transfer awaits (it starts on a clean link), and this transfer then fails here:
  // 40006 when that call closed the port, else as a time-out.
  void PumpWaiting();

  // On a link just connected anew inside a transfer: writes the renewal command, if any.
  void WriteRenewal();

  [[noreturn]] void Fail(int32_t number, const std::string& description) const;
  [[noreturn]] void FailTimedOut(const char* what) const;      // "No reply within 5 s from X"
  [[noreturn]] void FailSendTimedOut() const;                  // "Send timed out: ..."
  SteadyClock::time_point Deadline() const;
  // The time-out as people read it: "5 s", "0.5 s".
  std::string TimeoutText() const;

  // Settings readers that raise kErrSettings naming the item when the value is unusable.
  std::string SettingText(const char* item) const;
  long SettingInteger(const char* item, long low, long high, const std::string& meaning) const;

  const std::string mProgId;

 private:
  void RequireOpen();
  // Runs one transfer: cleans the link first when the last one timed out and this one
  // sends a command, and marks the port when this one times out.
  template <class F>
  void Transfer(bool sendsCommand, bool readsReply, F&& transfer);

  // The command of the transfer under way has been written: the user's hook.
  void Written() const {
    if (mOnWritten) mOnWritten();
  }

  std::shared_ptr<IOmnivalNode> mSettings;
  std::function<void()> mOnWritten;
  std::string mRenewal;
  std::function<void()> mOnRenewalWritten;
  std::string mName;
  float mTimeout = kDefaultTimeout;
  // The link is out of step: a transfer timed out (its reply may still come), or a link
  // that does not open in step opened.
  bool mTimedOut = false;
  // A clean failed: what it asked the receiver may be answered still, so a plain read that
  // gets a reply does not bring the link in step; only a clean does.
  bool mCleanFailed = false;
  // A transfer is under way whose reply nobody has given up. A transfer entered while it is
  // set comes from the events the waiting one lets run: the waiting one's reply, or what
  // is left of it, would be taken for the new one's, so it is treated as timed out.
  bool mAwaited = false;
};

// Milliseconds to wait in the next slice: at most 50, never past the deadline.
int SliceMs(TrassoPort::SteadyClock::time_point deadline);

}  // namespace vel::trasso
