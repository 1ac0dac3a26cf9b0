#pragma once
// The machinery every Kor receiver driver class stands on: the settings tree with its
// transport groups, going on-line and off-line, the command and query layer with its
// retries and error-queue reading, the reply parser, and the property engine through
// which every property of every family runs (driver/core/KorProperty.h).
//
// A family's class (clsKorCx, clsKorBx, ...) derives from KorDriver, passes its class
// name (the first half of every error source), declares its properties as rows of
// data and calls Get/Let/Method with them; members that depart from the pattern are
// ordinary code that calls the command layer and Armed() directly.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver/core/KorProperty.h"
#include "driver/core/KorReply.h"
#include "platform/com/ComObject.h"
#include "platform/com/Variant.h"
#include "platform/error/ErrorService.h"
#include "platform/eventlog/ChronelLog.h"
#include "platform/hublink/Hublink.h"
#include "platform/omnival/OmnivalNode.h"
#include "platform/runstate/PaceletState.h"
#include "platform/trasso/Trasso.h"

namespace vel::driver {

// The codes that every family's ErrorConstants shares; each is raised as
// vbObjectError + code (Raised()).
namespace kordrv {
constexpr int32_t kInvalidPropertyValue = 380;
constexpr int32_t kArgumentNotOptional = 449;
constexpr int32_t kQueryFailed = 2004;
constexpr int32_t kCommandFailed = 2005;
constexpr int32_t kBadMeasureMode = 2016;
constexpr int32_t kBadInputPort = 2018;
constexpr int32_t kFunctionNotAvailable = 2019;
constexpr int32_t kBadRemoteControlPort = 2024;
constexpr int32_t Raised(int32_t code) { return vbObjectError + code; }

// The transport's "wrong connection state", passed on unchanged by every property.
constexpr int32_t kPassedOn = 40006;
// Raised when the receiver's error queue does not report `0,"No error"` within
// kMaxErrorQueueReads reads; the property handlers add its description to their own.
constexpr int32_t kErrorQueueNotCleared = vbObjectError + 2030;
constexpr int kMaxErrorQueueReads = 100;
// The reply that ends the emptying of the error queue.
constexpr const char* kNoError = trasso::kNoErrorReply;
// A transfer attempted while no port is held: the runtime's "object variable not set",
// which every property reports with its plain failure text (a transport failure to the
// rule of trasso::IsCommunicationFault).
constexpr int32_t kNoPort = trasso::kErrNoPort;
}  // namespace kordrv

class KorDriver : public ComObject, public IDriverSetup {
 public:
  ~KorDriver() override;
  KorDriver(const KorDriver&) = delete;
  KorDriver& operator=(const KorDriver&) = delete;

  // --- IDriverSetup ---
  void setOnLine(bool value) override;
  bool OnLine() override;
  // True while a port is held, open or lost since it opened: going off-line then has
  // something to do, and raises no 2003.
  bool HoldsLink() const { return mobjPortLink != nullptr; }
  // Forgets the queries whose reply could not be read at any try (Ask): each is asked again
  // in full. A pass over the channel list starts so, and every port held anew.
  void ForgetUnreadReplies();
  // The reads that went on past a reply unreadable at every try since the last call (a get
  // giving its unknown member, the SAW filter probe going on without the filter in use or
  // leaving a token out): the read's words over the reply that came
  // (trasso::UnreadableReply), for the caller to say; and each polled count that came as the
  // receiver's word for no value (GetPolledCount), in words that name it.
  std::vector<std::exception_ptr> TakeReadPast();
  std::shared_ptr<IOmnivalNode> Settings() override { return mobjSettings; }
  std::string Name() override { return mstrName; }
  void setName(const std::string& value) override { mstrName = value; }

