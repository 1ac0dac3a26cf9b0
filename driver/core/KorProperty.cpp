// The property engine: one sequence of steps and one way of failing for every get, let
// and method of every driver family.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

#include "driver/core/KorDriver.h"
#include "driver/core/KorReply.h"
#include "platform/runtime/Runtime.h"

namespace vel::driver {
namespace {

std::string Fill(std::string_view templ, std::string_view key, const std::string& with) {
  std::string out;
  size_t at = 0;
  for (;;) {
    size_t hit = templ.find(key, at);
    if (hit == std::string_view::npos) break;
    out.append(templ.substr(at, hit - at));
    out += with;
    at = hit + key.size();
  }
  out.append(templ.substr(at));
  return out;
}

std::string InvalidText(const driver::PropertySpec& p, double value) {
  const std::string v = driver::GeneralNumberText(value);
  if (p.invalid.empty()) return "Invalid property value (" + std::string(p.name) + " = " + v + ")";
  return Fill(p.invalid, "%v", v);
}

const driver::Word* WordForValue(const std::vector<driver::Word>& words, double value) {
  if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()))
    return nullptr;
  if (std::floor(value) != value) return nullptr;
  const auto v = static_cast<int32_t>(value);
  for (const auto& w : words)
    if (w.value == v) return &w;
  return nullptr;
}

const driver::Word* WordForReply(const std::vector<driver::Word>& words, const std::string& text) {
  for (const auto& w : words)
    if (w.word == text) return &w;
  return nullptr;
}

// Counts the armed regions of a driver object; a direct raise belongs to the innermost.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : mDepth(depth) { ++mDepth; }
  ~DepthGuard() { --mDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& mDepth;
};

// The receiver's own words for none of the row's members, in a reply whose value text is none
// of its reply words: an expected word, a status word alone, or a reply that opens with its
// word for no value.
bool SaysNone(const driver::PropertySpec& p, const std::string& reply, const std::string& value) {
  if (p.expect)
    for (const std::string_view e : driver::SplitWords(*p.expect, p.delimiter))
      if (e == value) return true;
  return p.parse && driver::SaysNoValue(driver::SplitReply(reply));
}

}  // namespace

driver::WordRead ReadWord(const driver::PropertySpec& p, const std::string& reply, bool last) {
  const std::vector<driver::Word>& words = p.replies.empty() ? p.words : p.replies;
  const std::string value = p.parse ? driver::SplitReply(reply).value : reply;
  if (const driver::Word* w = WordForReply(words, value)) return {driver::WordRead::Is::Member, w->value};
  const bool zero = p.unknown == driver::Unrecognised::Zero;
  if (zero || p.unknown == driver::Unrecognised::ZeroIfSaid) {
    if (SaysNone(p, reply, value)) return {driver::WordRead::Is::Unknown, p.none};
    if (zero && last) return {driver::WordRead::Is::Unknown, p.none, true};
  }
  return {driver::WordRead::Is::Unreadable, p.none};
}

void KorDriver::Raise(const std::string& member, int32_t number, const std::string& description) {
  mobjErrorService.Raise(number, SourceOf(member), description);
}

void KorDriver::RaiseInPlaceOf(const std::string& member, int32_t number, const std::string& description) {
  std::optional<VelError> raised;
  try {
    Raise(member, number, description);
  } catch (const VelError& e) {
    raised = e;
  }
  // Back in the caller's handler: the error it handles is the one nested.
  std::throw_with_nested(raised.value());
}

void KorDriver::RaiseDirect(const std::string& member, int32_t number, const std::string& description) {
  if (mintArmedDepth == 0) Raise(member, number, description);
  throw driver::DirectError(VelError(number, SourceOf(member), description), mintArmedDepth);
}

