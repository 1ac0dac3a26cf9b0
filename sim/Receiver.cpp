/*
 * Plays a SCPI receiver that tests can disturb: Process() takes one line and returns a Response
 * that says what to send, how long to wait and whether to close the link. Lines that begin with
 * SIM: go to HandleSim() and change the simulator itself; other lines are split into units, and
 * each unit passes the injected faults before Dispatch() runs a handler or the stored settings.
 * Handlers, settings, faults and counts are found by canonical header, so long and short forms
 * meet in one entry. One mutex guards this state, and it must be recursive, because Process()
 * holds it while handlers call locking methods again.
 */
#include "sim/Receiver.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "sim/Scpi.h"
#include "sim/families/Families.h"

namespace vel::sim {

namespace {

// When this many entries wait, PushError() overwrites the newest one instead of growing the queue.
constexpr size_t kErrorQueueSize = 20;
const char* const kNoError = "0,\"No error\"";

// The key of a fault or a count: the canonical header, with "?" for a query.
std::string FaultKey(const std::string& header) {
  // The "?" is put back after canonicalising, so a query and a command of the same header get
  // separate entries.
  std::string h = Trim(header);
  bool query = !h.empty() && h.back() == '?';
  return CanonicalHeader(h) + (query ? "?" : "");
}

// For faults that concern replies only: the caller may leave out the "?", and the key is still
// that of the query.
std::string QueryKey(const std::string& header) { return CanonicalHeader(header) + "?"; }

// The colon in the prefix keeps a header that merely starts with the letters SIM out of the
// simulator commands.
bool IsSimKey(const std::string& key) { return key == "SIM" || key.rfind("SIM:", 0) == 0; }

// A decimal number ("5", "5.0", "+5", "5E0"), "." as the decimal point whatever the locale.
bool ParseDecimal(const std::string& text, double& value) {
  std::string t = Trim(text);
  // from_chars accepts a leading "-" but not a "+", so the plus sign is removed first.
  if (!t.empty() && t.front() == '+') t.erase(t.begin());
  const char* end = t.data() + t.size();
  auto [stop, ec] = std::from_chars(t.data(), end, value);
  // Requiring `stop == end` refuses text with anything after the number, such as "5 MHz".
  return !t.empty() && ec == std::errc() && stop == end;
}

// A whole number 0 or more as the receiver writes it.
std::string Rendered(int value, Receiver::NumberRendering rendering) {
  const std::string number = std::to_string(value);
  switch (rendering) {
    case Receiver::NumberRendering::Plain: break;
    case Receiver::NumberRendering::Sign: return "+" + number;
    // Pads to five digits, 129 to "00129"; the min() keeps the unsigned subtraction from wrapping
    // for longer numbers.
    case Receiver::NumberRendering::Zeros: return std::string(5 - std::min<size_t>(5, number.size()), '0') + number;
    case Receiver::NumberRendering::Blanks: return " " + number + " ";
  }
  return number;
}

// A small screen image in PCX form (8 bits per pixel, run-length coded, with its 256-colour
// palette), as the receiver hands out its screen buffer.
std::string ScreenImage() {
  const int width = 32;
  const int height = 16;
  // The PCX header is 128 bytes long; fields not set below stay zero.
  std::string pcx(128, '\0');
  auto put16 = [&pcx](size_t at, int v) {
    // PCX stores its 16-bit fields low byte first, so 31 becomes 1F 00.
    pcx[at] = static_cast<char>(v & 0xFF);
    pcx[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  pcx[0] = 0x0A;  // PCX
  pcx[1] = 5;     // version 3.0 with a 256-colour palette
  pcx[2] = 1;     // run-length coded
  pcx[3] = 8;     // bits per pixel
  // The header holds the last column and row, not the size, so these are 31 and 15.
  put16(8, width - 1);
  put16(10, height - 1);
  put16(12, 72);
  put16(14, 72);
  pcx[65] = 1;  // planes
  put16(66, width);
  put16(68, 1);  // colour palette
  for (int y = 0; y < height; ++y) {
    int x = 0;
    while (x < width) {
      // Draws blocks 8 pixels wide and 4 high in colours 0 to 3; the block at x = 8, y = 4 gets (1
      // + 1) % 4 = 2.
      unsigned char value = static_cast<unsigned char>((x / 8 + y / 4) % 4);
      int run = 1;
      // A run ends at the row's edge and at 63, the largest length that the low six bits of a
      // count byte can hold.
      while (x + run < width && run < 63 &&
             static_cast<unsigned char>(((x + run) / 8 + y / 4) % 4) == value)
        ++run;
      // Eight equal pixels become 0xC8 and the value. A single pixel needs a count byte only when
      // its own value has both top bits set, as a decoder would otherwise take it for a count.
      if (run > 1 || value >= 0xC0) pcx += static_cast<char>(0xC0 | run);
      pcx += static_cast<char>(value);
      x += run;
    }
  }
  // This byte announces the 256-colour palette, 768 bytes at the very end of the image.
  pcx += static_cast<char>(0x0C);
  for (int i = 0; i < 256; ++i) {
    // The four colours in use become the greys 0, 85, 170 and 255; the rest are black.
    unsigned char shade = static_cast<unsigned char>(i < 4 ? i * 85 : 0);
    pcx += static_cast<char>(shade);
    pcx += static_cast<char>(shade);
    pcx += static_cast<char>(shade);
  }
  return pcx;
}

}  // namespace

std::vector<std::string> Command::Params() const { return SplitParams(args); }

Answer Answer::Block(const std::string& bytes) {
  Answer a;
  // The kind travels with the answer so that Process() can mark the response, and Wire() then adds
  // no line end after the binary data.
  a.kind = Kind::Block;
  a.data = DefiniteBlock(bytes);
  return a;
}

Answer Answer::Refused(int code, std::string text) {
  Answer a;
  // A refusal carries only a code and a text; Dispatch() moves them into the error queue and the
  // line gets no reply from this unit.
  a.errorCode = code;
  a.errorText = std::move(text);
  return a;
}

Answer Answer::RefusedValue(const Command& cmd, int code, std::string text) {
  // Lets a handler report a bad value in one call: an absent argument is always -109, and the
  // caller's code is used only when something was written.
  if (cmd.args.empty()) return Refused(-109, "Missing parameter");
  return Refused(code, std::move(text));
}

std::string Response::Wire() const {
  if (!hasReply) return {};
  // The line end is added only here, so Query(), which returns `text`, gives the reply without it.
  return block ? text : text + "\n";
}

Receiver::Receiver() : Receiver(CxProfile()) {}

Receiver::Receiver(const std::string& family) : Receiver(FamilyProfile::ForFamily(family)) {}

// mInitialProfile copies mProfile after the move, so mProfile has to be declared first in the
// class. The copy is what ResetAll() goes back to after SIM:IDN, SIM:OPTIONS or SIM:SAW.
Receiver::Receiver(FamilyProfile profile) : mProfile(std::move(profile)), mInitialProfile(mProfile) {
  InstallCommon();
  // The order matters: the family replaces common handlers by registering later, and the profile's
  // settings come last, so for a header declared in both places the profile's value wins and any
  // word list is gone.
  if (mProfile.install) mProfile.install(*this);
  for (const auto& [header, value] : mProfile.settings) Declare(header, value);
}

void Receiver::InstallCommon() {
  On("*IDN?", [](Receiver& r, const Command&) -> Answer { return r.mProfile.IdentityReply(); });
  On("*OPT?", [](Receiver& r, const Command&) -> Answer {
    std::string tokens = r.mProfile.OptionTokens();
    // With no options fitted the reply is "0" rather than an empty line.
    return tokens.empty() ? "0" : tokens;
  });
  // Empties only the error queue; the enable registers keep their values.
  On("*CLS", [](Receiver& r, const Command&) -> Answer {
    r.mErrors.clear();
    return {};
  });
  On("*RST", [](Receiver& r, const Command&) -> Answer {
    r.ResetSettings();
    return {};
  });
  // The enable registers take a number 0 to 255 and read back in NR1 (the service request
  // enable in the rendering a test chose); bit 6 of the service request enable (the summary
  // bit itself) cannot be set and reads 0. A reset leaves both.
  auto enableRegister = [this](const char* header, int Receiver::*value, int settable, bool rendered) {
    On(header, [value, settable](Receiver& r, const Command& cmd) -> Answer {
      double number = 0;
      if (cmd.args.empty()) return Answer::Refused(-109, "Missing parameter");
      if (!ParseDecimal(cmd.args, number)) return Answer::Refused(-104, "Data type error");
      // Rounds before the range check, so 255.4 is stored as 255 while 255.6 is refused.
      const long rounded = std::lround(number);
      if (rounded < 0 || rounded > 255) return Answer::Refused(err::kDataOutOfRange, "Data out of range");
      // The mask drops bits without an error: writing 255 to *SRE stores 255 & 0xBF = 191.
      r.*value = static_cast<int>(rounded) & settable;
      return {};
    });
    On(std::string(header) + "?", [value, rendered](Receiver& r, const Command&) -> Answer {
      // The rendering is read at the time of the query, so SIM:SRE also changes how a value
      // written earlier reads back.
      return Rendered(r.*value, rendered ? r.mSreRendering : NumberRendering::Plain);
    });
  };
  enableRegister("*SRE", &Receiver::mServiceRequestEnable, 0xFF & ~0x40, true);
  enableRegister("*ESE", &Receiver::mEventStatusEnable, 0xFF, false);
  On("*ESR?", [](Receiver&, const Command&) -> Answer { return "0"; });
  // Bit 2 of the status byte: the error queue holds an entry.
  On("*STB?", [](Receiver& r, const Command&) -> Answer { return r.mErrors.empty() ? "0" : "4"; });
  On("*OPC", [](Receiver&, const Command&) -> Answer { return {}; });
  // Commands finish inside their own call, so there is never anything pending to wait for.
  On("*OPC?", [](Receiver&, const Command&) -> Answer { return "1"; });
  On("*WAI", [](Receiver&, const Command&) -> Answer { return {}; });
  On("*TST?", [](Receiver&, const Command&) -> Answer { return "0"; });

  Handler nextError = [](Receiver& r, const Command&) -> Answer {
    if (r.mErrors.empty()) return kNoError;
    // Reading takes the oldest entry out, so a client drains the queue by asking until it gets the
    // no-error reply.
    std::string entry = r.mErrors.front();
    r.mErrors.pop_front();
    return entry;
  };
  // Both headers share one handler and one queue: an error read through either is gone for the
  // other.
  On("SYSTEM:ERROR?", nextError);
  On("SYSTEM:ERROR:NEXT?", nextError);
  On("SYSTEM:ERROR:COUNT?", [](Receiver& r, const Command&) -> Answer { return std::to_string(r.mErrors.size()); });
  On("SYSTEM:REMOTE", [](Receiver& r, const Command&) -> Answer {
    r.mRemote = true;
    return {};
  });
  On("SYSTEM:LOCAL", [](Receiver& r, const Command&) -> Answer {
    r.mRemote = false;
    return {};
  });
  On("SYSTEM:VERSION?", [](Receiver&, const Command&) -> Answer { return "1999.0"; });
  On("SYSTEM:RESET", [](Receiver& r, const Command&) -> Answer {
    r.ResetSettings();
    return {};
  });

  // The option bits, a decimal number.
  On("READ:INFO:DATA?", [](Receiver& r, const Command&) -> Answer { return std::to_string(r.mProfile.optionMask); });
  // Screen capture: "0" once the screen is in the buffer; the buffer as a PCX block.
  On("READ:SCREEN:BUFFER?", [](Receiver&, const Command&) -> Answer { return "0"; });
  // The image is built anew for each query and does not depend on an earlier
  // "READ:SCREEN:BUFFER?".
  On("READ:BUFFER:PCX?", [](Receiver&, const Command&) -> Answer { return Answer::Block(ScreenImage()); });
}

void Receiver::On(const std::string& header, Handler handler) {
  std::lock_guard lock(mMutex);
  std::string h = Trim(header);
  bool query = !h.empty() && h.back() == '?';
  // One entry holds both directions. Registering a query leaves the command handler alone, and a
  // second registration for the same direction replaces the first.
  Registration& reg = mHandlers[CanonicalHeader(h)];
  (query ? reg.query : reg.command) = std::move(handler);
}

void Receiver::After(const std::string& header, std::function<void(Receiver&, const Command&)> then) {
  std::lock_guard lock(mMutex);
  // Hooks add up instead of replacing each other and run in the order they were registered, so
  // several measurements can restart on one tuning command.
  mAfter[CanonicalHeader(Trim(header))].push_back(std::move(then));
}

const std::vector<std::string>& Receiver::AlarmWords() {
  static const std::vector<std::string> words = {"LEVEL", "SYNC", "MER", "EVM", "BVIT", "BER", "DATA"};
  return words;
}

void Receiver::setAlarmShare(const std::string& alarm, double percent) {
  std::lock_guard lock(mMutex);
  const std::string word = Upper(Trim(alarm));
  // A share of 0 or less is stored as no entry, which AlarmShare() reads as 0, and a share above
  // 100 is cut to 100. The word is not checked here; SimAlarm() does that for test commands.
  if (percent <= 0) {
    mAlarmShares.erase(word);
  } else {
    mAlarmShares[word] = std::min(percent, 100.0);
  }
}

double Receiver::AlarmShare(const std::string& alarm) const {
  std::lock_guard lock(mMutex);
  auto it = mAlarmShares.find(Upper(Trim(alarm)));
  return it == mAlarmShares.end() ? 0.0 : it->second;
}

void Receiver::Declare(const std::string& header, const std::string& value, std::vector<std::string> allowed) {
  std::lock_guard lock(mMutex);
  std::string key = CanonicalHeader(header);
  // Handle() compares in upper case, so the allowed words must be kept that way too.
  for (std::string& word : allowed) word = Upper(word);
  // Keeps the value as the default for ResetSettings() and also makes it current at once,
  // overwriting what the header held. An empty word list means that no value is refused.
  mDeclared[key] = Declared{value, std::move(allowed)};
  mSettings[key] = value;
}

void Receiver::setStrict(bool strict) {
  std::lock_guard lock(mMutex);
  mStrict = strict;
}

// An empty optional means that the header holds nothing at all, which differs from a setting
// stored as empty text.
std::optional<std::string> Receiver::Setting(const std::string& header) const {
  std::lock_guard lock(mMutex);
  auto it = mSettings.find(CanonicalHeader(header));
  if (it == mSettings.end()) return std::nullopt;
  return it->second;
}

void Receiver::setSetting(const std::string& header, const std::string& value) {
  std::lock_guard lock(mMutex);
  // Writes past the word list and runs no After() hooks. A header that was never declared can be
  // stored this way too; ResetSettings() then leaves it, while ResetAll() removes it.
  mSettings[CanonicalHeader(header)] = value;
}

void Receiver::PushError(int code, const std::string& text) {
  std::lock_guard lock(mMutex);
  // With 20 entries waiting, the 21st error turns the newest entry into the overflow notice and is
  // itself lost; the 19 older ones stay readable.
  if (mErrors.size() >= kErrorQueueSize) {
    mErrors.back() = ErrorEntry(err::kQueueOverflow, "Queue overflow");
    return;
  }
  mErrors.push_back(ErrorEntry(code, text));
}

std::vector<std::string> Receiver::Errors() const {
  std::lock_guard lock(mMutex);
  // Returns a copy made under the lock, so the caller can walk it while other lines are processed.
  return {mErrors.begin(), mErrors.end()};
}

void Receiver::ClearErrors() {
  std::lock_guard lock(mMutex);
  mErrors.clear();
}

bool Receiver::Remote() const {
  std::lock_guard lock(mMutex);
  return mRemote;
}

void Receiver::setRemote(bool remote) {
  std::lock_guard lock(mMutex);
  mRemote = remote;
}

bool Receiver::RemoteOfLink() const {
  std::lock_guard lock(mMutex);
  return mRemoteOfLink;
}

std::vector<std::string> Receiver::History() const {
  std::lock_guard lock(mMutex);
  return mHistory;
}

void Receiver::ClearHistory() {
  std::lock_guard lock(mMutex);
  mHistory.clear();
  // The counts go with the history, so both describe the lines since the same moment.
  mCounts.clear();
}

int Receiver::Count(const std::string& header) const {
  std::lock_guard lock(mMutex);
  // The header decides what is counted: with "?" the queries, without it the commands.
  auto it = mCounts.find(FaultKey(header));
  return it == mCounts.end() ? 0 : it->second;
}

void Receiver::ResetSettings() {
  std::lock_guard lock(mMutex);
  // Only declared headers go back to their defaults. The hooks do not run, so state that must
  // restart with a reset has to be declared itself.
  for (const auto& [key, declared] : mDeclared) mSettings[key] = declared.value;
}

// Restores data but keeps what was set up: handlers, hooks, declarations, the strict flag and the
// clock stay as they are.
void Receiver::ResetAll() {
  std::lock_guard lock(mMutex);
  mProfile = mInitialProfile;
  // Cleared before the defaults are written back, so that headers stored without a declaration
  // disappear as well.
  mSettings.clear();
  ResetSettings();
  mErrors.clear();
  mRemote = false;
  mRemoteOfLink = false;
  mServiceRequestEnable = mEventStatusEnable = 0;
  mSreRendering = NumberRendering::Plain;
  mHistory.clear();
  mCounts.clear();
  mAlarmShares.clear();
  ClearFaults();
}

void Receiver::setSreRendering(NumberRendering rendering) {
  std::lock_guard lock(mMutex);
  mSreRendering = rendering;
}

void Receiver::setSilent(bool silent) {
  std::lock_guard lock(mMutex);
  mSilent = silent;
}

void Receiver::setDelay(int ms) {
  std::lock_guard lock(mMutex);
  // A negative time counts as no delay.
  mDelayMs = std::max(0, ms);
}

void Receiver::setReplyDelay(int ms) {
  std::lock_guard lock(mMutex);
  // Kept apart from mDelayMs: this one applies only to lines that answer, mDelayMs also to lines
  // without a reply.
  mReplyDelayMs = std::max(0, ms);
}

void Receiver::setDelay(const std::string& header, int ms, int after, int times) {
  std::lock_guard lock(mMutex);
  // No time or no repetitions removes the entry, so the same call both sets and ends a header's
  // delay.
  if (ms <= 0 || times == 0) {
    mHeaderDelay.erase(FaultKey(header));
  } else {
    // `after` is how many uses pass undelayed first and `times` how many are then delayed; -1
    // stands for no end.
    mHeaderDelay[FaultKey(header)] = {ms, std::max(0, after), times < 0 ? -1 : times};
  }
}

void Receiver::DropNext() {
  std::lock_guard lock(mMutex);
  // Used up by the next line that is not a SIM: command, which is then neither carried out nor put
  // in the history.
  mDropNext = true;
}

bool Receiver::DropPending() const {
  std::lock_guard lock(mMutex);
  return mDropNext;
}

void Receiver::DashFor(const std::string& header, int count) {
  std::lock_guard lock(mMutex);
  // Setting the fault again replaces the earlier count. A count above 0 runs down in TakeFault();
  // 0 or less stays until the faults are cleared.
  mDash[QueryKey(header)] = HeaderFault{count, 0, {}};
}

void Receiver::SilentFor(const std::string& header, int count) {
  std::lock_guard lock(mMutex);
  mSilentFor[QueryKey(header)] = HeaderFault{count, 0, {}};
}

void Receiver::RejectFor(const std::string& header, int count, int code, const std::string& text) {
  std::lock_guard lock(mMutex);
  // The "?" matters here: with it only the query is refused, without it the command and the query,
  // because Process() also looks up the bare header for a query.
  mReject[FaultKey(header)] = HeaderFault{count, code, text};
}

void Receiver::RefuseSetting(const std::string& header, int count) {
  std::lock_guard lock(mMutex);
  // Kept in its own map because Process() consults it only for commands; the query goes on
  // answering the old value.
  mRefuse[FaultKey(header)] = HeaderFault{count, err::kIllegalValue, "Illegal parameter value"};
}

void Receiver::OverrideReply(const std::string& header, const std::string& reply) {
  std::lock_guard lock(mMutex);
  // A new override replaces the old one and holds until it is ended or the faults are cleared.
  mOverrides[QueryKey(header)] = reply;
}

void Receiver::ReplyOnce(const std::string& header, const std::string& reply) {
  std::lock_guard lock(mMutex);
  // Replies queue up, and each matching query uses one.
  mOnce[QueryKey(header)].push_back(reply);
}

void Receiver::ClearOverride(const std::string& header) {
  std::lock_guard lock(mMutex);
  mOverrides.erase(QueryKey(header));
}

uint64_t Receiver::FaultEpoch() const {
  std::lock_guard lock(mMutex);
  return mFaultEpoch;
}

bool Receiver::IsSimLine(const std::string& line) {
  std::string t = Trim(line);
  // Looks at the first word only, so a SIM: command keeps any ";" in its argument and a SIM:
  // header later in an ordinary line does not count.
  return IsSimKey(CanonicalHeader(t.substr(0, t.find_first_of(" \t"))));
}

void Receiver::ClearFaults() {
  std::lock_guard lock(mMutex);
  // Grows with every clearing, so code that remembered the number can tell that faults were
  // cleared since, even when new ones have been set.
  ++mFaultEpoch;
  mSilent = false;
  mDelayMs = 0;
  mReplyDelayMs = 0;
  mDropNext = false;
  mHeaderDelay.clear();
  mDash.clear();
  mSilentFor.clear();
  mReject.clear();
  mRefuse.clear();
  mDropAfter.clear();
  mOverrides.clear();
  mOnce.clear();
}

// Reports whether a fault applies and uses up one occurrence: a count of 2 matches twice and is
// then erased, -1 matches without end. The caller must hold the mutex.
bool Receiver::TakeFault(std::map<std::string, HeaderFault>& faults, const std::string& key, HeaderFault* out) {
  auto it = faults.find(key);
  if (it == faults.end()) return false;
  // Copied before the count runs out, since the entry may be erased on the next line.
  if (out) *out = it->second;
  if (it->second.count > 0 && --it->second.count == 0) faults.erase(it);
  return true;
}

bool Receiver::Known(const std::string& key, bool query) const {
  auto it = mHandlers.find(key);
  if (it != mHandlers.end() && (query ? it->second.query : it->second.command)) return true;
  // A declared header works in both directions; one merely stored in mSettings can only be
  // queried.
  if (mDeclared.count(key)) return true;
  return query && mSettings.count(key);
}

// Carries out one unit and settles what follows from it: a refusal goes into the error queue, an
// accepted command triggers its hooks. The caller holds the mutex.
Answer Receiver::Dispatch(const Command& cmd, bool& stop) {
  Answer answer = Handle(cmd, stop);
  // A refused command left the setting as it was: nothing kept beside it follows.
  if (answer.IsRefused()) {
    PushError(answer.errorCode, answer.errorText);
    return {};
  }
  // The hooks run after the value has been stored, so they see the new setting. Queries never
  // trigger them.
  if (!cmd.query) {
    auto hooks = mAfter.find(cmd.key);
    if (hooks != mAfter.end()) {
      for (const auto& then : hooks->second) then(*this, cmd);
    }
  }
  return answer;
}

Answer Receiver::Handle(const Command& cmd, bool& stop) {
  auto it = mHandlers.find(cmd.key);
  bool registered = it != mHandlers.end();
  if (registered) {
    const Handler& handler = cmd.query ? it->second.query : it->second.command;
    // A handler comes before the settings store. A header registered for the other direction only
    // falls through and may still be served by a declaration.
    if (handler) return handler(*this, cmd);
  }
  auto declared = mDeclared.find(cmd.key);
  // A header the receiver does not know, or knows only in the other direction
  // ("*IDN" without "?"): the rest of the line is not looked at, as a SCPI parser does.
  auto undefined = [&]() -> Answer {
    stop = true;
    return Answer::Refused(err::kUndefinedHeader, "Undefined header");
  };
  if (cmd.query) {
    auto value = mSettings.find(cmd.key);
    // A header registered only as a command stays undefined as a query unless it is also declared,
    // even if a value happens to be stored under it.
    if (value == mSettings.end() || (registered && declared == mDeclared.end())) return undefined();
    return value->second;
  }
  // Outside strict mode an unknown header with an argument is accepted, stored and can be read
  // back; strict mode allows declared headers only.
  if (declared == mDeclared.end() && (mStrict || registered)) return undefined();
  if (cmd.args.empty()) {
    // Without an argument an undeclared header cannot be taken for a setting, so it ends the line;
    // for a declared one only the value is missing and the later units still run.
    if (declared == mDeclared.end()) return undefined();
    return Answer::Refused(-109, "Missing parameter");
  }
  std::string value = cmd.args;
  if (declared != mDeclared.end() && !declared->second.allowed.empty()) {
    // With a word list the value is stored in the compared form, so "atsc" reads back as ATSC.
    // Without one the argument is stored as it was written.
    value = Upper(Unquote(value));
    const auto& allowed = declared->second.allowed;
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end())
      return Answer::Refused(err::kIllegalValue, "Illegal parameter value");
  }
  mSettings[cmd.key] = value;
  return {};
}

Response Receiver::Process(const std::string& rawLine) {
  // Held for the whole line, so lines from several connections take effect one after the other and
  // never mix their units.
  std::lock_guard lock(mMutex);
  std::string line = rawLine;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  line = Trim(line);
  Response response;
  if (line.empty()) return response;

  // Handled before any fault is looked at, so a test can still reach a receiver that is silent,
  // delayed or about to drop the link.
  if (IsSimLine(line)) {
    size_t blank = line.find_first_of(" \t");
    Command cmd;
    cmd.text = line;
    cmd.header = line.substr(0, blank);
    cmd.query = cmd.header.back() == '?';
    cmd.key = CanonicalHeader(cmd.header);
    // Everything after the header is one argument, which is how a reply given to SIM:REPLY may
    // hold ";".
    cmd.args = blank == std::string::npos ? "" : Trim(line.substr(blank));
    Answer a = HandleSim(cmd);
    if (a.HasReply()) {
      response.hasReply = true;
      response.text = a.data;
    }
    return response;
  }

  if (mDropNext) {
    mDropNext = false;
    response.drop = true;
    return response;
  }
  mHistory.push_back(line);

  // Copies for this line only: a fault met in one unit silences or delays the whole line without
  // changing the receiver's own state.
  bool silent = mSilent;
  int delay = mDelayMs;
  std::vector<Answer> answers;
  std::string path;  // the path of the previous header, for headers that follow a ";"
  for (const std::string& unit : SplitUnits(line)) {
    Command cmd;
    cmd.text = unit;
    size_t blank = unit.find_first_of(" \t");
    std::string header = unit.substr(0, blank);
    cmd.args = blank == std::string::npos ? "" : Trim(unit.substr(blank));
    cmd.query = !header.empty() && header.back() == '?';
    std::string bare = header;
    while (!bare.empty() && bare.back() == '?') bare.pop_back();
    // A unit with no header left, such as "?" or ":", ends the line, but the answers gathered
    // before it are still sent.
    if (bare.empty() || bare == ":") {
      PushError(err::kSyntax, "Syntax error");
      break;
    }
    bool common = bare.front() == '*';
    if (bare.front() == ':') bare.erase(bare.begin());
    // After ";" a header without a leading ":" continues the previous header's path
    // ("SENS:FREQ:CENT 1;PIL 2"); drivers mostly repeat the whole header, so the path is
    // taken only when it gives a header the receiver knows and the header alone does not.
    if (!common && header.front() != ':' && !path.empty()) {
      // In that example the path is "SENS:FREQ", so the second unit is tried as "SENS:FREQ:PIL".
      std::string relative = path + ":" + bare;
      if (Known(CanonicalHeader(relative), cmd.query) && !Known(CanonicalHeader(bare), cmd.query)) bare = relative;
    }
    cmd.header = bare;
    cmd.key = CanonicalHeader(bare);
    // Common commands such as *WAI leave the path alone, so a relative header may follow them. The
    // path is taken from the completed header, which lets several relative units follow each
    // other.
    if (!common) {
      size_t colon = bare.rfind(':');
      path = colon == std::string::npos ? "" : bare.substr(0, colon);
    }
    std::string countKey = cmd.key + (cmd.query ? "?" : "");
    // Counted before the faults are looked at, so refused and overridden units count too; units
    // after a stop are not reached.
    ++mCounts[countKey];

    auto delayFor = [&](const std::string& key) {
      auto it = mHeaderDelay.find(key);
      if (it == mHeaderDelay.end()) return;
      // Each use during the waiting phase only lowers `after` and brings no delay.
      if (it->second.after > 0) {
        --it->second.after;
        return;
      }
      // Delays within a line do not add up; the longest one applies.
      delay = std::max(delay, it->second.ms);
      if (it->second.times > 0 && --it->second.times == 0) mHeaderDelay.erase(it);
    };
    delayFor(countKey);
    // A delay set on the bare header therefore holds for its query as well.
    if (cmd.query) delayFor(cmd.key);

    HeaderFault reject;
    // Evaluation stops at the first match, so just one fault loses an occurrence. The unit is
    // skipped with its error queued, and the units after it still run.
    if (TakeFault(mReject, countKey, &reject) || (cmd.query && TakeFault(mReject, cmd.key, &reject)) ||
        (!cmd.query && TakeFault(mRefuse, countKey, &reject))) {
      PushError(reject.code, reject.text);
      continue;
    }
    if (cmd.query) {
      // The query is still carried out and keeps its side effects, such as a progress step; only
      // the line's reply is held back.
      if (TakeFault(mSilentFor, countKey, nullptr)) silent = true;
      // The order of precedence is dashes, then one-time replies, then the lasting override. In
      // these cases no handler runs, so a measurement polled this way makes no progress.
      if (TakeFault(mDash, countKey, nullptr)) {
        answers.emplace_back("---");
        continue;
      }
      if (auto once = mOnce.find(countKey); once != mOnce.end()) {
        answers.emplace_back(once->second.front());
        once->second.pop_front();
        // Removing the emptied queue keeps front() valid for the next query that finds an entry.
        if (once->second.empty()) mOnce.erase(once);
        continue;
      }
      auto over = mOverrides.find(countKey);
      if (over != mOverrides.end()) {
        answers.emplace_back(over->second);
        continue;
      }
    }
    bool stop = false;
    Answer a = Dispatch(cmd, stop);
    static const std::string kRemote = CanonicalHeader("SYSTEM:REMOTE");
    // Tells the caller that this line held SYST:REM, which it needs when the remote state belongs
    // to a connection.
    if (!cmd.query && cmd.key == kRemote) response.remoteSet = true;
    if (a.HasReply()) answers.push_back(std::move(a));
    // Checked after Dispatch(), so the command has had its effect before the link closes, and
    // before `stop`, so that an undefined header can close it too.
    if (TakeFault(mDropAfter, countKey, nullptr)) response.drop = true;
    if (stop) break;
  }

  // The line has had its effect (SYST:REM has put the receiver in remote); its link goes.
  if (response.drop) return response;
  // Set before the early return, so a line that answers nothing also carries this delay.
  response.delayMs = delay;
  if (answers.empty() || silent) return response;
  response.hasReply = true;
  // The larger of the two counts, not the sum: 200 ms and 500 ms give 500 ms.
  response.delayMs = std::max(delay, mReplyDelayMs);
  for (size_t i = 0; i < answers.size(); ++i) {
    if (i > 0) response.text += ";";
    response.text += answers[i].data;
  }
  // Only the last answer decides, because the line end that Wire() may add follows that one.
  response.block = answers.back().kind == Answer::Kind::Block;
  return response;
}

// Returns the text at once, leaving the delay to callers of Process(). Empty text may mean an
// empty reply, no reply or a dropped line.
std::string Receiver::Query(const std::string& line) {
  Response r = Process(line);
  return r.hasReply ? r.text : std::string();
}

namespace {

bool ParseInt(const std::string& text, int& value) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  // Base 0 also reads "0x10" as 16 and "010" as 8. The bounds below keep the value within a 32-bit
  // int even where long is wider.
  long v = std::strtol(t.c_str(), &end, 0);
  if (*end != '\0' || v < -1000000000L || v > 1000000000L) return false;
  value = static_cast<int>(v);
  return true;
}

// A share in percent, 0 to 100, with "." as the decimal point whatever the locale.
bool ParsePercent(const std::string& text, double& value) {
  const std::string t = Trim(text);
  const char* end = t.data() + t.size();
  auto [stop, ec] = std::from_chars(t.data(), end, value);
  // The two comparisons also refuse "nan", which from_chars would accept as a number.
  return !t.empty() && ec == std::errc() && stop == end && value >= 0 && value <= 100;
}

// "HEADER" or "HEADER,COUNT": the header and the count (-1 when not given).
bool HeaderAndCount(const std::string& args, std::string& header, int& count) {
  std::vector<std::string> parts = SplitParams(args);
  if (parts.empty() || parts.size() > 2 || parts[0].empty()) return false;
  header = parts[0];
  count = -1;
  // "X,3" gives 3, while "X,0" is refused, since a count of 0 would make the fault last without
  // end.
  if (parts.size() == 2 && (!ParseInt(parts[1], count) || count <= 0)) return false;
  return true;
}

}  // namespace

const char* Receiver::SimCommandHelp() {
  return R"(Commands for tests (lines that begin with SIM:, never split at ";", answered even
while the receiver is silent, never counted in the history):
  SIM:FAULT NONE                 clear every fault, delay and reply override
  SIM:FAULT SILENT               handle every later line but answer none
  SIM:FAULT SILENT <hdr>[,<n>]   no reply to a line that queries <hdr> (the next n times)
  SIM:FAULT DROP                 the next line closes the connection (TCP, Unix socket);
                                 on a pty the line goes dead until SIM:FAULT NONE
  SIM:FAULT DROP <hdr>[,<n>]     a line that holds <hdr> is carried out, then closes the
                                 connection (goes dead on a pty) instead of answering
                                 (the next n times)
  SIM:FAULT DASH <hdr>[,<n>]     answer "---" to queries of <hdr> (the next n times)
  SIM:FAULT REJECT <hdr>[,<n>]   refuse <hdr> (the next n times): queue
                                 -200,"Execution error" and answer nothing
  SIM:FAULT REFUSE <hdr>[,<n>]    refuse the setting <hdr> (not its query): queue
                                 -224,"Illegal parameter value" and change nothing
  SIM:FAULT INTERRUPTED <hdr>[,<n>]   the reply to <hdr> is lost as a late one is: answer
                                 nothing and queue -410,"Query INTERRUPTED" (the next n
                                 times)
  SIM:FAULT UNTERMINATED <hdr>[,<n>]  the same with -420,"Query UNTERMINATED"
  SIM:DELAY <ms>[,<hdr>[,<n>[,<m>]]]  answer only after <ms> milliseconds (0: no delay);
                                 with <hdr>, only that header, once n more have been
                                 answered, for m lines (all until cleared without m)
  SIM:LATE <ms>                  every reply only after <ms> milliseconds; a line that
                                 answers nothing is taken at once (0: no delay)
  SIM:ERROR <code>,"<text>"      queue a receiver error, read by SYST:ERR?
  SIM:REPLY <hdr>,<reply>        answer queries of <hdr> with <reply> (may hold "," ";")
  SIM:REPLY <hdr>                end that override
  SIM:ONCE <hdr>,<reply>         answer the next query of <hdr> with <reply> once (may be
                                 empty, may hold "," ";"), before any SIM:REPLY; given again,
                                 each reply answers one query more, in turn
  SIM:IDN <maker>,<model>,<serial>,<firmware>   change the identity
  SIM:OPTIONS <mask>             change the option bits of READ:INFO:DATA?
  SIM:SAW <MHz>[,<MHz>...]|NONE  change the fitted SAW filters
  SIM:ALARM <alarm>,<percent>    the alarm is active for that share of the monitoring
                                 time in the statistics report: LEVEL, SYNC, MER, EVM,
                                 BVIT, BER or DATA (0: clean again)
  SIM:ALARM NONE                 a clean channel again
  SIM:SRE PLAIN|SIGN|ZEROS|BLANKS  how *SRE? writes its number: 129, +129, 00129 or
                                 " 129 " (a blank before and after it)
  SIM:RESET                      back to a new receiver: identity, options, settings,
                                 errors, remote state, faults, alarm shares, counts,
                                 the *SRE? rendering
  SIM:COUNT? <hdr>               how many lines held <hdr> (with "?" for queries)
  SIM:REMOTE?                    1 after SYST:REM, 0 after SYST:LOC
  SIM:REMOTE LINK|KEEP           LINK: the remote state belongs to the connection (TCP,
                                 Unix socket) that SYST:REM came over, as on a receiver
                                 that takes a new connection for a new controller: its
                                 end, or a line (not SIM:) over another connection, puts
                                 the receiver back to local; KEEP (at the start): remote
                                 outlives connections
  SIM:ERRORS?                    how many errors wait in the queue
  SIM:FAMILY?                    the receiver family
A header may be written in its long or short form ("SENSE:FREQ:CENTER", "SENS:FREQ:CENT").
Answers of SIM: commands: SIM: queries reply; others reply nothing, a bad one queues
-102,"Syntax error" (or -113,"Undefined header").
)";
}

