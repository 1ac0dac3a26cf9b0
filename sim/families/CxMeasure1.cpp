// The measurements of a Cx (8VSB / ATSC) receiver on a clean, locked channel: level and
// signal quality, bit error ratios with their integration progress, lock and reference
// states, transport-stream bit rate, the noise generator, CCDF and crest factor, and the
// alarm statistics report. Replies carry what the receiver puts around its numbers: a
// unit or the integration progress in brackets, a "<" below the resolution, "---" while
// a value is not ready (the crest factors during their acquisition). Tests bend a reply
// with the receiver's faults (DashFor, OverrideReply).
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "sim/Receiver.h"
#include "sim/Scpi.h"
#include "sim/Settings.h"
#include "sim/families/Families.h"

namespace vel::sim {
namespace {

std::string Number(double value, const char* format = "%.10g") {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

double SettingNumber(const Receiver& rx, const std::string& header, double fallback) {
  const auto text = rx.Setting(header);
  if (!text || text->empty()) return fallback;
  return std::strtod(text->c_str(), nullptr);
}

// Firmware before 4.8 reports the pilot and symbol-rate offsets in kHz and ppm.
bool OldOffsetUnits(const Receiver& rx) { return std::strtod(rx.Profile().firmware.c_str(), nullptr) < 4.8; }

// The level at the input in dBuV, reported in the unit of "UNIT:LEVEL:POWER" (50 ohm).
constexpr double kLevelDbuv = 62.4;

std::string LevelReply(const Receiver& rx) {
  const std::string unit = rx.Setting("UNIT:LEVEL:POWER").value_or("DBUV");
  const double dbm = kLevelDbuv - 107.0;
  if (unit == "DBMV") return Number(kLevelDbuv - 60.0, "%.1f") + " (dBmV)";
  if (unit == "DBM") return Number(dbm, "%.1f") + " (dBm)";
  if (unit == "DBPW") return Number(dbm + 90.0, "%.1f") + " (dBpW)";
  if (unit == "DBUW") return Number(dbm + 30.0, "%.1f") + " (dBuW)";
  if (unit == "MV") return Number(std::pow(10.0, kLevelDbuv / 20.0) / 1000.0, "%.3f") + " (mV)";
  return Number(kLevelDbuv, "%.1f") + " (dBuV)";
}

// Modes in which the receiver runs its crest-factor acquisition.
bool CrestMode(const std::string& mode) { return mode == "ADIS" || mode == "CENV" || mode == "CCDF"; }

// State beyond the settings store, kept by declared keys so that a reset clears it.
const char* const kBerProgress = "SIM:STATE:BER:PROGRESS";
const char* const kAcqProgress = "SIM:STATE:CREST:PROGRESS";
const char* const kAcqMode = "SIM:STATE:CREST:MODE";
const char* const kAlarmCleared = "SIM:STATE:ALARM:CLEARED";

// A fixed value that is read the same way in every measurement mode.
void Value(Receiver& r, const std::string& query, std::string reply) {
  r.On(query, [reply = std::move(reply)](Receiver&, const Command&) -> Answer { return reply; });
}

// The acquisition's progress in percent: it restarts whenever the receiver enters a
// crest mode anew and rises by a quarter with each look at it.
int AcquisitionProgress(Receiver& rx, bool advance) {
  const std::string mode = rx.Setting("SENS:ATSC:MEAS").value_or("NORM");
  if (!CrestMode(mode)) return -1;
  int progress = static_cast<int>(SettingNumber(rx, kAcqProgress, 0));
  if (rx.Setting(kAcqMode).value_or("") != mode) {
    rx.setSetting(kAcqMode, mode);
    progress = 0;
  }
  if (advance && progress < 100) progress += 25;
  rx.setSetting(kAcqProgress, std::to_string(progress));
  return progress;
}

// A crest-factor reading: "---" outside the crest modes and until the acquisition is done.
void CrestValue(Receiver& r, const std::string& query, double value) {
  r.On(query, [value](Receiver& rx, const Command&) -> Answer {
    if (AcquisitionProgress(rx, false) < 100) return "---";
    return Number(value, "%.2f");
  });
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

std::string Duration(long seconds) {
  return std::to_string(seconds / 3600) + ":" + std::to_string(seconds / 60 % 60) + ":" + std::to_string(seconds % 60);
}

}  // namespace

void InstallCxQualityCommands(Receiver& r) {
  r.Declare(kBerProgress, "0");
  r.Declare(kAcqProgress, "0");
  r.Declare(kAcqMode, "");

  // Level and signal quality.
  r.On("READ:ATSC:FREQ:OFFSET?", [](Receiver& rx, const Command&) -> Answer {
    return OldOffsetUnits(rx) ? "-1.2505" : "-1250.5";
  });
  r.On("READ:RF:LEVEL?", [](Receiver& rx, const Command&) -> Answer { return LevelReply(rx); });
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
  Value(r, "SENS:REF:UNL?", "0");

  // Transport stream and noise generator.
  Value(r, "READ:ATSC:TS:BITRATE?", "19.392658");
  WordSetting(r, "SENS:ATSC:NOISE:MODE", "OFF", {{"OFF", "OFF"}, {"0", "OFF"}, {"ON", "ON"}, {"1", "ON"}});
  NumberSetting(r, "SENS:ATSC:NOISE", "30", 5, 56);
  NumberSetting(r, "SENS:ATSC:CD:INT:COUN", "10000", 1, 99999);

  // CCDF and crest factor.
  r.On("READ:ATSC:CRES:ACQ?", [](Receiver& rx, const Command&) -> Answer {
    const int progress = AcquisitionProgress(rx, true);
    return progress < 0 ? Answer("---") : Answer(std::to_string(progress));
  });
  CrestValue(r, "READ:ATSC:CREST:MARGIN?", 2.15);
  CrestValue(r, "READ:ATSC:CREST:MAX?", 9.84);
  CrestValue(r, "READ:ATSC:CREST:CURRENT?", 7.62);
  r.On("READ:ATSC:CCDF:PAPR?", [](Receiver& rx, const Command&) -> Answer {
    const std::string mode = rx.Setting("SENS:ATSC:MEAS").value_or("NORM");
    return mode == "CCDF" || mode == "CENV" ? "6.25" : "---";
  });
  r.On("READ:ATSC:CCDF:PAPR:DELT?", [](Receiver& rx, const Command&) -> Answer {
    const std::string mode = rx.Setting("SENS:ATSC:MEAS").value_or("NORM");
    return mode == "CCDF" || mode == "CENV" ? "0.31" : "---";
  });

  // Alarm statistics since the register was last cleared (or since the first report), on
  // the receiver's own clock: the monitoring time, then for each alarm its duration and
  // its share in percent, then the corrections before Reed-Solomon and the data errors
  // after it, which read "---" until the receiver has counted for a second. The channel is
  // clean: no alarm is ever active.
  r.Declare(kAlarmCleared, "");
  r.On("CONF:ALAR:RES", [](Receiver& rx, const Command&) -> Answer {
    rx.setSetting(kAlarmCleared, Number(rx.Seconds(), "%.3f"));
    return {};
  });
  r.On("READ:ATSC:ALAR:STAT?", [](Receiver& rx, const Command&) -> Answer {
    if (rx.Setting(kAlarmCleared).value_or("").empty()) rx.setSetting(kAlarmCleared, Number(rx.Seconds(), "%.3f"));
    const double since = rx.Seconds() - SettingNumber(rx, kAlarmCleared, 0);
    const long seconds = since > 0 ? static_cast<long>(since + 1e-6) : 0;
    std::string report = Duration(seconds);
    for (int alarm = 0; alarm < 6; ++alarm) report += ",0:0:0,0.0";
    report += seconds < 1 ? ",---,---" : "," + std::to_string(seconds * 3) + ",0";
    return report;
  });
}

}  // namespace vel::sim