void KorDriver::Armed(const driver::PropertySpec& p, driver::Direction direction, const std::function<void()>& body,
                      const std::function<void()>& cleanup) {
  const int depth = mintArmedDepth + 1;
  try {
    DepthGuard armed(mintArmedDepth);
    body();
  } catch (const driver::DirectError& e) {
    if (e.Depth() == depth) {
      // Passed on untouched, with what it was raised for (the reply that came) kept as its cause.
      const auto* cause = dynamic_cast<const std::nested_exception*>(&e);
      if (!cause || !cause->nested_ptr()) throw VelError(e);
      try {
        cause->rethrow_nested();
      } catch (...) {
        std::throw_with_nested(VelError(e));
      }
    }
    Fail(p, direction, e, cleanup);
  } catch (const VelError& e) {
    Fail(p, direction, e, cleanup);
  } catch (const std::exception& e) {
    Fail(p, direction, VelError(rt::InvalidProcedureCall, SourceOf(std::string(p.name)), e.what()), cleanup);
  }
}

void KorDriver::Fail(const driver::PropertySpec& p, driver::Direction direction, const VelError& e,
                     const std::function<void()>& cleanup) {
  if (cleanup) cleanup();
  if (p.pass40006 && e.Number() == kordrv::kPassedOn) throw VelError(e);

  std::string text;
  if (!p.failText.empty())
    text = p.failText;
  else if (direction == driver::Direction::Get)
    text = "Get " + std::string(p.name) + " failed";
  else if (direction == driver::Direction::Let)
    text = "Let " + std::string(p.name) + " failed";
  else
    text = std::string(p.name) + " failed";

  // Errors the transport raises for a failure that the receiver may have signalled: the
  // receiver's own text comes from its error queue (a failure of that read replaces this
  // error), read here, or already by the command layer, which then raises what the queue
  // named over the transport's error. When the queue names nothing for the command, or only
  // what the missing reply itself causes, the text says what happened on the link instead.
  const int64_t n = static_cast<int64_t>(e.Number()) - static_cast<int64_t>(vbObjectError);
  const auto* refused = dynamic_cast<const trasso::ReceiverNamedError*>(&e);
  const bool signalled = refused || (n >= 2010 && n <= 2013);
  std::optional<std::string> named;
  if (refused) {
    text += ".  Error : " + refused->Description();
  } else if (n >= 2010 && n <= 2013) {
    const std::string said = ReadErrorQueue();
    if (said == kordrv::kNoError) {
      text += ".  Error : " + e.Description();
    } else if (said.empty()) {
      text += ".  Error : ";  // a stop cut the queue's read short
    } else {
      named = said;
      if (trasso::NamesARefusal(said))
        text += ".  Error : " + said;
      else
        text += ".  Error : " + e.Description() + "; then " + said;
    }
  } else if (e.Number() == kordrv::kErrorQueueNotCleared) {
    text += ".  Error : " + e.Description();
  }

  int32_t number = p.failNumber;
  if (number == 0)
    number = kordrv::Raised(direction == driver::Direction::Get ? kordrv::kQueryFailed : kordrv::kCommandFailed);
  if (p.signalledNumber != 0 && signalled) number = p.signalledNumber;
  // The failure keeps as its cause what failed, with what the receiver named for it over
  // the transport's error.
  if (!named) RaiseInPlaceOf(std::string(p.name), number, text);
  try {
    std::throw_with_nested(trasso::ReceiverNamedError(*named));
  } catch (const trasso::ReceiverNamedError&) {
    RaiseInPlaceOf(std::string(p.name), number, text);
  }
}

void KorDriver::GuardMode(const driver::PropertySpec& p, bool blnArmed) {
  if (p.modes.empty()) return;
  // Every comparison reads the mode again: a stop that arrives while one read asks the
  // receiver leaves the copy invalid, and the next read then asks once more.
  bool stop = p.stopFirst && mobjPacelet.StopRequested();
  bool allowed = false;
  for (size_t i = 0; i < p.modes.size(); ++i) {
    if (MeasureModeForGuard() == p.modes[i]) allowed = true;
    if (i == 0 && !p.stopFirst) stop = mobjPacelet.StopRequested();
  }
  if (allowed || (stop && !p.modeGuardOnStop)) return;
  const std::string name(p.name);
  if (blnArmed) RaiseDirect(name, kordrv::Raised(kordrv::kBadMeasureMode), "Wrong measurement mode selected");
  Raise(name, kordrv::Raised(kordrv::kBadMeasureMode), "Wrong measurement mode selected");
}

