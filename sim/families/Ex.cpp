// The command set of an Ex (QAM, J.83/B) receiver: the Dx receiver's, with the orders of
// QAM of J.83/B and a channel whose transport stream shows a few errored segments.
#include "sim/Receiver.h"
#include "sim/Scpi.h"
#include "sim/Settings.h"
#include "sim/families/Families.h"

namespace vel::sim {
namespace {

// A reading the receiver delivers in korNORM only ("---" in the other modes).
void NormalReading(Receiver& r, const std::string& query, std::string reply) {
  r.On(query, [reply = std::move(reply)](Receiver& rx, const Command&) -> Answer {
    return rx.Setting("SENS:QAM:MEASURE:MODE").value_or("NORM") == "NORM" ? reply : "---";
  });
}

}  // namespace

void InstallExCommands(Receiver& r) {
  InstallDxCommands(r);
  WordSetting(r, "SENSE:QAM:ORDER", "64", Same({"64", "256"}));
  // The segment error ratio integrates on the BER counters.
  r.On("READ:QAM:PACK:ERROR:RATIO?", [](Receiver& rx, const Command&) -> Answer {
    return rx.Setting("SENS:QAM:MEASURE:MODE").value_or("NORM") == "NORM" ? QamBerReply(rx, "1.5E-6") : "---";
  });
  NormalReading(r, "READ:QAM:PACK:ERROR?", "3");
}

}  // namespace vel::sim
