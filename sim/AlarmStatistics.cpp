/*
 * Works out alarm times on demand from one stored value, the clock time of the last clear, so no
 * counters run between reports. ReadAlarms turns the time since then into whole seconds and gives
 * each alarm its share of them; the share found at the reading applies to the whole period. The
 * report formats that one snapshot, so its fields agree with each other.
 */
#include "sim/AlarmStatistics.h"

#include <cmath>
#include <cstdlib>

#include "sim/Receiver.h"

namespace vel::sim {
namespace {

// The time of the last clear in whole milliseconds of the receiver's clock (no decimal
// point, so that no locale can change how it reads back); empty until the first clear.
const char* const kCleared = "SIM:STATE:ALARM:CLEARED";

long long NowMs(const Receiver& rx) { return std::llround(rx.Seconds() * 1000); }

}  // namespace

// An alarm without an entry gives 0, which is the normal case: ReadAlarms lists only alarms with a
// share above zero.
long AlarmTimes::Active(const std::string& alarm) const {
  for (const auto& [word, seconds] : active) {
    if (word == alarm) return seconds;
  }
  return 0;
}

std::string AlarmTimes::Time(const std::string& alarm) const { return Duration(Active(alarm)); }

std::string AlarmTimes::Share(const std::string& alarm) const {
  // Counts in tenths of a percent: 900 of 3600 seconds gives 250, printed as "25.0". Without a
  // full second of monitoring the share is 0.0, which avoids a division by zero.
  const long tenths = monitoring > 0 ? std::lround(1000.0 * Active(alarm) / monitoring) : 0;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string Duration(long seconds) {
  return std::to_string(seconds / 3600) + ":" + std::to_string(seconds / 60 % 60) + ":" + std::to_string(seconds % 60);
}

void InstallAlarmRegister(Receiver& r, const std::string& clearCommand) {
  r.Declare(kCleared, "");
  r.On(clearCommand, [](Receiver& rx, const Command&) -> Answer {
    rx.setSetting(kCleared, std::to_string(NowMs(rx)));
    return {};
  });
}

AlarmTimes ReadAlarms(Receiver& rx) {
  // The first reading starts the period itself, so it reports about zero seconds.
  if (rx.Setting(kCleared).value_or("").empty()) rx.setSetting(kCleared, std::to_string(NowMs(rx)));
  const long long since = NowMs(rx) - std::atoll(rx.Setting(kCleared).value_or("0").c_str());
  AlarmTimes times;
  times.monitoring = since > 0 ? static_cast<long>(since / 1000) : 0;
  for (const std::string& alarm : Receiver::AlarmWords()) {
    const double share = rx.AlarmShare(alarm);
    // Part seconds are dropped: 25 percent of 10 seconds is 2. The small addition keeps a product
    // that rounding left just under a whole number from losing a second.
    if (share > 0) times.active.emplace_back(alarm, static_cast<long>(std::floor(times.monitoring * share / 100 + 1e-9)));
  }
  return times;
}

void InstallAlarmReport(Receiver& r, const std::string& query) {
  r.On(query, [](Receiver& rx, const Command&) -> Answer {
    const AlarmTimes times = ReadAlarms(rx);
    std::string report = Duration(times.monitoring);
    for (const char* alarm : {"LEVEL", "SYNC", "MER", "EVM", "BER", "DATA"})
      report += "," + times.Time(alarm) + "," + times.Share(alarm);
    if (times.monitoring < 1) return report + ",---,---";
    return report + "," + std::to_string(times.monitoring * 3) + "," + std::to_string(times.Active("DATA"));
  });
}

}  // namespace vel::sim