  // --- the parts of the last reply ---
  Variant Prefix() const { return Variant(mstrPrefix); }
  Variant Postfix() const { return Variant(mstrPostfix); }
  Variant ResponseString() const { return Variant(mstrResponseString); }
  // False when the last answer gave no value: nothing was read (Prefix "---"), or the
  // receiver sent its word for no value ("NORF", "UNDER", "OVER") with no number after it,
  // which a number get reads as 0 and which is no reading of 0.
  bool ValueCame() const { return mstrPrefix != "---" && !(mblnWordAlone && !mstrPrefix.empty()); }

  // "clsKorCx" and so on: the first half of every error source.
  const std::string& ClassName() const { return mstrClassName; }

  // --- measurements every family shares (KorMeasure.cpp) ---
  // True while the receiver's 10 MHz reference is locked ("SENS:REF:UNL?" answers 0);
  // False on a stop request. The reply is read as it came (no split), so Prefix,
  // Postfix and ResponseString keep the last parse's texts.
  bool ReferenceLocked();

 protected:
  // Builds the settings tree (creates one object of each transport class for its
  // settings group). Errors of that step reach the creator unchanged.
  explicit KorDriver(std::string className);

  // ---- family hooks ----
  // Going on-line, after the port opened and before the start-up commands: the base
  // clears the identity, installed-hardware and measurement-mode caches; a family adds
  // its own (ghost pattern, impulse response, echo pattern).
  virtual void InvalidateCachesGoingOnline();
  // Whether "SYST:REM" and "SYST:LOC" go to the receiver over a port of this class
  // ("clsGPIB", "clsComm", "clsEthernet", "clsGUI"); every family but Ax says yes.
  virtual bool UsesRemoteLocal(const std::string& portClass) const { return true; }
  // The measurement mode the guards compare: a family answers with its own MeasureMode
  // get (from its cache while valid). The base knows no mode.
  virtual int32_t MeasureModeForGuard() { return -1; }

  // ---- command and query layer ----
  // The caller's reading of a reply as it came, which the query's repeats follow (Ask): it
  // raises (a VelError) for a reply it cannot read.
  using ReplyReading = std::function<void(const std::string& reply)>;
  // How a query's repeats ended (Ask), and why its last reply could not be read: the
  // refusal of the caller's reading when the last reply was put to it; nothing when the
  // command layer itself did not take that reply (none of its expected words, or "---").
  enum class Asked { Read, Unread, Stopped };
  struct Verdict {
    Asked end = Asked::Read;
    std::exception_ptr refusal;
  };
  // ReadCame: a reading of a reply that came, whose error (a VelError) is a reply that could
  // not be read.
  // - Whether `reading` reads `reply`, its refusal kept in `verdict`; true without a reading.
  static bool ReadCame(const std::string& reply, const ReplyReading& reading, Verdict& verdict);
  // - After the command layer's last try, `read` reads the reply of `query` that came: its
  //   error is raised with that reply as its cause (trasso::UnreadableReply, which names the
  //   query and what came); the member's own words for it (RaiseDirect) stay its words, with
  //   the same cause. For hand-written reads.
  void ReadCame(const std::string& query, const std::string& reply, const std::function<void()>& read);
  // - The last reply of a query whose verdict was not Read, judged so: the reading's refusal
  //   of it raised again, or, when it was not put to the reading, `read` run on it once.
  void ReadCame(const std::string& query, const std::string& reply, const Verdict& verdict,
                const std::function<void()>& read);
  // Sends `strCommand`. With `answer`, reads the reply into it and accepts it when it
  // contains one of `expectedWords` (split at `delimiter`, case-sensitive substring),
  // or, without words, when it does not contain "---", and `readable` (when given) reads
  // it; a reply not accepted is asked for again after 1 s up to the retry limit, then
  // returned without an error, with the last try's verdict: the repeats end at the first
  // reply that reads. The query follows the rule of Ask: a refusal the receiver names for it
  // is raised at once.
  void SendCommand(const std::string& strCommand, std::string* answer = nullptr,
                   const std::optional<std::string>& expectedWords = std::nullopt,
                   const std::string& delimiter = ",");
  Verdict SendCommand(const std::string& strCommand, std::string* answer,
                      const std::optional<std::string>& expectedWords, const std::string& delimiter,
                      const ReplyReading& readable);
  // One text reply, by the rule of Ask; a reply `readable` does not read is asked for again,
  // and the last one left in `reply` as it came, with the last try's verdict.
  std::string QueryString(const std::optional<std::string>& strCommand = std::nullopt);
  Verdict QueryString(const std::optional<std::string>& strCommand, std::string& reply, const ReplyReading& readable);
  // The bytes as a byte-array Variant; an empty Variant after a stop request.
  Variant QueryBinary(int16_t intCount, const std::optional<std::string>& strCommand = std::nullopt);