Answer Receiver::HandleSim(const Command& cmd) {
  // Gives a result only for queries; a command that fails leaves its trace in the ordinary error
  // queue, where SYST:ERR? finds it.
  if (cmd.query) {
    if (std::optional<Answer> answer = SimQuery(cmd)) return *answer;
  } else {
    using Step = bool (Receiver::*)(const std::string&);
    static const std::pair<const char*, Step> kSteps[] = {
        {"SIM:FAULT", &Receiver::SimFault},     {"SIM:DELAY", &Receiver::SimDelay},
        {"SIM:LATE", &Receiver::SimLate},       {"SIM:ERROR", &Receiver::SimError},
        {"SIM:REPLY", &Receiver::SimReply},     {"SIM:IDN", &Receiver::SimIdentity},
        {"SIM:ONCE", &Receiver::SimOnce},
        {"SIM:OPTIONS", &Receiver::SimOptions}, {"SIM:SAW", &Receiver::SimSaw},
        {"SIM:ALARM", &Receiver::SimAlarm},     {"SIM:RESET", &Receiver::SimReset},
        {"SIM:SRE", &Receiver::SimSre},         {"SIM:REMOTE", &Receiver::SimRemote},
    };
    for (const auto& [name, step] : kSteps) {
      if (cmd.key != CanonicalHeader(name)) continue;
      // Each step checks its whole argument before it changes anything, so a malformed command
      // leaves the simulator as it was.
      if (!(this->*step)(cmd.args)) PushError(err::kSyntax, "Syntax error");
      return {};
    }
  }
  PushError(err::kUndefinedHeader, "Undefined header");
  return {};
}

