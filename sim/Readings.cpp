/*
 * Answers a receiver's level query and its polled measurements by registering handlers on a
 * Receiver. Progress lives as text in the receiver's settings, so the handlers carry only copied
 * configuration and no state of their own. Each poll of a progress query moves its counter one
 * step on, whatever time has passed, and hooks on the restarting commands put the counter back to
 * 0. The crest values only look at the counter, so a client has to poll the progress query before
 * they appear.
 */
#include "sim/Readings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "sim/Receiver.h"
#include "sim/Scpi.h"
#include "sim/Settings.h"

namespace vel::sim {
namespace {

// A key that is missing or holds no number counts as 0.
int Stored(const Receiver& rx, const std::string& key) {
  return std::atoi(rx.Setting(key).value_or("0").c_str());
}

std::string Mode(const Receiver& rx, const Running& running) {
  return rx.Setting(running.modeHeader).value_or("NORM");
}

// A state key beside the settings, declared so that a reset clears it, and set back to 0
// by every command that starts the measurement afresh.
void RestartingKey(Receiver& r, const std::string& key, const std::vector<std::string>& restartOn) {
  // Declaring the key lets ResetSettings() restore "0"; the hooks run only after accepted
  // commands, so a refused retune keeps the progress.
  r.Declare(key, "0");
  for (const std::string& header : restartOn) {
    r.After(header, [key](Receiver& rx, const Command&) { rx.setSetting(key, "0"); });
  }
}

}  // namespace

std::string Fixed(double value, int decimals) {
  char text[64];
  // to_chars writes no terminating null, so the string is built up to `end`.
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(text, end) : std::string("0");
}

std::string LevelReply(const Receiver& rx) {
  const std::string unit = rx.Setting("UNIT:LEVEL:POWER").value_or("DBUV");
  // At 50 ohm dBuV and dBm differ by 107: 62.4 - 107 = -44.6.
  const double dbm = kInputLevelDbuv - 107.0;
  if (unit == "DBMV") return Fixed(kInputLevelDbuv - 60.0, 1) + " (dBmV)";
  if (unit == "DBM") return Fixed(dbm, 1) + " (dBm)";
  if (unit == "DBPW") return Fixed(dbm + 90.0, 1) + " (dBpW)";
  if (unit == "DBUW") return Fixed(dbm + 30.0, 1) + " (dBuW)";
  // 10^(62.4 / 20) is about 1318 uV, divided by 1000 gives 1.318 mV.
  if (unit == "MV") return Fixed(std::pow(10.0, kInputLevelDbuv / 20.0) / 1000.0, 3) + " (mV)";
  return Fixed(kInputLevelDbuv, 1) + " (dBuV)";
}

void LevelReading(Receiver& r, const std::string& query) {
  r.On(query, [](Receiver& rx, const Command&) -> Answer { return LevelReply(rx); });
}

void InstallAcquisition(Receiver& r, const Running& running, const Acquisition& acquisition) {
  RestartingKey(r, acquisition.key, running.restartOn);
  r.On(acquisition.progress, [running, acquisition](Receiver& rx, const Command&) -> Answer {
    if (!acquisition.modes.count(Mode(rx, running))) return "---";
    // With a step of 25 the looks answer 25, 50, 75, 100 and then stay at 100.
    const int progress = std::min(100, Stored(rx, acquisition.key) + acquisition.step);
    rx.setSetting(acquisition.key, std::to_string(progress));
    return std::to_string(progress);
  });
}

bool Acquired(const Receiver& rx, const std::string& key) { return Stored(rx, key) >= 100; }

void InstallCrestAcquisition(Receiver& r, const Running& running, const CrestAcquisition& crest) {
  const std::set<std::string> modes = {"ADIS", "CCDF", "CENV"};
  const std::string key = "SIM:STATE:CREST:PROGRESS";
  InstallAcquisition(r, running, {crest.progress, modes, 25, key});
  for (const auto& [query, value] : crest.values) {
    r.On(query, [running, modes, key, value](Receiver& rx, const Command&) -> Answer {
      return modes.count(Mode(rx, running)) && Acquired(rx, key) ? value : "---";
    });
  }
}

void InstallSpectrumAveraging(Receiver& r, const Running& running, const SpectrumAveraging& averaging) {
  const std::string key = "SIM:STATE:SPECTRUM:AVERAGES";
  const std::string count = averaging.averageSwitch + ":COUN";
  WordSetting(r, averaging.averageSwitch, "OFF", Same({"OFF", "ON"}));
  NumberSetting(r, count, "10", 1, 999);
  std::vector<std::string> restartOn = running.restartOn;
  // Writing the switch or the count also restarts, even with the value it already has.
  restartOn.push_back(averaging.averageSwitch);
  restartOn.push_back(count);
  RestartingKey(r, key, restartOn);
  r.On(averaging.taken, [running, averaging, key, count](Receiver& rx, const Command&) -> Answer {
    if (!averaging.modes.empty() && !averaging.modes.count(Mode(rx, running))) return "---";
    if (rx.Setting(averaging.averageSwitch).value_or("OFF") != "ON") return averaging.off;
    // With a count of 25 the looks answer 10, 20, 25.
    const int taken = std::min(Stored(rx, count), Stored(rx, key) + 10);
    rx.setSetting(key, std::to_string(taken));
    return std::to_string(taken);
  });
}

}  // namespace vel::sim
