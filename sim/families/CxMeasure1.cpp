// The measurements of a Cx (8VSB / ATSC) receiver on a clean, locked channel: level and
// signal quality, bit error ratios with their integration progress, lock and reference
// states, transport-stream bit rate, the noise generator, CCDF and crest factor, and the
// alarm statistics report. Replies carry what the receiver puts around its numbers: a
// unit or the integration progress in brackets, a "<" below the resolution, "---" while
// a value is not ready (the crest factors during their acquisition). Tests bend a reply
// with the receiver's faults (DashFor, OverrideReply).
#include <cstdlib>
#include <string>

#include "sim/AlarmStatistics.h"
#include "sim/Readings.h"
#include "sim/Receiver.h"
#include "sim/Scpi.h"
#include "sim/Settings.h"
#include "sim/families/Families.h"

namespace vel::sim {
namespace {

double SettingNumber(const Receiver& rx, const std::string& header, double fallback) {
  const auto text = rx.Setting(header);
  if (!text || text->empty()) return fallback;
  return std::strtod(text->c_str(), nullptr);
}

// Firmware before 4.8 reports the pilot and symbol-rate offsets in kHz and ppm.
bool OldOffsetUnits(const Receiver& rx) { return std::strtod(rx.Profile().firmware.c_str(), nullptr) < 4.8; }

// State beyond the settings store, kept by declared keys so that a reset clears it.
const char* const kBerProgress = "SIM:STATE:BER:PROGRESS";

// A fixed value that is read the same way in every measurement mode.
void Value(Receiver& r, const std::string& query, std::string reply) {
  r.On(query, [reply = std::move(reply)](Receiver&, const Command&) -> Answer { return reply; });
}

// The BER reply: the ratio, then "(counted/integration)" in samples. The count restarts
// with "SENS:ATSC:BER:RES" and each reading moves it on by half the integration.
std::string BerReply(Receiver& rx, const std::string& ratio) {
  const int integration = static_cast<int>(SettingNumber(rx, "SENSE:ATSC:BER:INTEGRATION", 100));
  int counted = static_cast<int>(SettingNumber(rx, kBerProgress, 0));
  const int step = integration > 1 ? integration / 2 : 1;
  counted = counted + step > integration ? integration : counted + step;
  rx.setSetting(kBerProgress, std::to_string(counted));
  return ratio + " (" + std::to_string(counted) + "/" + std::to_string(integration) + ")";
}

}  // namespace

void InstallCxQualityCommands(Receiver& r) {
  r.Declare(kBerProgress, "0");

  // Level and signal quality.
  r.On("READ:ATSC:FREQ:OFFSET?", [](Receiver& rx, const Command&) -> Answer {
    return OldOffsetUnits(rx) ? "-1.2505" : "-1250.5";
  });
  LevelReading(r, "READ:RF:LEVEL?");
  Value(r, "READ:ATSC:MER:RMS?", "32.6");
  Value(r, "READ:ATSC:MERP:RMS?", "2.34");
  Value(r, "READ:ATSC:MERP:PEAK?", "7.9");
  Value(r, "READ:ATSC:EVM:PEAK?", "8.12");
  Value(r, "READ:ATSC:EVM:RMS?", "2.31");
  r.On("READ:ATSC:SYMBOL:OFFSET?", [](Receiver& rx, const Command&) -> Answer {
    return OldOffsetUnits(rx) ? "0.3" : "3.2";
  });
  Value(r, "READ:ATSC:JITTER?", "0.42");
  Value(r, "READ:ATSC:SIGNAL:NOISE?", "31.8");

  // Bit error ratios; after Reed-Solomon decoding no error is left to count.
  r.On("SENS:ATSC:BER:RES", [](Receiver& rx, const Command&) -> Answer {
    rx.setSetting(kBerProgress, "0");
    return {};
  });
  r.On("READ:ATSC:BER:BRS?", [](Receiver& rx, const Command&) -> Answer { return BerReply(rx, "2.1E-7"); });
  r.On("READ:ATSC:BER:ARS?", [](Receiver& rx, const Command&) -> Answer { return BerReply(rx, "<1.0E-9"); });
  // The segment error ratio integrates on the same counters, in korNORM only.
  r.On("READ:ATSC:SEGMENT:ERROR:RATIO?", [](Receiver& rx, const Command&) -> Answer {
    if (rx.Setting("SENS:ATSC:MEAS").value_or("NORM") != "NORM") return "---";
    return BerReply(rx, "1.5E-06");
  });

  // Locks: 1 locked. The signal is fine and the reference locked.
  Value(r, "READ:ATSC:DEM:LOCK?", "1");
  Value(r, "READ:ATSC:FEC:LOCK?", "1");
  Value(r, "READ:SIGN:RF?", "OK");

  // Transport stream and noise generator.
  Value(r, "READ:ATSC:TS:BITRATE?", "19.392658");
  WordSetting(r, "SENS:ATSC:NOISE:MODE", "OFF", {{"OFF", "OFF"}, {"0", "OFF"}, {"ON", "ON"}, {"1", "ON"}});
  NumberSetting(r, "SENS:ATSC:NOISE", "30", 5, 56);
  NumberSetting(r, "SENS:ATSC:CD:INT:COUN", "10000", 1, 99999);

  // CCDF and crest factor.
  InstallCrestAcquisition(r, {"SENS:ATSC:MEAS", {"SENS:ATSC:MEAS", "SENS:ATSC:FREQUENCY:PILOT", "SENS:FREQ:CENT"}},
                          {"READ:ATSC:CRES:ACQ?",
                           {{"READ:ATSC:CREST:MARGIN?", "2.15"},
                            {"READ:ATSC:CREST:MAX?", "9.84"},
                            {"READ:ATSC:CREST:CURRENT?", "7.62"}}});
  r.On("READ:ATSC:CCDF:PAPR?", [](Receiver& rx, const Command&) -> Answer {
    const std::string mode = rx.Setting("SENS:ATSC:MEAS").value_or("NORM");
    return mode == "CCDF" || mode == "CENV" ? "6.25" : "---";
  });
  r.On("READ:ATSC:CCDF:PAPR:DELT?", [](Receiver& rx, const Command&) -> Answer {
    const std::string mode = rx.Setting("SENS:ATSC:MEAS").value_or("NORM");
    return mode == "CCDF" || mode == "CENV" ? "0.31" : "---";
  });

  // Alarm statistics since the register was last cleared, on the receiver's own clock.
  InstallAlarmRegister(r, "CONF:ALAR:RES");
  InstallAlarmReport(r, "READ:ATSC:ALAR:STAT?");
}

}  // namespace vel::sim