// An empty optional means that the name is unknown, which HandleSim() turns into an undefined
// header. The members are read directly because Process() already holds the mutex.
std::optional<Answer> Receiver::SimQuery(const Command& cmd) {
  auto is = [&cmd](const char* name) { return cmd.key == CanonicalHeader(name); };
  if (is("SIM:COUNT")) return std::to_string(Count(cmd.args));
  if (is("SIM:REMOTE")) return mRemote ? "1" : "0";
  if (is("SIM:ERRORS")) return std::to_string(mErrors.size());
  if (is("SIM:FAMILY")) return mProfile.family;
  return std::nullopt;
}

// "NONE", "SILENT", "DROP", or "SILENT|DASH|REJECT|REFUSE|INTERRUPTED|UNTERMINATED|DROP <hdr>[,<n>]".
bool Receiver::SimFault(const std::string& args) {
  const size_t blank = args.find_first_of(" \t");
  const std::string kind = Upper(args.substr(0, blank));
  const std::string rest = blank == std::string::npos ? "" : Trim(args.substr(blank));
  std::string header;
  int count = -1;
  // The bare words come first; SILENT and DROP mean something else when a header follows. A kind
  // that needs a header and has none falls through to the final refusal.
  if (kind == "NONE" && rest.empty()) {
    ClearFaults();
  } else if (kind == "SILENT" && rest.empty()) {
    mSilent = true;
  } else if (kind == "DROP" && rest.empty()) {
    mDropNext = true;
  } else if (kind == "SILENT" && HeaderAndCount(rest, header, count)) {
    SilentFor(header, count);
  } else if (kind == "DASH" && HeaderAndCount(rest, header, count)) {
    DashFor(header, count);
  } else if (kind == "REJECT" && HeaderAndCount(rest, header, count)) {
    RejectFor(header, count);
  } else if (kind == "REFUSE" && HeaderAndCount(rest, header, count)) {
    RefuseSetting(header, count);
  } else if (kind == "INTERRUPTED" && HeaderAndCount(rest, header, count)) {
    // A lost reply is modelled as a refusal with its own code: the query is not carried out and
    // the error waits in the queue.
    RejectFor(header, count, -410, "Query INTERRUPTED");
  } else if (kind == "UNTERMINATED" && HeaderAndCount(rest, header, count)) {
    RejectFor(header, count, -420, "Query UNTERMINATED");
  } else if (kind == "DROP" && HeaderAndCount(rest, header, count)) {
    mDropAfter[FaultKey(header)] = HeaderFault{count, 0, {}};
  } else {
    return false;
  }
  return true;
}