void KorDriver::Let(const driver::PropertySpec& p, double value, const driver::Hooks& hooks) {
  auto guards = [&] {
    GuardMode(p);
    if (hooks.guard) hooks.guard();
  };
  if (p.guardFirst) guards();

  std::string argument;
  float wait = p.wait;
  if (!p.words.empty()) {
    const driver::Word* w = WordForValue(p.words, value);
    if (!w) Raise(std::string(p.name), p.invalidNumber, InvalidText(p, value));
    argument = std::string(w->word);
    if (w->wait >= 0) wait = w->wait;
  } else {
    const bool below = p.min && !(value >= *p.min);
    const bool above = p.max && !(value <= *p.max);
    if (below || above) Raise(std::string(p.name), p.invalidNumber, InvalidText(p, value));
    argument = driver::NumberText(p.form, value, p.pattern);
  }
  if (!p.guardFirst) guards();

  const std::string command = std::string(p.header) + argument;
  Armed(p, driver::Direction::Let, [&] {
    try {
      std::optional<ScopedTimeout> timeout;
      if (p.timeout > 0) timeout.emplace(*this, p.timeout);
      SendCommand(command);
    } catch (const VelError& e) {
      if (p.succeedsOn == 0 || e.Number() != p.succeedsOn) throw;
    }
    if (wait >= 0) mobjPacelet.Wait(wait);
    if (hooks.after) hooks.after();
  }, hooks.cleanup);
}

void KorDriver::Method(const driver::PropertySpec& p, const driver::Hooks& hooks) {
  GuardMode(p);
  if (hooks.guard) hooks.guard();
  Armed(p, driver::Direction::Method, [&] {
    {
      std::optional<ScopedTimeout> timeout;
      if (p.timeout > 0) timeout.emplace(*this, p.timeout);
      SendCommand(std::string(p.header));
    }
    if (p.wait >= 0) mobjPacelet.Wait(p.wait);
    if (hooks.after) hooks.after();
  }, hooks.cleanup);
}

void KorDriver::ReadCame(const std::string& query, const std::string& reply, const std::function<void()>& read) {
  try {
    read();
  } catch (const driver::DirectError& direct) {
    // The member's own words for what came, with the reply that came as their cause.
    const driver::DirectError words = direct;
    try {
      throw trasso::UnreadableReply(query, reply);
    } catch (...) {
      std::throw_with_nested(words);
    }
  } catch (const VelError&) {
    std::throw_with_nested(trasso::UnreadableReply(query, reply));
  }
}

std::optional<std::string> KorDriver::GetSteps(const driver::PropertySpec& p, const driver::Hooks& hooks,
                                               const std::function<double(const GetReply& reply)>& convert,
                                               double& result, bool lastReadOwn) {
  if (p.presetPrefix) mstrPrefix = "---";
  if (!p.guardArmed) GuardMode(p);
  if (hooks.guard) hooks.guard();
  std::optional<std::string> read;
  Armed(p, driver::Direction::Get, [&] {
    if (p.guardArmed) GuardMode(p, true);
    const std::string query(p.query);
    // The row's reading and the member's own check of it; `checked` says the last refusal
    // was the check's, of a reply the row read.
    bool checked = false;
    const auto reading = [&](const GetReply& came) {
      checked = false;
      const double number = convert(came);
      checked = true;
      if (hooks.check) hooks.check(number, came.value);
      return number;
    };
    // The row's time-out is its let's: a get runs under the connection's own. A reply whose
    // value the get cannot read is asked for again as one without its words is. The command
    // layer consults the reading only for a reply that holds the row's words, and ends at the
    // first one it reads: that reading is the result.
    double number = 0;
    std::string reply;
    // The member's words for a reply it refuses name the reply being judged; the parse of the
    // reply the get took follows, and a stop leaves the one before.
    const std::string parsed = mstrResponseString;
    const Verdict verdict =
        SendCommand(query, &reply, p.expect ? std::optional<std::string>(std::string(*p.expect)) : std::nullopt,
                    std::string(p.delimiter), [&](const std::string& came) {
                      if (p.parse) mstrResponseString = came;
                      const std::string value = p.parse ? driver::SplitReply(came).value : came;
                      number = reading({value, came, false});
                    });
    mstrResponseString = parsed;
    // A stop leaves the result at 0, False or "" and the reply unread.
    if (p.stopEndsGet && mobjPacelet.StopRequested()) return;
    const std::string value = p.parse ? ParseResponse(reply) : reply;
    try {
      if (verdict.end != Asked::Read) {
        // A reply the row's reading refused fails in its words, or in its member's check's; but
        // a row that reads the last try's reply by a rule of its own reads it so. A reply the
        // command layer did not put to the reading is read as the row reads one, or fails in the
        // row's words. Either way with the reply as their cause.
        if (verdict.refusal && (checked || !lastReadOwn))
          ReadCame(query, reply, verdict, [] {});
        else
          ReadCame(query, reply, [&] { number = reading({value, reply, true}); });
      }
      result = number;
    } catch (const driver::DirectError&) {
      throw;  // the member's own words, after the reply's parts were taken
    } catch (const VelError&) {
      // A reply that could not be read holds no value, whatever it began with.
      if (p.parse) mstrPrefix = "---";
      throw;
    }
    if (hooks.onValue) hooks.onValue(result);
    read = value;
  }, hooks.cleanup);
  return read;
}

