// The Cx receiver's own input setting: the ATSC adjacent-channel filter. The route,
// attenuators, reference, level unit and clock are every family's (sim/CommonCommands.cpp).
#include "sim/Receiver.h"
#include "sim/Settings.h"
#include "sim/families/Families.h"

namespace vel::sim {

void InstallCxInputCommands(Receiver& r) {
  WordSetting(r, "INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER", "OFF", {{"OFF", "OFF"}, {"0", "OFF"}, {"ON", "ON"}, {"1", "ON"}});
}

}  // namespace vel::sim