  // The rule every query follows, whichever member asks it (SendCommand, QueryString and
  // QueryBinary come here, and through them the property engine and the hand-written
  // members). `transfer` makes one try: writes the command (when there is one) and reads
  // its reply; `unread` then gives the reply as it came when the caller cannot read it
  // (nothing when it can; no function: every reply reads). The receiver's error queue is
  // emptied before the first try. A try is asked again after 1 s while tries are left (the
  // retry limit) when its reply could not be read, when the port could not hand one over
  // (type mismatch 13, a reply too long) or when none came (a transient error); any other
  // error passes on at once, and so does a repeatable error at the last try. Before each
  // repeat of a query the receiver's error queue is read: an error it names for the query
  // (trasso::NamesARefusal) is the query's answer, raised at once
  // (trasso::ReceiverNamedError over what the try came to: its transport error, or
  // trasso::UnreadableReply); else the queue is emptied. A stop ends the repeats quietly.
  // Returns Unread when the reply of the last try came and could not be read. A query whose
  // reply could not be read at any try is remembered, until ForgetUnreadReplies or a reply
  // of it that reads: it is then asked once, its reply unread at that try is the answer.
  // A command that reads nothing (SendCommand without an answer): the queue is emptied
  // before each repeat, not judged, and a reply too long is not asked again.
  Asked AskCommand(const std::string& strCommand, const std::function<void()>& transfer);
  // A query of SendCommand: a failure that passes on does so whatever the stop request.
  Asked AskQuery(const std::string& strCommand, const std::function<void()>& transfer,
                 const std::function<std::optional<std::string>()>& unread);
  // A query of QueryString and QueryBinary: after a stop request, any failure ends quietly
  // (the empty reply). Without a command, a reply is read with nothing sent: the queue is
  // not read at all.
  Asked AskReply(const std::optional<std::string>& strCommand, const std::function<void()>& transfer,
                 const std::function<std::optional<std::string>()>& unread);
  void WriteCommand(const std::string& strCommand);
  // WriteCommand without emptying the error queue first; false when a stop ended it before
  // the command went out.
  bool WriteOnly(const std::string& strCommand);
  // WriteCommand of "SYST:REM" (True) or "SYST:LOC" (False). The remote state that a lost
  // link's going off-line says follows the command once it has been written, and so does the
  // port's renewal: a link the port connects anew inside a transfer (TCP/IP after a time-out)
  // gets "SYST:REM" first while the receiver is to be in remote, and nothing while it is to
  // be local (a Dx or Ex reset, from its SYST:LOC to its SYST:REM).
  void WriteRemote(bool remote);
  void WriteBinary(int16_t intCount, const Variant& data,
                   const std::optional<std::string>& strCommand = std::nullopt);
  // False on the GUI route, whose receiver front end keeps no error queue.
  bool KeepsErrorQueue();
  void ClearErrorQueue();
  std::string ReadErrorQueue();
  // After a command that reads nothing: reads the receiver's queue once and raises the
  // error it names for the command (trasso::ReceiverNamedError), its refusal; nothing when
  // it names none, or only what a lost line causes, and on the GUI route.
  void RaiseRefusal();
  void LogMessage(int32_t lngCategory, const std::string& strText, const std::string& strDetail);
  // For its life, a query's command goes into the traffic log as sent (category 6) once the
  // port has written it, once: a query that fails before or in its write is not logged, and
  // repeats after it was written are not logged again. A port that cannot tell takes it as
  // sent before the transfer; no port held, nothing is.
  class LoggedQuery {
   public:
    LoggedQuery(KorDriver& driver, const std::string& strCommand);
    ~LoggedQuery();
    LoggedQuery(const LoggedQuery&) = delete;
    LoggedQuery& operator=(const LoggedQuery&) = delete;