double KorDriver::GetNumber(const driver::PropertySpec& p, const driver::Hooks& hooks) {
  double result = 0;
  GetSteps(p, hooks, [&](const GetReply& came) {
    switch (p.conversion) {
      case driver::Conversion::Number: {
        // The leading number; a status token alone reads 0. A reply that begins with no
        // number holds none, and is not read as 0.
        driver::SplitReplyResult split;
        if (p.parse)
          split = driver::SplitReply(came.reply);
        else
          split.value = came.value;
        return driver::ReplyNumber(split);
      }
      case driver::Conversion::StrictNumber: return rt::CDbl(came.value);
      case driver::Conversion::Ber: return driver::BerNumber(driver::SplitReply(came.reply));
      case driver::Conversion::Int16: return static_cast<double>(rt::CInt(rt::CDbl(came.value)));
      case driver::Conversion::Int32: return static_cast<double>(rt::CLng(rt::CDbl(came.value)));
    }
    return 0.0;
  }, result);
  return result;
}

int32_t KorDriver::GetWord(const driver::PropertySpec& p, const driver::Hooks& hooks) {
  double result = p.none;
  // The last reply, when it was read past as the unknown member.
  std::optional<std::string> past;
  GetSteps(p, hooks, [&](const GetReply& came) {
    const driver::WordRead read = driver::ReadWord(p, came.reply, came.last);
    past.reset();
    if (read.is == driver::WordRead::Is::Unreadable) {
      const std::string name(p.name);
      if (p.unknown == driver::Unrecognised::Raise)
        RaiseDirect(name, p.unknownNumber, Fill(p.unknownText, "%r", came.reply));
      if (p.unknown == driver::Unrecognised::Fail)
        throw VelError(rt::TypeMismatch, SourceOf(name), "Unrecognised reply: " + came.reply);
      throw VelError(rt::TypeMismatch, SourceOf(name), "None of its words: " + came.reply);
    }
    if (read.past) past = came.reply;
    return static_cast<double>(read.value);
  }, result, true);
  if (past) {
    // No value came.
    if (p.parse) mstrPrefix = "---";
    KeepReadPast(std::string(p.name), "Get " + std::string(p.name) + " gave its unknown value",
                 std::make_exception_ptr(trasso::UnreadableReply(std::string(p.query), *past)));
  }
  return static_cast<int32_t>(result);
}

std::vector<std::exception_ptr> KorDriver::TakeReadPast() { return std::exchange(mReadPast, {}); }

bool KorDriver::GetBool(const driver::PropertySpec& p, const driver::Hooks& hooks) {
  double result = 0;
  GetSteps(p, hooks, [&](const GetReply& came) {
    return driver::ToTruth(Variant(came.value)) != p.negate ? 1.0 : 0.0;
  }, result);
  return result != 0;
}

std::string KorDriver::GetText(const driver::PropertySpec& p, const driver::Hooks& hooks) {
  double result = 0;
  return GetSteps(p, hooks, [](const GetReply&) { return 0.0; }, result).value_or(std::string());
}

}  // namespace vel::driver
