/*
 * Plays a transport port in tests by passing every read and write through Transfer, which records
 * the call and then fails it, answers it from a rule or checks it against the script. Replies
 * collect in one shared buffer of pending bytes; Transfer appends to it, and the public methods
 * take text or counted bytes out after it returns. A mismatch is stored as well as thrown, so
 * done() still fails when the code under test swallows the error. The port must be open before a
 * transfer can succeed.
 */
#include "support/FakePort.h"

#include <cmath>
#include <sstream>

namespace vel {
namespace {

const char* KindName(FakePort::Call::Kind k) {
  using K = FakePort::Call::Kind;
  switch (k) {
    case K::Write: return "Write";
    case K::Send: return "Send";
    case K::SendRead: return "Send+answer";
    case K::Query: return "Query";
    case K::ReadBytes: return "ReadBytes";
    case K::WriteBytes: return "WriteBytes";
  }
  return "?";
}

std::string Quote(const std::optional<std::string>& s) {
  if (!s) return "(none)";
  std::string out = "\"";
  // Unsigned, so that bytes from 0x80 up print as two hex digits instead of being sign-extended; a
  // line feed becomes \x0a.
  for (unsigned char c : *s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string DescribeExpected(const FakePort::Exchange& e) {
  std::string s = e.sent ? "write " + Quote(e.sent) : "a read with no command";
  if (e.error) return s + ", raising " + std::to_string(e.error->Number()) + " \"" + e.error->Description() + "\"";
  if (e.sent) s += e.reply ? ", answered " + Quote(e.reply) : ", nothing read";
  else s += ", answered " + Quote(e.reply);
  return s;
}

// A stream drops trailing zeros: 5 gives "5", where std::to_string would give "5.000000".
std::string Seconds(float s) {
  std::ostringstream o;
  o << s;
  return o.str();
}

constexpr const char* kSource = "FakePort";

}  // namespace

std::string FakePort::Call::Describe() const {
  std::string s = KindName(kind);
  s += "(";
  if (kind == Kind::ReadBytes || kind == Kind::WriteBytes) s += std::to_string(count) + (command ? ", " : "");
  if (command) s += Quote(command);
  s += ") at " + Seconds(timeout) + " s";
  return s;
}

FakePort::FakePort(Script script, trasso::PortKind kind)
    : mScript(std::move(script)), mScripted(true), mSettings(trasso::NewSettingsGroup(kind)) {}

FakePort::FakePort(Rule rule, trasso::PortKind kind)
    : mRule(std::move(rule)), mScripted(false), mSettings(trasso::NewSettingsGroup(kind)) {}

FakePort::~FakePort() = default;

// The reply stays nullopt; Transfer skips its reply check when an error is set, so such an
// exchange matches reading and non-reading calls alike.
FakePort::Exchange FakePort::Raise(std::optional<std::string> sent, VelError error) {
  Exchange e(std::move(sent), std::nullopt);
  e.error = std::move(error);
  return e;
}

FakePort::Exchange FakePort::RaiseInWrite(std::string sent, VelError error) {
  Exchange e = Raise(std::move(sent), std::move(error));
  e.written = false;
  return e;
}

VelError FakePort::Error(int32_t number, const std::string& description) {
  return VelError(number, kSource, description);
}
VelError FakePort::TimedOut() { return Error(trasso::kErrTimeout, "No reply within 5 s"); }
VelError FakePort::SendTimedOut() { return Error(trasso::kErrTimeout, "Send timed out after 5 s"); }
VelError FakePort::Busy() { return Error(trasso::kErrBusy, "The link is busy"); }
VelError FakePort::Dropped() { return Error(trasso::kErrNotOpen, "The link was closed by the receiver"); }

void FakePort::FailAt(int n, VelError error) { mFailAt.emplace_back(n, std::move(error)); }

void FakePort::FailOn(const std::string& command, VelError error, int times) {
  mFailOn.push_back({command, std::move(error), times});
}

void FakePort::setOpen(bool open) {
  if (!open) {
    if (mOpen) ++mCloses;
    mOpen = false;
    return;
  }
  if (mOpen) return;
  // Runs before any state changes, so a check that throws or returns false leaves the port closed
  // and the open uncounted. An already open port never gets here.
  if (mOnOpen && !mOnOpen(*mSettings)) return;
  mOpen = true;
  ++mOpens;
}

void FakePort::setTimeout(float seconds) {
  // The negated comparison also rejects NaN, for which every ordering test is false; isfinite then
  // rules out infinity.
  if (!(seconds >= 0) || !std::isfinite(seconds))
    throw VelError(rt::InvalidPropertyValue, kSource, "Timeout must be 0 or more seconds");
  mTimeout = seconds;
}

// Built from the recorded calls, so a command whose transfer failed is listed too.
std::vector<std::string> FakePort::sent() const {
  std::vector<std::string> out;
  for (const auto& c : mCalls)
    if (c.command) out.push_back(*c.command);
  return out;
}

// `from` is a 0-based index into calls(): the size of calls() noted before a step selects what
// that step sent. An empty `skip` leaves nothing out.
std::vector<std::string> FakePort::sentSince(size_t from, const std::string& skip) const {
  std::vector<std::string> out;
  for (size_t i = from; i < mCalls.size(); ++i)
    if (mCalls[i].command && (skip.empty() || *mCalls[i].command != skip)) out.push_back(*mCalls[i].command);
  return out;
}

std::vector<float> FakePort::timeouts() const {
  std::vector<float> out;
  for (const auto& c : mCalls) out.push_back(c.timeout);
  return out;
}

std::string FakePort::Transcript() const {
  std::string s = "transfers so far:\n";
  // Transfers count from 1, as in FailAt, while script entries below count from 0, as in the
  // mismatch messages.
  for (size_t i = 0; i < mCalls.size(); ++i) s += "  #" + std::to_string(i + 1) + " " + mCalls[i].Describe() + "\n";
  if (mScripted) {
    if (mNext < mScript.size()) {
      s += "still expected:\n";
      for (size_t i = mNext; i < mScript.size(); ++i)
        s += "  [" + std::to_string(i) + "] " + DescribeExpected(mScript[i]) + "\n";
    } else {
      s += "script complete (" + std::to_string(mScript.size()) + " exchanges)\n";
    }
  }
  return s;
}

void FakePort::Mismatch(const std::string& what) {
  mMismatches.push_back(what);
  // Only the first mismatch is reported to the test, since later ones usually follow from it;
  // done() lists them all.
  if (mMismatches.size() == 1) ADD_FAILURE() << "FakePort: " << what << "\n" << Transcript();
  throw VelError(trasso::kErrNotOpen, kSource, "FakePort: " + what);
}

testing::AssertionResult FakePort::done() const {
  if (mMismatches.empty() && (!mScripted || mNext == mScript.size())) return testing::AssertionSuccess();
  auto r = testing::AssertionFailure();
  if (!mMismatches.empty()) {
    r << "unexpected transfers:\n";
    for (const auto& m : mMismatches) r << "  " << m << "\n";
  }
  if (mScripted && mNext < mScript.size())
    r << (mScript.size() - mNext) << " scripted exchange(s) never happened\n";
  return r << Transcript();
}

// The order of checks matters: recording, closed port, FailAt, FailOn, pending bytes, then rule or
// script. An injected failure therefore uses up no scripted exchange.
void FakePort::Transfer(Call::Kind kind, const std::optional<std::string>& command, int count) {
  Call call{kind, command, count, mTimeout};
  mCalls.push_back(call);
  const int n = static_cast<int>(mCalls.size());
  const std::string here = "transfer #" + std::to_string(n) + " " + call.Describe();

  if (!mOpen) throw VelError(trasso::kErrNotOpen, kSource, "FakePort: " + here + " while the port is closed");
  for (const auto& [at, error] : mFailAt)
    if (at == n) throw error;
  if (command) {
    for (auto& f : mFailOn) {
      // A positive count runs down to 0, which marks the rule as spent; a negative one never
      // changes. With times = 2, two matching transfers fail and the third goes on.
      if (f.command == *command && f.times != 0) {
        if (f.times > 0) --f.times;
        throw f.error;
      }
    }
  }

  // A binary read with no command is served from bytes already received.
  const bool reads = call.reads();
  // If a 10-byte reply met ReadBytes(4, command), 6 bytes remain, and a plain ReadBytes(6) returns
  // here without using up an exchange or asking the rule.
  if (kind == Call::Kind::ReadBytes && !command && mPending.size() >= static_cast<size_t>(count)) return;

  const auto written = [&] {
    if (command && mOnWritten) mOnWritten();
  };
  if (!mScripted) {
    written();
    // The rule is asked even when nothing is read, so it sees every command that gets this far;
    // its reply is then dropped.
    std::optional<std::string> reply = mRule(command.value_or(""));
    if (!reads) return;
    if (!reply) throw TimedOut();
    mPending += *reply;
    return;
  }

  if (!mMismatches.empty()) Mismatch(here + " after an earlier mismatch");
  if (mNext >= mScript.size()) Mismatch(here + ": nothing more was expected (script of " +
                                        std::to_string(mScript.size()) + " exchanges complete)");
  const Exchange& e = mScript[mNext];
  const std::string expected = "exchange [" + std::to_string(mNext) + "] expected " + DescribeExpected(e);
  // Compares optionals, so a read with no command differs from an empty command.
  if (e.sent != command) Mismatch(expected + ", got " + here);
  if (!e.error && reads != e.reply.has_value()) {
    if (!reads) Mismatch(expected + ", got " + here + " (which reads nothing)");
    // The receiver was expected to stay silent after this command, yet the caller reads.
    Mismatch(expected + ", got " + here + " (which waits for a reply)");
  }
  // Moves on before the hook and the throw, so a raising exchange counts as done and a transfer
  // made inside the hook meets the next entry.
  ++mNext;
  if (e.written) written();
  if (e.error) throw *e.error;
  // The reply is present here: the check above ensured it for a reading transfer without an error.
  if (reads) mPending += *e.reply;
}

void FakePort::Write(const std::string& command) { Transfer(Call::Kind::Write, command, 0); }

void FakePort::Send(const std::string& command, std::string* answer) {
  if (!answer) {
    Transfer(Call::Kind::Send, command, 0);
    return;
  }
  // If this throws, `*answer` is left untouched.
  Transfer(Call::Kind::SendRead, command, 0);
  *answer = std::move(mPending);
  mPending.clear();
}

std::string FakePort::Query(const std::optional<std::string>& command) {
  Transfer(Call::Kind::Query, command, 0);
  std::string out = std::move(mPending);
  // A moved-from string has unspecified contents, so it is emptied explicitly before the next
  // reply is appended.
  mPending.clear();
  return out;
}

ByteArray FakePort::ReadBytes(int16_t count, const std::optional<std::string>& command) {
  if (count < 0) throw VelError(rt::InvalidProcedureCall, kSource, "ReadBytes: negative count");
  Transfer(Call::Kind::ReadBytes, command, count);
  // Three bytes for a count of 4 are discarded and reported as a time-out, so they cannot lead the
  // next reply.
  if (mPending.size() < static_cast<size_t>(count)) {
    mPending.clear();
    throw Error(trasso::kErrTimeout, "No reply within " + Seconds(mTimeout) + " s (FakePort: ReadBytes(" +
                                         std::to_string(count) + ") found fewer bytes)");
  }
  ByteArray out(mPending.begin(), mPending.begin() + count);
  mPending.erase(0, static_cast<size_t>(count));
  return out;
}

void FakePort::WriteBytes(int16_t count, const ByteArray& data, const std::string& command) {
  // Checked before Transfer, so a rejected call is not recorded. The data itself is not kept, only
  // count and command.
  if (count < 0 || static_cast<size_t>(count) > data.size())
    throw VelError(rt::InvalidProcedureCall, kSource, "WriteBytes: count outside the data");
  Transfer(Call::Kind::WriteBytes, command, count);
}

FakePort::Inject::Inject(std::string progId, std::shared_ptr<ComObject> object) : mProgId(std::move(progId)) {
  // The lambda holds a shared reference, so the object lives at least as long as this maker does.
  RegisterFactory(mProgId, [object] { return object; });
}

FakePort::Inject::Inject(std::string progId, std::function<ComPtr()> maker) : mProgId(std::move(progId)) {
  RegisterFactory(mProgId, std::move(maker));
}

FakePort::Inject::~Inject() { RegisterFactory(mProgId, nullptr); }

}  // namespace vel
