#pragma once
// A stateful model of a Kor receiver's SCPI-style command set: identity, options,
// error queue, remote/local state, a settings store that reads back what was written,
// family command handlers and faults on request. One object serves one receiver; it is
// safe to call from a server thread and a test thread at once.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/FamilyProfile.h"

namespace vel::sim {

// One command or query of a program message ("SENS:ATSC:EQU:MODE COMP").
struct Command {
  std::string text;    // the part as received, trimmed
  std::string header;  // the header as received, without "?", with its path filled in
  std::string key;     // CanonicalHeader(header): "SENS:ATSC:EQU:MODE"
  bool query = false;  // the header ended with "?"
  std::string args;    // the parameter text, trimmed; empty when none
  // The parameters split at "," outside quotes.
  std::vector<std::string> Params() const;
};

// What a handler answers: nothing (a command), a text reply, a binary block that is
// written as is (no line feed follows it), or a refusal.
struct Answer {
  enum class Kind { None, Text, Block };
  Kind kind = Kind::None;
  std::string data;
  // A refusal: the error the receiver queues for the command (0: none), and its text.
  int errorCode = 0;
  std::string errorText;

  Answer() = default;
  Answer(std::string text) : kind(Kind::Text), data(std::move(text)) {}
  Answer(const char* text) : kind(Kind::Text), data(text) {}
  // `bytes` wrapped as an IEEE 488.2 definite-length block "#<n><len><bytes>".
  static Answer Block(const std::string& bytes);
  // The command (or query) refused: the receiver queues this error and answers nothing.
  static Answer Refused(int code, std::string text);
  // A refused value: -109 "Missing parameter" when the command has none, else this error.
  static Answer RefusedValue(const Command& cmd, int code, std::string text);
  bool HasReply() const { return kind != Kind::None; }
  bool IsRefused() const { return errorCode != 0; }
};

using Handler = std::function<Answer(Receiver&, const Command&)>;

// What the receiver does with one line.
struct Response {
  bool hasReply = false;
  std::string text;     // the reply without its line feed
  bool block = false;   // the reply ends in a binary block: written as is, no line feed
  int delayMs = 0;      // answer (or stay silent) only after this many milliseconds
  bool drop = false;    // close the link instead of answering
  bool remoteSet = false;  // the line held "SYST:REM": the link it came over put the receiver in remote
  // The bytes that go on the wire: the text and "\n", or the block as is.
  std::string Wire() const;
};

// SCPI error numbers the model queues.
namespace err {
constexpr int kNone = 0;
constexpr int kCommand = -100;
constexpr int kSyntax = -102;
constexpr int kUndefinedHeader = -113;
constexpr int kExecution = -200;
constexpr int kSettingsConflict = -221;
constexpr int kDataOutOfRange = -222;
constexpr int kIllegalValue = -224;
constexpr int kQueueOverflow = -350;
constexpr int kInputOverrun = -363;
}  // namespace err

class Receiver {
 public:
  // The family's profile: "Cx" unless told otherwise.
  Receiver();
  explicit Receiver(const std::string& family);
  explicit Receiver(FamilyProfile profile);

  const FamilyProfile& Profile() const { return mProfile; }

  // ---- the protocol ----
  // Handles one line (without its line feed; a trailing "\r" is ignored).
  Response Process(const std::string& line);
  // Process() for tests: the reply text, or empty when there is none.
  std::string Query(const std::string& line);