// "<ms>" for every reply, "<ms>,<hdr>" for one header's, "<ms>,<hdr>,<n>" for that
// header's after the next n.
bool Receiver::SimDelay(const std::string& args) {
  const std::vector<std::string> parts = SplitParams(args);
  int ms = 0, after = 0, times = -1;
  if (parts.empty() || parts.size() > 4 || !ParseInt(parts[0], ms) || ms < 0) return false;
  // Each part is checked only when given; the defaults stand for no waiting and no end.
  if (parts.size() >= 3 && (!ParseInt(parts[2], after) || after < 0)) return false;
  if (parts.size() == 4 && (!ParseInt(parts[3], times) || times <= 0)) return false;
  if (parts.size() >= 2) {
    // "200,SENS:FREQ:CENT,2,1" lets two uses pass, delays the third by 200 ms and is then gone. A
    // time of 0 removes the header's entry.
    setDelay(parts[1], ms, after, times);
  } else {
    mDelayMs = ms;
  }
  return true;
}

// "<ms>" for every reply.
bool Receiver::SimLate(const std::string& args) {
  int ms = 0;
  if (!ParseInt(args, ms) || ms < 0) return false;
  mReplyDelayMs = ms;
  return true;
}

// "<code>,"<text>"".
bool Receiver::SimError(const std::string& args) {
  // Split at the first comma only, so the text may hold further commas.
  const size_t comma = args.find(',');
  int code = 0;
  if (comma == std::string::npos || !ParseInt(args.substr(0, comma), code)) return false;
  PushError(code, Unquote(Trim(args.substr(comma + 1))));
  return true;
}

