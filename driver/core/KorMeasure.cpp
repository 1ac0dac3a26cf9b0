// Measurement members whose command and wording every family shares, and the read of
// the alarm statistics report.
#include "driver/core/KorDriver.h"
#include "driver/core/KorNumbers.h"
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
    std::string reply;
    SendCommand(std::string(kReferenceLocked.query), &reply, std::string(*kReferenceLocked.expect));
    if (mobjPacelet.StopRequested()) return;
    // Only a reply that is the number 0 or 1 (in one pair of quotes or none) says
    // anything: an empty or garbled reply left after the repeats must not pass for a
    // locked reference.
    const double unlocked = ReferenceState(reply);
    if (unlocked == 0) {
      locked = true;
    } else if (unlocked != 1) {
      // The same wording as the equaliser read's refusal: callers and logs match on it.
      RaiseDirect(std::string(kReferenceLocked.name), kordrv::Raised(kordrv::kInvalidPropertyValue),
                  "Device reported an unrecognised equalizer setting (" + reply + ")");
    }
  });
  return locked;
}

void KorDriver::ReadAlarmStatistics(const driver::PropertySpec& p,
                                    const std::function<void(const std::string&)>& decode) {
  mstrPrefix = "---";
  Armed(p, driver::Direction::Get, [&] {
    // After a failed transfer during a stop request this is "", which no decoder takes:
    // the read then fails rather than hand out an empty report.
    const std::string reply = QueryString(std::string(p.query));
    decode(ParseResponse(reply));
  });
}

}  // namespace vel::driver