   private:
    KorDriver& mDriver;
    const std::string* mOuter;  // a query under way around this one (a call from its waits)
  };

  // ---- reply parsing ----
  // Splits the reply into mstrPrefix, mstrPostfix and the value text it returns; keeps
  // the reply unchanged in mstrResponseString.
  std::string ParseResponse(const std::string& strResponse);
  // Two comma-separated numbers into mdblPairValue1 and mdblPairValue2; False when the
  // value has fewer than two parts (the first is then already stored when present).
  bool ParseValuePair(const std::string& strResponse);

  // A count or state the process polls until it reaches its mark (KorMeasure.cpp): the
  // spectrum sweeps averaged so far, the averaging progress, the crest-factor acquisition.
  // `p`'s number rounded to 16 bits (WholeNumber16). One that came as the receiver's word for
  // no value ("NORF", a status word alone, or "---" at every try) reads 0, as the row reads
  // it, and is kept to be said (TakeReadPast): no count came, and there is nothing running on
  // the receiver to wait for.
  int16_t GetPolledCount(const driver::PropertySpec& p);
  // The alarm statistics report (KorMeasure.cpp): presets the prefix, runs `prepare` (what
  // the decoder depends on, read before the report), asks `p.query` through QueryString (no
  // expected words, no "---" rule, no stop check: a report that arrives is decoded) and
  // hands the report (driver::ReportText) to `decode`, all with the handler of `p` armed. A
  // report the decoder refuses is one that could not be read: asked again within the
  // repeats, and at the last try it fails the read as "Get " + name + " failed", with the
  // reply that came as its cause. `decode` may run more than once, and must not talk to the
  // receiver.
  void ReadAlarmStatistics(const driver::PropertySpec& p, const std::function<void(const std::string&)>& decode,
                           const std::function<void()>& prepare = {});
  // The report decoded into a new object of the family's report class, handed out only
  // when the whole report was decoded.
  template <class Report>
  std::shared_ptr<Report> ReadAlarmReport(const driver::PropertySpec& p) {
    std::shared_ptr<Report> report;
    ReadAlarmStatistics(p, [&](const std::string& text) {
      auto decoded = std::make_shared<Report>();
      decoded->setStatistics(text);
      report = std::move(decoded);
    });
    return report;
  }

  // ---- the property engine (KorProperty.cpp) ----
  double GetNumber(const driver::PropertySpec& p, const driver::Hooks& hooks = {});
  int32_t GetWord(const driver::PropertySpec& p, const driver::Hooks& hooks = {});
  bool GetBool(const driver::PropertySpec& p, const driver::Hooks& hooks = {});
  std::string GetText(const driver::PropertySpec& p, const driver::Hooks& hooks = {});
  void Let(const driver::PropertySpec& p, double value, const driver::Hooks& hooks = {});
  void Method(const driver::PropertySpec& p, const driver::Hooks& hooks = {});

