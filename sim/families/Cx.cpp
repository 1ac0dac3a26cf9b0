// The command set of a Cx (8VSB / ATSC) receiver beyond the common one and the settings
// store.
#include "sim/Receiver.h"
#include "sim/Scpi.h"
#include "sim/families/Families.h"

namespace vel::sim {

void InstallCxCommands(Receiver& r) {
  InstallCxSettingsCommands(r);
  InstallCxInputCommands(r);
  InstallCxQualityCommands(r);
  InstallCxMeasure2Commands(r);
  // The equaliser takes "FREEZE" and reports it back in its short form "FRE".
  r.Declare("SENS:ATSC:EQU", "ON", {"ON", "OFF", "FREEZE", "FRE"});
  r.On("SENS:ATSC:EQU?", [](Receiver& rx, const Command& cmd) -> Answer {
    std::string value = rx.Setting(cmd.header).value_or("ON");
    return value == "FREEZE" ? "FRE" : value;
  });
}

}  // namespace vel::sim
