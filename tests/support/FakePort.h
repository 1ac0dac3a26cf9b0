#pragma once
// A scripted stand-in for a transport port, for protocol tests of the driver.
//
// Script mode: the exact exchange a call must produce, in order; anything extra,
// missing or out of order fails the test (ADD_FAILURE naming the index, what was
// expected and what came).
//
//   FakePort port({{"SYST:ERR?", "0,\"No error\""},      // written, then one reply read
//                  {"SYST:MODE ATSC", std::nullopt},      // written, nothing read
//                  {std::nullopt, "more"},                // a read with no command
//                  FakePort::Raise("MODE?", FakePort::TimedOut())});  // this transfer fails
//   ... driver code ...
//   EXPECT_TRUE(port.done());
//
// Rule mode: a function from command to reply answers every transfer (loops such as
// the error queue); nullopt means the receiver stays silent, so a read times out.
//
//   FakePort port([](const std::string& cmd) -> std::optional<std::string> {
//     return cmd == "SYST:ERR?" ? "0,\"No error\"" : "1";
//   });
//
// Every transfer is recorded with the time-out in force (calls()). Errors can be
// injected at the n-th transfer (FailAt) or for a command (FailOn); those, and a transfer on
// a closed port, fail before anything is written. Otherwise a transfer's command is written
// (the written hook is called) before the rule answers it or a scripted exchange's reply is
// read or its error raised, except in an exchange made with RaiseInWrite, whose write fails. Binary reads take
// their bytes from the replies: a reply longer than the count asked for stays pending
// for the next read without a command, as on the wire.
//
// Injection where the code under test creates its port by identifier:
//
//   auto port = std::make_shared<FakePort>(script, vel::trasso::PortKind::Ethernet);
//   FakePort::Inject inject("Trasso.clsEthernet", port);   // until the end of the scope
//   driver.setOnLine(true);                                // CreateObject returns `port`
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/error/VelError.h"
#include "platform/trasso/PortSettings.h"
#include "platform/trasso/Trasso.h"

namespace vel {

class FakePort : public ComObject, public ITrassoPort, public ITrassoText, public ITrassoBinary, public ITrassoWritten {
 public:
  // One expected transfer: what is written (nullopt: a read with no command) and what
  // comes back (nullopt: nothing is read), or the error the transfer raises.
  struct Exchange {
    Exchange(std::optional<std::string> sent, std::optional<std::string> reply)
        : sent(std::move(sent)), reply(std::move(reply)) {}
    std::optional<std::string> sent;
    std::optional<std::string> reply;
    std::optional<VelError> error;
    bool written = true;  // the command went out before `error`
  };
  using Script = std::vector<Exchange>;
  // Reply to a command ("" for a read with no command); nullopt: no reply (a read then
  // times out). May throw a VelError, which the transfer raises.
  using Rule = std::function<std::optional<std::string>(const std::string& command)>;

  // One recorded transfer.
  struct Call {
    enum class Kind { Write, Send, SendRead, Query, ReadBytes, WriteBytes };
    Kind kind;
    std::optional<std::string> command;  // nullopt for a read with no command
    int count = 0;                       // ReadBytes / WriteBytes
    float timeout = 0;                   // Timeout in force at the transfer
    bool reads() const { return kind == Kind::SendRead || kind == Kind::Query || kind == Kind::ReadBytes; }
    std::string Describe() const;        // e.g. Query("*IDN?") at 5 s
  };

  explicit FakePort(Script script, trasso::PortKind kind = trasso::PortKind::Ethernet);
  explicit FakePort(Rule rule, trasso::PortKind kind = trasso::PortKind::Ethernet);
  FakePort(std::initializer_list<Exchange> script, trasso::PortKind kind = trasso::PortKind::Ethernet)
      : FakePort(Script(script), kind) {}
  ~FakePort() override;

  // An expected transfer that raises `error` in place of its reply.
  static Exchange Raise(std::optional<std::string> sent, VelError error);
  // An expected transfer whose write raises `error`: nothing goes out.
  static Exchange RaiseInWrite(std::string sent, VelError error);
  // Errors as the real ports raise them.
  static VelError Error(int32_t number, const std::string& description);
  static VelError TimedOut();      // kErrTimeout, "No reply within 5 s"
  static VelError SendTimedOut();  // kErrTimeout, "Send timed out after 5 s"
  static VelError Busy();         // kErrBusy
  static VelError Dropped();      // kErrNotOpen, link dropped