// "<hdr>,<reply>" overrides the header's reply; "<hdr>" alone ends the override.
bool Receiver::SimReply(const std::string& args) {
  const size_t comma = args.find(',');
  const std::string header = Trim(args.substr(0, comma));
  if (header.empty()) return false;
  if (comma == std::string::npos) {
    ClearOverride(header);
  } else {
    // The reply is taken as written after the comma, with its commas and blanks; "X," sets an
    // empty reply, which differs from ending the override.
    OverrideReply(header, args.substr(comma + 1));
  }
  return true;
}

// "<hdr>,<reply>": the reply once; the header alone is malformed.
bool Receiver::SimOnce(const std::string& args) {
  const size_t comma = args.find(',');
  const std::string header = Trim(args.substr(0, comma));
  // The comma is required even for an empty reply, because the header alone has no meaning here.
  if (header.empty() || comma == std::string::npos) return false;
  ReplyOnce(header, args.substr(comma + 1));
  return true;
}

// "<maker>,<model>,<serial>,<firmware>"; a part left out becomes empty.
bool Receiver::SimIdentity(const std::string& args) {
  std::vector<std::string> parts = SplitParams(args);
  // Fills missing parts with empty text and cuts off any beyond the fourth, so the four indexes
  // below are valid.
  parts.resize(4);
  mProfile.manufacturer = parts[0];
  mProfile.model = parts[1];
  mProfile.serial = parts[2];
  mProfile.firmware = parts[3];
  return true;
}

