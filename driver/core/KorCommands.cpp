// The command and query layer: every exchange with the receiver goes through here.
//
// Robustness rules shared by every family: a transient transport error (a time-out or a
// busy link, unless the command itself could not be written in time) and a reply that
// could not be read are tried again after 1 s up to the retry limit, unless the receiver's
// queue then names an error for the query: its refusal, the answer at once (Ask); a stop
// requested by the user ends the repeats quietly; before each command the receiver's error
// queue is emptied, so that an error text read after a failure belongs to the commands sent
// since. A command
// goes into the traffic log as sent once it has been written: a command that reads nothing
// when its write returned, a query when the port reports its command written (LoggedQuery).
#include <exception>
#include <optional>
#include <utility>

#include "driver/core/KorDriver.h"
#include "driver/core/KorReply.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"

namespace vel::driver {
namespace {

bool SendTimedOut(const VelError& e) { return rt::LCase(e.Description()).find("send timed out") != std::string::npos; }

bool Accepted(const std::string& reply, const std::optional<std::vector<std::string_view>>& words) {
  if (!words) return reply.find("---") == std::string::npos;
  for (const auto& w : *words)
    if (reply.find(w) != std::string::npos) return true;
  return false;
}

}  // namespace

bool KorDriver::IsTransient(const VelError& e) const {
  return (e.Number() == trasso::kErrTimeout || e.Number() == trasso::kErrBusy) && !SendTimedOut(e);
}

void KorDriver::SendCommand(const std::string& strCommand, std::string* answer,
                            const std::optional<std::string>& expectedWords, const std::string& delimiter) {
  SendCommand(strCommand, answer, expectedWords, delimiter, {});
}

KorDriver::Verdict KorDriver::SendCommand(const std::string& strCommand, std::string* answer,
                                          const std::optional<std::string>& expectedWords,
                                          const std::string& delimiter, const ReplyReading& readable) {
  Verdict verdict;
  if (!answer) {
    verdict.end = AskCommand(strCommand, [&] {
      Port().Send(strCommand);
      LogMessage(6, strCommand, "");
    });
    return verdict;
  }
  std::optional<std::vector<std::string_view>> words;
  if (expectedWords) words = driver::SplitWords(*expectedWords, delimiter);
  verdict.end = AskQuery(strCommand, [&] {
    verdict.refusal = nullptr;
    {
      LoggedQuery logged(*this, strCommand);
      Port().Send(strCommand, answer);
    }
    LogMessage(5, "", *answer);
  }, [&]() -> std::optional<std::string> {
    if (!Accepted(*answer, words)) return *answer;
    if (!ReadCame(*answer, readable, verdict)) return *answer;
    return std::nullopt;
  });
  return verdict;
}

bool KorDriver::ReadCame(const std::string& reply, const ReplyReading& reading, Verdict& verdict) {
  if (!reading) return true;
  try {
    reading(reply);
    return true;
  } catch (const VelError&) {
    verdict.refusal = std::current_exception();
    return false;
  }
}

void KorDriver::ReadCame(const std::string& query, const std::string& reply, const Verdict& verdict,
                         const std::function<void()>& read) {
  ReadCame(query, reply, [&] {
    if (verdict.refusal) std::rethrow_exception(verdict.refusal);
    read();
  });
}

KorDriver::Asked KorDriver::AskCommand(const std::string& strCommand, const std::function<void()>& transfer) {
  return Ask(strCommand, transfer, nullptr, Way::Command);
}

KorDriver::Asked KorDriver::AskQuery(const std::string& strCommand, const std::function<void()>& transfer,
                                     const std::function<std::optional<std::string>()>& unread) {
  return Ask(strCommand, transfer, unread, Way::Query);
}

KorDriver::Asked KorDriver::AskReply(const std::optional<std::string>& strCommand,
                                     const std::function<void()>& transfer,
                                     const std::function<std::optional<std::string>()>& unread) {
  return Ask(strCommand.value_or(std::string()), transfer, unread,
             strCommand ? Way::Reply : Way::ReplyWithoutCommand);
}

void KorDriver::ForgetUnreadReplies() { mUnreadAtEveryTry.clear(); }

void KorDriver::KeepReadPast(const std::string& member, const std::string& description,
                             const std::exception_ptr& cause) {
  try {
    if (!cause) throw VelError(trasso::UnreadableReply::kNumber, SourceOf(member), description);
    try {
      std::rethrow_exception(cause);
    } catch (...) {
      std::throw_with_nested(VelError(trasso::UnreadableReply::kNumber, SourceOf(member), description));
    }
  } catch (...) {
    // Kept for a caller that asks; one that never does holds no more than a channel's worth.
    if (mReadPast.size() < kMaxReadPast) mReadPast.push_back(std::current_exception());
  }
}

KorDriver::Asked KorDriver::Ask(const std::string& strCommand, const std::function<void()>& transfer,
                                const std::function<std::optional<std::string>()>& unread, Way way) {
  const bool query = way != Way::Command;
  // A reply read with no command sent has no query of its own in the receiver's queue.
  const bool usesQueue = way != Way::ReplyWithoutCommand;
  // A failure that would pass on ends quietly after a stop when the caller takes the empty
  // reply for a stop (QueryString, QueryBinary).
  const bool stopEndsAnyFailure = way == Way::Reply || way == Way::ReplyWithoutCommand;
  // A query whose reply could not be read at any try since the driver last forgot (a pass
  // over the channel list, a port held anew) is asked once: its repeats would only cost
  // their seconds again on every channel.
  const bool unreadBefore = query && usesQueue && mUnreadAtEveryTry.count(strCommand) != 0;
  int16_t intTry = 0;
  // What the last try came to (no reply, or one that could not be read), until the queue
  // has said whether the receiver refused the query instead of answering it.
  std::exception_ptr failed;
  if (usesQueue) ClearErrorQueue();
  for (;;) {
    failed = nullptr;
    const auto held = mobjPortLink;  // see Repeated
    try {
      transfer();
    } catch (const VelError& e) {
      NoteLinkLost(e, held);
      if (stopEndsAnyFailure && StopHonoured()) return Asked::Stopped;
      // A type mismatch comes from a reply the port could not hand over, a reply too long
      // from one that could not be read: each is asked again as a try that got no reply.
      const bool again =
          e.Number() == rt::TypeMismatch || (query && e.Number() == trasso::kErrReplyTooLong) || IsTransient(e);
      if (!again || intTry >= mintRetryLimit) throw;
      failed = std::current_exception();
    }
    bool cameUnread = false;
    std::string lastUnread;
    if (!failed) {
      const std::optional<std::string> came = unread ? unread() : std::nullopt;
      if (!came) {
        if (unreadBefore) mUnreadAtEveryTry.erase(strCommand);
        return Asked::Read;
      }
      cameUnread = true;
      lastUnread = *came;
      failed = std::make_exception_ptr(trasso::UnreadableReply(strCommand, *came));
    }
    if (StopHonoured()) return Asked::Stopped;
    // "---" is the receiver's word for a value it has not got yet, which a later try or
    // channel may have: such a reply keeps the query's repeats.
    const bool noValueYet = lastUnread.find("---") != std::string::npos;
    if (cameUnread && (intTry >= mintRetryLimit || (unreadBefore && !noValueYet))) {
      if (query && usesQueue && !noValueYet) mUnreadAtEveryTry.insert(strCommand);
      return Asked::Unread;
    }
    if (query && usesQueue && KeepsErrorQueue()) {
      // A query the receiver refused (naming an error for it) is not asked again: the
      // refusal is its answer. What a missing reply itself causes (a query interrupted by
      // the next command) says nothing of the query, which is repeated.
      const std::string said = ReadErrorQueue();
      if (trasso::NamesARefusal(said)) {
        try {
          std::rethrow_exception(failed);
        } catch (...) {
          std::throw_with_nested(trasso::ReceiverNamedError(said));
        }
      }
      if (said != kordrv::kNoError) ClearErrorQueue();
    }
    ++intTry;
    mobjPacelet.Wait(1);
    // A command's queue is emptied before each try.
    if (!query && usesQueue) ClearErrorQueue();
  }
}

bool KorDriver::Repeated(const std::function<void()>& transfer, bool busyOnly) {
  int16_t intTry = 0;
  for (;;) {
    // A call made from the events the transfer's wait lets run may go off-line and let go
    // of the port: the port outlives the transfer under way, which then fails.
    const auto held = mobjPortLink;
    try {
      transfer();
      return true;
    } catch (const VelError& e) {
      NoteLinkLost(e, held);
      if (StopHonoured()) return false;
      const bool again = busyOnly ? e.Number() == trasso::kErrBusy && !SendTimedOut(e) : IsTransient(e);
      if (intTry < mintRetryLimit && again) {
        ++intTry;
        mobjPacelet.Wait(1);
        continue;
      }
      throw;
    }
  }
}

void KorDriver::NoteLinkLost(const VelError& e, const std::shared_ptr<ITrassoPort>& held) {
  if (e.Number() == trasso::kErrNotOpen && held && held == mobjPortLink && mstrLinkLost.empty())
    mstrLinkLost = e.Description();
}

KorDriver::LoggedQuery::LoggedQuery(KorDriver& driver, const std::string& strCommand)
    : mDriver(driver), mOuter(driver.mpQueryToLog) {
  // The port says when the command went out; the link is not asked whether it is open,
  // which costs a system call on every exchange.
  if (driver.mobjPortWritten)
    driver.mpQueryToLog = &strCommand;
  else if (driver.mobjPortLink)
    driver.LogMessage(6, strCommand, "");
}

KorDriver::LoggedQuery::~LoggedQuery() { mDriver.mpQueryToLog = mOuter; }

void KorDriver::QueryWritten() {
  if (!mpQueryToLog) return;  // a command that reads nothing, logged when its write returns
  LogMessage(6, *std::exchange(mpQueryToLog, nullptr), "");
}

std::string KorDriver::QueryString(const std::optional<std::string>& strCommand) {
  std::string reply;
  QueryString(strCommand, reply, {});
  return reply;
}

KorDriver::Verdict KorDriver::QueryString(const std::optional<std::string>& strCommand, std::string& reply,
                                          const ReplyReading& readable) {
  Verdict verdict;
  // Each asking of the command goes into the traffic log, before the reply it brought.
  verdict.end = AskReply(strCommand, [&] {
    verdict.refusal = nullptr;
    {
      std::optional<LoggedQuery> logged;
      if (strCommand) logged.emplace(*this, *strCommand);
      reply = Port().Query(strCommand);
    }
    LogMessage(5, "", reply);
  }, readable ? std::function<std::optional<std::string>()>([&]() -> std::optional<std::string> {
    if (ReadCame(reply, readable, verdict)) return std::nullopt;
    return reply;
  }) : nullptr);
  if (verdict.end == Asked::Stopped) reply.clear();
  return verdict;
}

Variant KorDriver::QueryBinary(int16_t intCount, const std::optional<std::string>& strCommand) {
  ByteArray bytes;
  const Asked end = AskReply(strCommand, [&] {
    std::optional<LoggedQuery> logged;
    if (strCommand) logged.emplace(*this, *strCommand);
    bytes = PortBinary().ReadBytes(intCount, strCommand);
  }, nullptr);
  if (end == Asked::Stopped) return Variant();
  LogMessage(5, "", std::to_string(bytes.size()) + " bytes");
  return Variant(std::move(bytes));
}

void KorDriver::WriteCommand(const std::string& strCommand) {
  ClearErrorQueue();
  WriteOnly(strCommand);
}

bool KorDriver::WriteOnly(const std::string& strCommand) {
  if (!Repeated([&] { Port().Write(strCommand); })) return false;
  LogMessage(6, strCommand, "");
  return true;
}

void KorDriver::WriteRemote(bool remote) {
  ClearErrorQueue();
  if (!WriteOnly(remote ? "SYST:REM" : "SYST:LOC")) return;
  mblnRemote = remote;
  RenewRemote(remote);
}

void KorDriver::WriteBinary(int16_t intCount, const Variant& data, const std::optional<std::string>& strCommand) {
  if (strCommand) ClearErrorQueue();
  const ByteArray bytes = data.ToBytes();
  if (Repeated([&] { PortBinary().WriteBytes(intCount, bytes, strCommand.value_or(std::string())); }) && strCommand)
    LogMessage(6, *strCommand, "");
}

bool KorDriver::KeepsErrorQueue() {
  // The receiver front end behind the GUI route keeps no error queue of its own.
  return mobjRemoteControl->Value().ToString() != "Trasso.clsGUI";
}

void KorDriver::ClearErrorQueue() {
  if (!KeepsErrorQueue()) return;
  // A receiver that answers in any other form than `0,"No error"` would otherwise hold
  // every command here for good: after a bounded number of reads the member fails.
  std::string reply;
  for (int reads = 0; reads < kordrv::kMaxErrorQueueReads; ++reads) {
    if (reads > 0) PumpEvents();
    reply = ReadErrorQueue();
    if (reply == kordrv::kNoError || StopHonoured()) return;
  }
  throw VelError(kordrv::kErrorQueueNotCleared, SourceOf("ClearErrorQueue"),
                 "The receiver's error queue did not clear: " + std::to_string(kordrv::kMaxErrorQueueReads) +
                     " replies to \"SYST:ERR?\" without " + kordrv::kNoError + " (last reply: " + reply + ")");
}

void KorDriver::RaiseRefusal() {
  if (!KeepsErrorQueue()) return;
  const std::string said = ReadErrorQueue();
  if (trasso::NamesARefusal(said)) throw trasso::ReceiverNamedError(said);
}

std::string KorDriver::ReadErrorQueue() {
  // The queue is read under the connection's own time-out: a longer one set for a command
  // (a reset, a change of measurement mode) is that command's alone, and a receiver that
  // does not answer this query would otherwise hold the program for as long.
  std::optional<ScopedTimeout> own;
  if (msngOwnTimeout >= 0 && HasPort() && Port().Timeout() != msngOwnTimeout) own.emplace(*this, msngOwnTimeout);
  static const std::string kQuery = "SYST:ERR?";
  static const std::optional<std::string> kQueryOf = kQuery;
  std::string reply;
  {
    LoggedQuery logged(*this, kQuery);
    // Only a busy link is worth another try here: a time-out while reading the queue
    // means the receiver is not answering at all.
    if (!Repeated([&] { reply = Port().Query(kQueryOf); }, true)) return std::string();
  }
  LogMessage(5, "", reply);
  return reply;
}

void KorDriver::LogMessage(int32_t lngCategory, const std::string& strText, const std::string& strDetail) {
  try {
    // Every exchange comes here: the setting is read only when the log would take the entry.
    if (!mobjChronel.Logging(lngCategory) || !driver::ToTruth(mobjLogMessages->Value(-1, -1))) return;
    mobjChronel.LogEvent(lngCategory, "Kor", strText, strDetail);
  } catch (...) {
    // The traffic log never stops a transfer.
  }
}

}  // namespace vel::driver
