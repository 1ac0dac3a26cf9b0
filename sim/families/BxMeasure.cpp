// The measurements of a Bx (OFDM / DVB-T) receiver on a clean, locked 8K channel: bit
// error ratios with their integration progress, locks, OFDM quality, the carrier window,
// the spectrum with its averaging, the crest factor, the frequency and impulse responses,
// the alarm statistics report and the noise generator. A value that the current
// measurement mode does not produce reads "---", as does one still being averaged.
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "sim/Receiver.h"
#include "sim/Scpi.h"
#include "sim/Settings.h"
#include "sim/families/Families.h"

namespace vel::sim {
namespace {

std::string Mode(const Receiver& rx) { return rx.Setting("SENS:DVBT:MEAS").value_or("NORM"); }

// `reply` in the measurement modes that produce it, "---" in the others.
void InModes(Receiver& r, const std::string& query, std::set<std::string> modes, std::string reply) {
  r.On(query, [modes = std::move(modes), reply = std::move(reply)](Receiver& rx, const Command&) -> Answer {
    return modes.count(Mode(rx)) ? reply : "---";
  });
}

// A running average or acquisition: restarts when its mode is entered anew (or on
// `restart`), rises by `step` with each look, "---" outside its modes.
void Progress(Receiver& r, const std::string& query, std::set<std::string> modes, int step, const std::string& key) {
  r.Declare(key, "0");
  r.Declare(key + ":MODE", "");
  r.On(query, [modes = std::move(modes), step, key](Receiver& rx, const Command&) -> Answer {
    const std::string mode = Mode(rx);
    if (!modes.count(mode)) return "---";
    int progress = std::atoi(rx.Setting(key).value_or("0").c_str());
    if (rx.Setting(key + ":MODE").value_or("") != mode) progress = 0;
    rx.setSetting(key + ":MODE", mode);
    progress = progress + step > 100 ? 100 : progress + step;
    rx.setSetting(key, std::to_string(progress));
    return std::to_string(progress);
  });
}

bool Done(const Receiver& rx, const std::string& key) { return rx.Setting(key).value_or("0") == "100"; }

const std::set<std::string> kPar{"PAR"};
const std::set<std::string> kCrest{"ADIS", "CCDF", "CENV"};
const std::set<std::string> kSpectrum{"SP_1", "SP_2", "SP_3"};
const char* const kCrestProgress = "SIM:STATE:BX:CREST";
const char* const kAverageProgress = "SIM:STATE:BX:AVERAGE";
const char* const kSpectrumAverages = "SIM:STATE:BX:SPECAVG";
const char* const kAlarmCleared = "SIM:STATE:BX:ALARM:CLEARED";

std::string Duration(long seconds) {
  return std::to_string(seconds / 3600) + ":" + std::to_string(seconds / 60 % 60) + ":" + std::to_string(seconds % 60);
}

void InstallBerAndLocks(Receiver& r) {
  r.On("SENS:DVBT:BER:RES", [](Receiver&, const Command&) -> Answer { return {}; });
  r.On("READ:DVBT:BER:BVIT?", [](Receiver&, const Command&) -> Answer { return "3.2E-4 (100/100)"; });
  r.On("READ:DVBT:BER:BRS?", [](Receiver&, const Command&) -> Answer { return "1.1E-7 (100/100)"; });
  r.On("READ:DVBT:BER:ARS?", [](Receiver&, const Command&) -> Answer { return "<1.0E-9 (100/100)"; });
  WordSetting(r, "SENS:DVBT:BERATE:INTEGRATION", "100", Same({"0", "1", "10", "100", "1000"}));
  r.On("READ:DVBT:OFDM:UNLOCKED?", [](Receiver&, const Command&) -> Answer { return "0"; });
  r.On("READ:DVBT:MPEG:TS:LOCKED?", [](Receiver&, const Command&) -> Answer { return "1"; });
  r.On("READ:SIGN:RF?", [](Receiver&, const Command&) -> Answer { return "OK"; });
  r.On("SENS:REF:UNL?", [](Receiver&, const Command&) -> Answer { return "0"; });
  r.On("READ:RF:LEVEL?", [](Receiver&, const Command&) -> Answer { return "58.3 (dBuV)"; });
}

void InstallQuality(Receiver& r) {
  r.On("READ:DVBT:TS:BITRATE?", [](Receiver&, const Command&) -> Answer { return "24.128"; });
  r.On("READ:DVBT:BITRATE:OFFSET?", [](Receiver&, const Command&) -> Answer { return "0.4"; });
  InModes(r, "READ:DVBT:FREQ:OFFSET?", {"NORM"}, "-1.25");
  // The quality values once the averaging is complete.
  Progress(r, "READ:DVBT:AVERAGE:PROGRESS?", kPar, 50, kAverageProgress);
  auto averaged = [](Receiver& r, const std::string& query, std::set<std::string> modes, std::string value) {
    r.On(query, [modes = std::move(modes), value = std::move(value)](Receiver& rx, const Command&) -> Answer {
      if (!modes.count(Mode(rx))) return "---";
      return Mode(rx) == "PAR" && !Done(rx, kAverageProgress) ? "---" : value;
    });
  };
  averaged(r, "READ:DVBT:CARRIER:SUPPRESSION?", kPar, "45.2");
  averaged(r, "READ:DVBT:CARRIER:SUPPRESSION:PHASE?", kPar, "1.5");
  averaged(r, "READ:DVBT:JITTER?", kPar, "0.31");
  averaged(r, "READ:DVBT:IQ:QERROR?", kPar, "0.12");
  averaged(r, "READ:DVBT:IQ:IMBALANCE?", kPar, "0.25");
  averaged(r, "READ:DVBT:SIGNAL:NOISE?", kPar, "33.4");
  averaged(r, "READ:DVBT:MER:PEAK?", kPar, "8.0");
  // The MER queries carry their unit word.
  r.On("READ:DVBT:MER:RMS?", [](Receiver& rx, const Command& cmd) -> Answer {
    const std::string mode = Mode(rx);
    if (mode != "HIST" && mode != "PAR") return "---";
    if (mode == "PAR" && !Done(rx, kAverageProgress)) return "---";
    return Upper(cmd.args) == "PCT" ? "2.2" : "33.1";
  });
}

// Both ends in one command: whole numbers from 0 to 6816, the start not above the stop.
void InstallCarrierWindow(Receiver& r) {
  const std::string header = "SENSE:DVBT:CARRIER:START_STOP";
  r.Declare(header, "0,6816");
  r.On(header, [](Receiver& rx, const Command& cmd) -> Answer {
    const std::vector<std::string> p = cmd.Params();
    auto whole = [](const std::string& field, long& value) {
      const std::string text = Trim(field);
      char* end = nullptr;
      value = std::strtol(text.c_str(), &end, 10);
      return !text.empty() && *end == '\0';
    };
    long start = -1;
    long stop = -1;
    if (p.size() != 2 || !whole(p[0], start) || !whole(p[1], stop) || start < 0 || stop > 6816 || start > stop) {
      rx.PushError(err::kDataOutOfRange, "Data out of range");
    } else {
      rx.setSetting(cmd.header, std::to_string(start) + "," + std::to_string(stop));
    }
    return {};
  });
}

// The span in units of 10 kHz, the detector, and averaging that counts up to its count.
void InstallSpectrum(Receiver& r) {
  NumberSetting(r, "SENS:DVBT:SPEC:FREQ:STAR", "-448", -448, 448);
  NumberSetting(r, "SENS:DVBT:SPEC:FREQ:STOP", "448", -448, 448);
  WordSetting(r, "SENS:DVBT:SPEC:DET", "RMS", Same({"MIN", "RMS", "MAX"}));
  r.Declare(kSpectrumAverages, "0");
  r.Declare("SENS:DVBT:SPEC:AVG", "OFF");
  r.On("SENS:DVBT:SPEC:AVG", [](Receiver& rx, const Command& cmd) -> Answer {
    const std::string word = Upper(cmd.args);
    if (word != "ON" && word != "OFF") {
      rx.PushError(err::kIllegalValue, "Illegal parameter value");
      return {};
    }
    rx.setSetting("SENS:DVBT:SPEC:AVG", word);
    rx.setSetting(kSpectrumAverages, "0");
    return {};
  });
  NumberSetting(r, "SENS:DVBT:SPEC:AVG:COUN", "10", 1, 999);
  // The averages taken so far: ten more with each look, up to the count.
  r.On("READ:DVBT:SPEC:AVG:COUN?", [](Receiver& rx, const Command&) -> Answer {
    if (!kSpectrum.count(Mode(rx))) return "---";
    const int count = std::atoi(rx.Setting("SENS:DVBT:SPEC:AVG:COUN").value_or("10").c_str());
    int taken = std::atoi(rx.Setting(kSpectrumAverages).value_or("0").c_str()) + 10;
    if (taken > count) taken = count;
    rx.setSetting(kSpectrumAverages, std::to_string(taken));
    return std::to_string(taken);
  });
  InModes(r, "READ:DVBT:SPECTRUM:SHO:LOW?", kSpectrum, "-52.3");
  InModes(r, "READ:DVBT:SPECTRUM:SHO:UPP?", kSpectrum, "-51.8");
}

void InstallCrest(Receiver& r) {
  Progress(r, "READ:DVBT:CRES:ACQ?", kCrest, 25, kCrestProgress);
  auto crest = [](Receiver& r, const std::string& query, std::string value) {
    r.On(query, [value = std::move(value)](Receiver& rx, const Command&) -> Answer {
      return kCrest.count(Mode(rx)) && Done(rx, kCrestProgress) ? value : "---";
    });
  };
  crest(r, "READ:DVBT:CREST:MARGIN?", "2.4");
  crest(r, "READ:DVBT:CREST:MAX?", "11.3");
  crest(r, "READ:DVBT:CREST:CURRENT?", "9.7");
}

// Amplitude and phase (APH) or group delay (AGD); 25 echoes of the impulse response,
// attenuation and delay alternating, in IR_1.
void InstallResponses(Receiver& r) {
  r.On("READ:DVBT:AMPL_PHAS_GD:VALUE?", [](Receiver& rx, const Command&) -> Answer {
    const std::string mode = Mode(rx);
    if (mode == "APH") return "0.42,1.75";
    if (mode == "AGD") return "0.42,0.031";
    return "---,---";
  });
  r.On("READ:DVBT:IRESPONSE:PEAK?", [](Receiver& rx, const Command&) -> Answer {
    if (Mode(rx) != "IR_1") return "---";
    std::string reply = "0.0,0.00";
    for (int echo = 2; echo <= 25; ++echo)
      reply += "," + std::to_string(20 + echo) + ".0," + std::to_string(echo) + ".50";
    return reply;
  });
}

// Alarm statistics since the register was last cleared, on the receiver's own clock:
// the monitoring time, then for each alarm its duration and its share in percent, then
// three counts, which read "---" until the receiver has counted for a second.
void InstallAlarm(Receiver& r) {
  // The time of the last clear in whole milliseconds (no decimal point to depend on a locale).
  const auto now = [](const Receiver& rx) { return std::to_string(std::llround(rx.Seconds() * 1000)); };
  r.Declare(kAlarmCleared, "");
  r.On("CONF:DVBT:ALAR:RES", [now](Receiver& rx, const Command&) -> Answer {
    rx.setSetting(kAlarmCleared, now(rx));
    return {};
  });
  r.On("READ:DVBT:ALAR:STAT?", [now](Receiver& rx, const Command&) -> Answer {
    if (rx.Setting(kAlarmCleared).value_or("").empty()) rx.setSetting(kAlarmCleared, now(rx));
    const long long since = std::atoll(now(rx).c_str()) - std::atoll(rx.Setting(kAlarmCleared).value_or("0").c_str());
    const long seconds = since > 0 ? static_cast<long>(since / 1000) : 0;
    std::string report = Duration(seconds);
    for (int alarm = 0; alarm < 6; ++alarm) report += ",0:0:0,0.0";
    report += seconds < 1 ? ",---,---,---" : "," + std::to_string(seconds * 5) + "," + std::to_string(seconds) + ",0";
    return report;
  });
}

void InstallNoise(Receiver& r) {
  WordSetting(r, "SENS:DVBT:NOISE:MODE", "OFF", {{"OFF", "OFF"}, {"0", "OFF"}, {"ON", "ON"}, {"1", "ON"}});
  NumberSetting(r, "SENS:DVBT:NOISE", "30", 2, 56);
  NumberSetting(r, "SENS:DVBT:INT:COUN", "10000", 1, 99999);
}

}  // namespace

void InstallBxMeasureCommands(Receiver& r) {
  InstallBerAndLocks(r);
  InstallQuality(r);
  InstallCarrierWindow(r);
  InstallSpectrum(r);
  InstallCrest(r);
  InstallResponses(r);
  InstallAlarm(r);
  InstallNoise(r);
}

}  // namespace vel::sim