// The option bits, decimal, octal or hexadecimal, within 32 bits.
bool Receiver::SimOptions(const std::string& args) {
  char* end = nullptr;
  const std::string t = Trim(args);
  const unsigned long mask = std::strtoul(t.c_str(), &end, 0);
  // Where long has 64 bits, strtoul can return more than the mask holds; the check refuses that
  // instead of cutting bits off.
  if (t.empty() || *end != '\0' || mask > 0xFFFFFFFFUL) return false;
  mProfile.optionMask = static_cast<uint32_t>(mask);
  return true;
}

// "NONE" or the fitted filters' bandwidths in MHz, each 2, 6, 7 or 8.
bool Receiver::SimSaw(const std::string& args) {
  std::vector<int> fitted;
  if (Upper(Trim(args)) != "NONE") {
    for (const std::string& part : SplitParams(args)) {
      int mhz = 0;
      if (!ParseInt(part, mhz) || (mhz != 2 && mhz != 6 && mhz != 7 && mhz != 8)) return false;
      fitted.push_back(mhz);
    }
    if (fitted.empty()) return false;
  }
  // Assigned only once the whole list has been accepted, so one bad bandwidth keeps the old
  // filters. "NONE" arrives here with an empty list.
  mProfile.sawFilters = fitted;
  return true;
}