  // Runs `body` with the failure handler of member `p` armed, as a get or a let/method:
  // 40006 passes unchanged, a receiver-signalled error gets ".  Error : " and the
  // receiver's error text (the transport's own text when the queue names no error, and
  // with it what a lost reply caused there), everything else the plain failure text;
  // errors raised with RaiseDirect pass untouched. The failure's cause is the error the
  // receiver named (trasso::ReceiverNamedError, over the transport's error) when its queue
  // named one, else the error that failed. For hand-written members.
  void Armed(const driver::PropertySpec& p, driver::Direction direction, const std::function<void()>& body,
             const std::function<void()>& cleanup = {});
  // Raises through the error service with the source ClassName() + "." + member: for
  // checks and guards before the handler is armed.
  [[noreturn]] void Raise(const std::string& member, int32_t number, const std::string& description);
  // As Raise, from inside the handler of the error that this one is raised in place of: the
  // error being handled goes with it as its cause (std::nested_exception), so that a caller
  // can still tell a step that told nothing (trasso::IsCommunicationFault) from one that
  // had an answer.
  [[noreturn]] void RaiseInPlaceOf(const std::string& member, int32_t number, const std::string& description);
  // Inside an Armed body: raises with the handler switched off, so the error reaches the
  // member's caller unchanged (unrecognised replies, refusals made after the handler
  // is armed). Outside an armed region it is Raise.
  [[noreturn]] void RaiseDirect(const std::string& member, int32_t number, const std::string& description);
  // The measurement-mode guard of `p` (nothing when it lists no modes). blnArmed: the
  // guard runs inside the member's own handler and its refusal passes that handler.
  void GuardMode(const driver::PropertySpec& p, bool blnArmed = false);
  std::string SourceOf(const std::string& member) const { return mstrClassName + "." + member; }
  // Keeps, for TakeReadPast, a read that went on past a reply it could not read: the words
  // of member `member` (error 13, UnreadableReply's number) over `cause`, which names the
  // query and what came (trasso::UnreadableReply among its causes); with no cause, the words
  // alone, which then name the query and what came themselves.
  void KeepReadPast(const std::string& member, const std::string& description,
                    const std::exception_ptr& cause = nullptr);

  // The transport's time-out, remembered and set for one command; put back when the
  // object ends (also while an error unwinds, before the handler reads the error queue).
  // The error queue read before the command goes out keeps the connection's own.
  class ScopedTimeout {
   public:
    ScopedTimeout(KorDriver& driver, float seconds);
    ~ScopedTimeout();
    ScopedTimeout(const ScopedTimeout&) = delete;
    ScopedTimeout& operator=(const ScopedTimeout&) = delete;

   private:
    KorDriver& mDriver;
    float msngSaved = -1;
    float msngOuterOwn = -1;  // the driver's msngOwnTimeout before this one
  };

  // Text of a settings item under "General" ("Remote Control", "RS232.Baud Rate").
  std::string SettingText(const std::string& key) const;

  // The port, as its three views, while on-line.
  ITrassoText& Port();  // raises kordrv::kNoPort when none is held
  ITrassoBinary& PortBinary();
  bool HasPort() const { return static_cast<bool>(mobjPort); }
  // Holds `port` (its views, and its report of written commands for the traffic log), or
  // lets go of the held one and forgets the receiver's remote state and the link's loss.
  void HoldPort(const ComPtr& port);
  void ReleasePort();

  // ---- state shared by the members of every family ----
  std::string mstrClassName;
  std::shared_ptr<IOmnivalNode> mobjSettings;
  std::shared_ptr<IOmnivalNode> mobjRemoteControl;  // "Remote Control" of mobjSettings
  std::shared_ptr<IOmnivalNode> mobjLogMessages;    // "Log Messages" of mobjSettings
  std::string mstrName;
  std::shared_ptr<ITrassoText> mobjPort;
  std::shared_ptr<ITrassoPort> mobjPortLink;
  std::shared_ptr<ITrassoBinary> mobjPortBinary;
  std::shared_ptr<ITrassoWritten> mobjPortWritten;  // null for a port that cannot tell
  std::shared_ptr<ITrassoRenewal> mobjPortRenewal;  // null for a port that never renews its link
  int16_t mintRetryLimit = 0;
  std::string mstrIdentity;
  bool mblnIdentityValid = false;
  std::string mstrInstalledHardware;
  bool mblnInstalledHardwareValid = false;
  int32_t mlngMeasureMode = 0;
  bool mblnMeasureModeValid = false;
  std::string mstrPrefix;
  std::string mstrPostfix;
  std::string mstrResponseString;
  // The last reply parsed was a status word alone (driver::WordAlone).
  bool mblnWordAlone = false;
  double mdblPairValue1 = 0;
  double mdblPairValue2 = 0;