  // ---- the family's command set ----
  // Registers the handler of a header. "SENS:ATSC:EQU:MODE?" handles the query,
  // "SENS:ATSC:EQU:MODE" the command; either spelling of each node matches. A later
  // registration replaces an earlier one.
  void On(const std::string& header, Handler handler);
  // Runs `then` after every command of the header (not its query) that the handler took,
  // so that state kept beside a setting can follow it: a measurement that the receiver
  // takes time over starts afresh when the receiver is retuned. A command the handler
  // refused (it answered Answer::Refused: a value out of range, a word not allowed) runs
  // none. Hooks add up and outlive a later On() of the header.
  void After(const std::string& header, std::function<void(Receiver&, const Command&)> then);
  // Declares a setting with its value at reset; `allowed` (upper case, matched without
  // case) limits the values a command may write, others queueing -224.
  void Declare(const std::string& header, const std::string& value, std::vector<std::string> allowed = {});
  // Strict: a command or query of a header that is neither registered nor declared
  // queues -113 "Undefined header". Not strict (the default): any "HEADER value" is
  // stored, and only a query of a header never written nor declared is undefined.
  void setStrict(bool strict);
  // The receiver's own clock in seconds, which its statistics count on: the steady clock
  // unless a test hands over the clock it runs on.
  double Seconds() const;
  void setClock(std::function<double()> seconds);

  // ---- the signal ----
  // The share of the monitoring time, in percent, for which an alarm of the statistics
  // report is active: "LEVEL", "SYNC", "MER", "EVM", "BVIT", "BER" or "DATA" (AlarmWords()).
  // A clean channel raises none; a share stays until changed or SIM:RESET.
  void setAlarmShare(const std::string& alarm, double percent);
  double AlarmShare(const std::string& alarm) const;
  static const std::vector<std::string>& AlarmWords();

  // ---- the settings store ----
  std::optional<std::string> Setting(const std::string& header) const;
  void setSetting(const std::string& header, const std::string& value);

  // ---- the error queue ----
  // Queues an entry; past 20 entries the last one becomes -350,"Queue overflow". A handler
  // that refuses its command answers Answer::Refused instead, which queues the error too.
  void PushError(int code, const std::string& text);
  // The entries waiting, oldest first, as "SYST:ERR?" reports them.
  std::vector<std::string> Errors() const;
  void ClearErrors();

  // ---- state that tests look at ----
  bool Remote() const;
  void setRemote(bool remote);
  // SIM:REMOTE LINK: the remote state belongs to the connection SYST:REM came over, and
  // ends with it (the server puts the receiver back to local).
  bool RemoteOfLink() const;
  // Every line received, SIM: lines excluded, oldest first.
  std::vector<std::string> History() const;
  void ClearHistory();
  // How many commands ("SYST:REM") or queries ("SYST:ERR?") of a header were received.
  int Count(const std::string& header) const;
  // Profile, settings, error queue, remote state, history, faults and alarm shares back to a new
  // receiver's.
  void ResetAll();
  // The receiver's own reset ("*RST", "SYST:RES"): settings to their reset values.
  void ResetSettings();

  // ---- faults on request ----
  // Process every line but answer none (until cleared).
  void setSilent(bool silent);
  // Answer every reply (or a header's replies) only after `ms` milliseconds; a header's
  // once `after` more lines of it have been answered at once, for `times` lines (-1: until
  // cleared), then at once again.
  void setDelay(int ms);
  void setDelay(const std::string& header, int ms, int after = 0, int times = -1);
  // Every reply only after `ms` milliseconds; a line that answers nothing is taken at once.
  void setReplyDelay(int ms);
  // The next line (not a SIM: line) closes the link instead of being handled.
  void DropNext();
  // For a header, the next `count` times (-1: until cleared): answer "---"; stay silent
  // (the whole line gets no reply); or refuse it, queueing the given error and
  // answering nothing.
  void DashFor(const std::string& header, int count = -1);
  void SilentFor(const std::string& header, int count = -1);
  void RejectFor(const std::string& header, int count = -1, int code = err::kExecution,
                 const std::string& text = "Execution error");
  // For a header's setting command (not its query), the next `count` times (-1: until
  // cleared): refuse the value, queueing -224,"Illegal parameter value" and carrying out
  // nothing.
  void RefuseSetting(const std::string& header, int count = -1);
  // Answers a query of the header with this text until cleared.
  void OverrideReply(const std::string& header, const std::string& reply);
  // Answers the next query of the header with this text, once, before any override; given
  // again, the replies answer the queries that follow, in turn.
  void ReplyOnce(const std::string& header, const std::string& reply);
  void ClearOverride(const std::string& header);
  // Removes every fault, delay and override.
  void ClearFaults();
  // How *SRE? writes the register's number: plain ("129"), with a sign ("+129"), with
  // leading zeros to five digits ("00129") or with a blank before and after it (" 129 "),
  // as receivers render whole numbers their own ways. Plain until changed or SIM:RESET.
  enum class NumberRendering { Plain, Sign, Zeros, Blanks };
  void setSreRendering(NumberRendering rendering);
  // True when a drop was asked for and no line has used it yet (for links that cannot be
  // closed, such as a pty).
  bool DropPending() const;
  // Grows at every ClearFaults(), so that a link that went dead on a drop can tell when
  // the faults were cleared.
  uint64_t FaultEpoch() const;
  // True for a line that the receiver hands to its test commands (it begins with SIM:).
  static bool IsSimLine(const std::string& line);