// "NONE", or "<alarm>,<percent>" with one of AlarmWords().
bool Receiver::SimAlarm(const std::string& args) {
  if (Upper(Trim(args)) == "NONE") {
    mAlarmShares.clear();
    return true;
  }
  const std::vector<std::string> parts = SplitParams(args);
  double percent = 0;
  const auto& words = AlarmWords();
  if (parts.size() != 2 || std::find(words.begin(), words.end(), Upper(parts[0])) == words.end() ||
      !ParsePercent(parts[1], percent))
    return false;
  // A percentage of 0 passes the check and removes the alarm's entry.
  setAlarmShare(parts[0], percent);
  return true;
}

// "PLAIN", "SIGN", "ZEROS" or "BLANKS".
bool Receiver::SimRemote(const std::string& args) {
  const std::string word = Upper(Trim(args));
  if (word != "LINK" && word != "KEEP") return false;
  // Changes only whom the remote state belongs to; whether the receiver is in remote right now
  // stays as it is.
  mRemoteOfLink = word == "LINK";
  return true;
}

bool Receiver::SimSre(const std::string& args) {
  static const std::pair<const char*, NumberRendering> kRenderings[] = {
      {"PLAIN", NumberRendering::Plain},
      {"SIGN", NumberRendering::Sign},
      {"ZEROS", NumberRendering::Zeros},
      {"BLANKS", NumberRendering::Blanks},
  };
  const std::string word = Upper(Trim(args));
  for (const auto& [name, rendering] : kRenderings) {
    if (word != name) continue;
    mSreRendering = rendering;
    return true;
  }
  // An unlisted word keeps the present rendering and is reported as a syntax error by HandleSim().
  return false;
}

// Whatever follows the header is not looked at.
bool Receiver::SimReset(const std::string&) {
  // Runs inside Process() with the mutex held and also ends any pending drop or delay.
  ResetAll();
  return true;
}

double Receiver::Seconds() const {
  // A clock that was set replaces real time. Otherwise the steady clock counts from an arbitrary
  // start, so only differences between two calls mean anything.
  if (mClock) return mClock();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes no lock, so set the clock before other threads use the receiver. An empty function brings
// back the steady clock.
void Receiver::setClock(std::function<double()> seconds) { mClock = std::move(seconds); }

}  // namespace vel::sim