  IPaceletState mobjPacelet;
  ErrorService mobjErrorService;
  IChronelLog mobjChronel;

 private:
  void BuildSettingsTree();
  std::string ListComPorts(ITrassoPort& port);
  void GoOnline();
  // Never fails: the port is let go of in any event. "SYST:LOC" goes out even when the
  // error-queue read before it gets no answer, for it asks for no reply itself. Returns
  // why it could not be written ("" when it was, or was not due): over a lost link (also
  // one lost in that read), nothing goes out, and the receiver left in remote is said with
  // the link's loss.
  std::string GoOffline();
  bool IsTransient(const VelError& e) const;
  // The stop request as the command layer honours it: not while going off-line, whose
  // last commands go out whatever is pending.
  bool StopHonoured() const { return !mblnGoingOffline && mobjPacelet.StopRequested(); }
  bool mblnGoingOffline = false;
  // "SYST:REM" has gone out over the held port, and "SYST:LOC" not yet: a link lost
  // meanwhile leaves the receiver in remote, which the next going off-line says (2005),
  // once, letting go of the port; a going on-line starts afresh.
  bool mblnRemote = false;
  // The held port's renewal: "SYST:REM" while mblnRemote, else nothing.
  void RenewRemote(bool remote);
  // The command of the query under way that the traffic log takes once it is written.
  const std::string* mpQueryToLog = nullptr;
  void QueryWritten();
  // What the transport said of the first transfer since going on-line that found the held
  // link lost (40006), the reason that going off-line gives.
  std::string mstrLinkLost;
  void NoteLinkLost(const VelError& e, const std::shared_ptr<ITrassoPort>& held);
  // One transfer outside the rule of Ask (a write, the error queue's own read) with its
  // repeat rules: a stop request ends it quietly (false); a transient error (busyOnly: only a busy
  // link) is tried again after 1 s while tries are left; any other error passes on. A query
  // follows Ask.
  bool Repeated(const std::function<void()>& transfer, bool busyOnly = false);
  enum class Way { Command, Query, Reply, ReplyWithoutCommand };
  Asked Ask(const std::string& strCommand, const std::function<void()>& transfer,
            const std::function<std::optional<std::string>()>& unread, Way way);
  // The queries whose reply could not be read at any try, since ForgetUnreadReplies.
  std::set<std::string> mUnreadAtEveryTry;
  std::vector<std::exception_ptr> mReadPast;
  static constexpr size_t kMaxReadPast = 256;
  [[noreturn]] void Fail(const driver::PropertySpec& p, driver::Direction direction, const VelError& e,
                         const std::function<void()>& cleanup);
  int mintArmedDepth = 0;
  // The connection's own time-out while a ScopedTimeout holds a longer one for a
  // command; -1 when none does.
  float msngOwnTimeout = -1;
  // The class part of the held port's identifier ("clsEthernet").
  std::string mstrPortClass;
  // A reply as a get reads it: its value text (ParseResponse's, or the reply unsplit), the
  // reply as received, and whether it is the reply the command layer's repeats ended with
  // (read after them), not one the layer puts to the reading at a try.
  struct GetReply {
    const std::string& value;
    const std::string& reply;
    bool last;
  };
  // The get steps of every result type: `convert` turns a reply into the result as a number
  // (a member's value, a Boolean's 0 or 1, 0 for a text), without side effects, raising for
  // one it cannot read. A reply `convert` or Hooks::check refuses is asked again within the
  // repeats; at the last try its refusal fails the get with the reply that came
  // (trasso::UnreadableReply) as its cause. `result` gets the number read; returns the value
  // text, nothing after a stop request (the reply unread, `result` as it was). With
  // `lastReadOwn`, `convert` reads the last reply by a rule of its own (GetReply::last), and a
  // last reply it refused at its try is read again so.
  std::optional<std::string> GetSteps(const driver::PropertySpec& p, const driver::Hooks& hooks,
                                      const std::function<double(const GetReply& reply)>& convert, double& result,
                                      bool lastReadOwn = false);
};

}  // namespace vel::driver