  // The text of `korsim --help` that lists the SIM: commands.
  static const char* SimCommandHelp();

 private:
  struct HeaderFault {
    int count = -1;  // -1 forever
    int code = 0;
    std::string text;
  };
  struct Registration {
    Handler command;
    Handler query;
  };
  struct Declared {
    std::string value;
    std::vector<std::string> allowed;
  };

  void InstallCommon();
  Answer Dispatch(const Command& cmd, bool& stop);
  Answer Handle(const Command& cmd, bool& stop);
  Answer HandleSim(const Command& cmd);
  // The SIM: queries; nothing for a query of no such header.
  std::optional<Answer> SimQuery(const Command& cmd);
  // The SIM: commands, one step each over the parameter text: false when it is malformed.
  bool SimFault(const std::string& args);
  bool SimDelay(const std::string& args);
  bool SimLate(const std::string& args);
  bool SimError(const std::string& args);
  bool SimReply(const std::string& args);
  bool SimOnce(const std::string& args);
  bool SimIdentity(const std::string& args);
  bool SimOptions(const std::string& args);
  bool SimSaw(const std::string& args);
  bool SimAlarm(const std::string& args);
  bool SimReset(const std::string& args);
  bool SimSre(const std::string& args);
  bool SimRemote(const std::string& args);
  bool Known(const std::string& key, bool query) const;
  static bool TakeFault(std::map<std::string, HeaderFault>& faults, const std::string& key, HeaderFault* out);

  FamilyProfile mProfile;
  FamilyProfile mInitialProfile;  // what SIM:RESET goes back to
  mutable std::recursive_mutex mMutex;
  std::map<std::string, Registration> mHandlers;
  std::map<std::string, Declared> mDeclared;
  std::map<std::string, std::vector<std::function<void(Receiver&, const Command&)>>> mAfter;
  std::map<std::string, double> mAlarmShares;
  std::map<std::string, std::string> mSettings;
  std::deque<std::string> mErrors;
  std::vector<std::string> mHistory;
  std::map<std::string, int> mCounts;
  bool mStrict = false;
  bool mRemote = false;
  bool mRemoteOfLink = false;
  // The service request and standard event status enable registers (*SRE, *ESE).
  int mServiceRequestEnable = 0;
  int mEventStatusEnable = 0;
  NumberRendering mSreRendering = NumberRendering::Plain;

  bool mSilent = false;
  int mDelayMs = 0;
  int mReplyDelayMs = 0;
  bool mDropNext = false;
  uint64_t mFaultEpoch = 0;
  struct HeaderDelay {
    int ms = 0;
    int after = 0;  // lines of the header still answered at once
    int times = -1;  // lines of the header still answered late (-1: until cleared)
  };
  std::map<std::string, HeaderDelay> mHeaderDelay;
  std::map<std::string, HeaderFault> mDash;
  std::map<std::string, HeaderFault> mSilentFor;
  std::map<std::string, HeaderFault> mReject;
  std::map<std::string, HeaderFault> mRefuse;
  // Headers whose line is carried out, then closes the connection instead of answering.
  std::map<std::string, HeaderFault> mDropAfter;
  std::map<std::string, std::string> mOverrides;
  std::map<std::string, std::deque<std::string>> mOnce;
  std::function<double()> mClock;
};

}  // namespace vel::sim
