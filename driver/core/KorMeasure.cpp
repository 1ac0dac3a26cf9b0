// Measurement members whose command and wording every family shares, and the read of
// the alarm statistics report.
#include "driver/core/KorDriver.h"
#include "driver/core/KorNumbers.h"
#include "driver/core/KorReply.h"
#include "driver/core/KorWholeNumber.h"
#include "platform/runtime/Runtime.h"

namespace vel::driver {
namespace {

// The receiver answers whether its reference is unlocked. The reply is taken unsplit.
const driver::PropertySpec kReferenceLocked{
    .name = "ReferenceLocked",
    .query = "SENS:REF:UNL?",
    .expect = "0,1",
    .presetPrefix = false,
    .parse = false,
};

// The reply as a number, one pair of enclosing quotes removed; -1 when it is no number.
double ReferenceState(std::string_view reply) {
  if (reply.size() >= 2 && reply.front() == '"' && reply.back() == '"') reply = reply.substr(1, reply.size() - 2);
  return rt::TryParseNumber(reply).value_or(-1);
}

}  // namespace

bool KorDriver::ReferenceLocked() {
  bool locked = false;
  Armed(kReferenceLocked, driver::Direction::Get, [&] {
    const std::string query(kReferenceLocked.query);
    std::string reply;
    // Only a reply that is the number 0 or 1 (in one pair of quotes or none) says
    // anything: an empty or garbled reply ("10" holds both words) is asked for again, and
    // one left after the repeats must not pass for a locked reference.
    const auto state = [&](const std::string& came) {
      const double unlocked = ReferenceState(came);
      // The same wording as the equaliser read's refusal: callers and logs match on it.
      if (unlocked != 0 && unlocked != 1)
        RaiseDirect(std::string(kReferenceLocked.name), kordrv::Raised(kordrv::kInvalidPropertyValue),
                    "Device reported an unrecognised equalizer setting (" + came + ")");
    };
    const Verdict verdict = SendCommand(query, &reply, std::string(*kReferenceLocked.expect), ",", state);
    if (mobjPacelet.StopRequested()) return;
    if (verdict.end != Asked::Read) ReadCame(query, reply, verdict, [&] { state(reply); });
    locked = ReferenceState(reply) == 0;
  });
  return locked;
}

int16_t KorDriver::GetPolledCount(const driver::PropertySpec& p) {
  int16_t intCount = 0;
  GetNumber(p, driver::WholeNumber16(intCount));
  // A stop leaves the prefix at "---" with nothing asked of the receiver.
  if (ValueCame() || mobjPacelet.StopRequested()) return intCount;
  const std::string name(p.name);
  KeepReadPast(name, "Get " + name + " gave no count: " + std::string(p.query) + " was answered \"" +
                         mstrResponseString + "\"");
  return intCount;
}

void KorDriver::ReadAlarmStatistics(const driver::PropertySpec& p,
                                    const std::function<void(const std::string&)>& decode,
                                    const std::function<void()>& prepare) {
  mstrPrefix = "---";
  Armed(p, driver::Direction::Get, [&] {
    if (prepare) prepare();
    const std::string query(p.query);
    std::string reply;
    const Verdict verdict =
        QueryString(query, reply, [&](const std::string& came) { decode(driver::ReportText(came)); });
    ParseResponse(reply);
    const std::string value = driver::ReportText(reply);
    // After a failed transfer during a stop request the reply is "", which no decoder
    // takes: the read then fails rather than hand out an empty report, and no reply came.
    if (mobjPacelet.StopRequested()) {
      decode(value);
      return;
    }
    // The report the last try decoded is the one read.
    if (verdict.end != Asked::Read) ReadCame(query, reply, verdict, [&] { decode(value); });
  });
}

}  // namespace vel::driver
