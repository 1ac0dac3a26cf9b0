// The settings every family's receiver shares: the input route and impedance, the
// attenuators, the reference source and its lock, the level unit and the clock. Each reads back what
// was written; a command outside a setting's words or range is refused with a receiver
// error.
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/Receiver.h"
#include "sim/Scpi.h"
#include "sim/Settings.h"

namespace vel::sim {
namespace {

// Whole numbers within their bounds, as many as `bounds` names; nothing else.
bool WholeNumbers(const std::vector<std::string>& params, const std::vector<std::pair<int, int>>& bounds,
                  std::vector<int>& values) {
  if (params.size() != bounds.size()) return false;
  values.clear();
  for (size_t i = 0; i < params.size(); ++i) {
    const std::string text = Trim(params[i]);
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < bounds[i].first || v > bounds[i].second) return false;
    values.push_back(static_cast<int>(v));
  }
  return true;
}

// The clock: three numbers joined by ",", reported as they were set.
void ClockSetting(Receiver& r, const std::string& header, const std::string& initial,
                  std::vector<std::pair<int, int>> bounds) {
  r.Declare(header, initial);
  r.On(header, [bounds = std::move(bounds)](Receiver& rx, const Command& cmd) -> Answer {
    std::vector<int> values;
    if (cmd.args.empty() || !WholeNumbers(cmd.Params(), bounds, values))
      return Answer::RefusedValue(cmd, err::kDataOutOfRange, "Data out of range");
    rx.setSetting(cmd.header, Trim(cmd.args));
    return {};
  });
}

}  // namespace

void InstallCommonCommands(Receiver& r) {
  WordSetting(r, "ROUTE:ISELECT", "RF", Same({"RF", "DEM", "IF"}));
  WordSetting(r, "INPUT:ATTENUATION:IMP", "O50", Same({"O50", "O75"}));

  WordSetting(r, "INPUT:ATTENUATION:AUTO", "ON", {{"OFF", "OFF"}, {"0", "OFF"}, {"ON", "ON"}, {"1", "ON"}});
  WordSetting(r, "INPUT:ATTENUATION", "10", Same({"0", "5", "10", "15", "20", "25", "30", "35", "40", "45", "50", "55"}));
  // The attenuation mode of a receiver without and with the 50/75 ohm input.
  WordSetting(r, "INPUT:ATTENUATION:MODE", "IGN", Same({"LNO", "IGN", "LDIS", "LSD"}));
  WordSetting(r, "INPUT:ATTENUATION:REC", "NORM", Same({"LNO", "NORM", "LDIS"}));
  WordSetting(r, "INPUT:ATTENUATION:DEM", "AUTO", Same({"AUTO", "MNLW", "MNLE", "MNHI"}));
  // The state the demodulator's attenuation is in: automatic attenuation settles on the
  // low-attenuation stage for the simulated signal.
  r.On("INPUT:ATTENUATION:DEM:VAL?", [](Receiver& rx, const Command&) -> Answer {
    const std::string setting = rx.Setting("INPUT:ATTENUATION:DEM").value_or("AUTO");
    if (setting == "MNLE") return "0";
    if (setting == "MNLW") return "1";
    if (setting == "MNHI") return "2";
    return "11";
  });

  WordSetting(r, "SENS:REF", "INT", Same({"INT", "EXT"}));
  // The reference is locked (0), whichever source is selected.
  r.On("SENS:REF:UNL?", [](Receiver&, const Command&) -> Answer { return "0"; });
  WordSetting(r, "UNIT:LEVEL:POWER", "DBUV", Same({"DBMV", "DBPW", "DBUW", "DBM", "DBUV", "MV"}));
  ClockSetting(r, "SYST:TIME", "12,0,0", {{0, 23}, {0, 59}, {0, 59}});
  // The year as set, two digits.
  ClockSetting(r, "SYST:DATE", "05,1,1", {{0, 99}, {1, 12}, {1, 31}});
}

}  // namespace vel::sim