  // --- checks ---
  // Every scripted exchange happened and nothing unexpected did; the message lists the
  // transcript and what is left.
  testing::AssertionResult done() const;
  const std::vector<Call>& calls() const { return mCalls; }
  std::vector<std::string> sent() const;      // commands written, in order
  // The commands from transfer `from` on, without those equal to `skip` (the error-queue
  // reads, say).
  std::vector<std::string> sentSince(size_t from, const std::string& skip = {}) const;
  std::vector<float> timeouts() const;        // time-out in force at each transfer
  size_t remaining() const { return mScript.size() - mNext; }
  int opens() const { return mOpens; }        // successful setOpen(true)
  int closes() const { return mCloses; }      // setOpen(false) on an open port
  const std::string& name() const { return mName; }
  // Bytes of a binary reply still unread.
  size_t pending() const { return mPending.size(); }

  // --- set-up ---
  // The n-th transfer (counted from 1 over all transfers) raises `error`.
  void FailAt(int n, VelError error);
  // Every transfer writing `command` raises `error` (`times` of them; -1 all).
  void FailOn(const std::string& command, VelError error, int times = -1);
  // Called at each setOpen(true) with the settings group; throwing a VelError (or
  // returning false) leaves the port closed: the error is raised, false is quiet.
  void OnOpen(std::function<bool(IOmnivalNode& group)> check) { mOnOpen = std::move(check); }
  // The link drops: Open reads False and transfers raise kErrNotOpen.
  void Drop() { mOpen = false; }
  // Starts open (for tests that hand the port over directly).
  void setOpenNow() { mOpen = true; }

  // --- the port's views ---
  std::shared_ptr<IOmnivalNode> Settings() override { return mSettings; }
  void setName(const std::string& name) override { mName = name; }
  std::string Name() override { return mName; }
  void setOpen(bool open) override;
  bool Open() override { return mOpen; }
  float Timeout() override { return mTimeout; }
  void setTimeout(float seconds) override;
  void Send(const std::string& command, std::string* answer = nullptr) override;
  void Write(const std::string& command) override;
  std::string Query(const std::optional<std::string>& command = std::nullopt) override;
  ByteArray ReadBytes(int16_t count, const std::optional<std::string>& command = std::nullopt) override;
  void WriteBytes(int16_t count, const ByteArray& data, const std::string& command) override;
  void setOnWritten(std::function<void()> hook) override { mOnWritten = std::move(hook); }
  bool hasWrittenHook() const { return static_cast<bool>(mOnWritten); }

  // Registers a maker for `progId` with CreateObject for the life of the object.
  class Inject {
   public:
    Inject(std::string progId, std::shared_ptr<ComObject> object);  // the same object each time
    Inject(std::string progId, std::function<ComPtr()> maker);
    ~Inject();
    Inject(const Inject&) = delete;
    Inject& operator=(const Inject&) = delete;

   private:
    std::string mProgId;
  };

 private:
  // Runs one transfer: matches it to the script or asks the rule; returns the reply
  // text when the transfer reads (the bytes are appended to mPending).
  void Transfer(Call::Kind kind, const std::optional<std::string>& command, int count);
  [[noreturn]] void Mismatch(const std::string& what);
  std::string Transcript() const;

  Script mScript;
  size_t mNext = 0;
  Rule mRule;
  bool mScripted;
  std::shared_ptr<IOmnivalNode> mSettings;
  std::string mName;
  bool mOpen = false;
  float mTimeout = trasso::kDefaultTimeout;
  int mOpens = 0;
  int mCloses = 0;
  std::vector<Call> mCalls;
  std::string mPending;
  std::vector<std::string> mMismatches;
  std::function<bool(IOmnivalNode&)> mOnOpen;
  std::function<void()> mOnWritten;
  struct FailOnRule {
    std::string command;
    VelError error;
    int times;
  };
  std::vector<FailOnRule> mFailOn;
  std::vector<std::pair<int, VelError>> mFailAt;
};

}  // namespace vel
