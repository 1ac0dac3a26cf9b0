// The measurements of a Bx (OFDM / DVB-T) receiver on a clean, locked 8K channel: bit
// error ratios with their integration progress, locks, OFDM quality, the carrier window,
// the spectrum with its averaging, the crest factor, the frequency and impulse responses,
// the alarm statistics report and the noise generator. A value that the current
// measurement mode does not produce reads "---", as does one still being averaged.
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "sim/AlarmStatistics.h"
#include "sim/Readings.h"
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

const std::set<std::string> kPar{"PAR"};
const std::set<std::string> kSpectrum{"SP_1", "SP_2", "SP_3"};
const char* const kAverageProgress = "SIM:STATE:BX:AVERAGE";
// What a measurement in progress starts afresh on: the measurement mode and the tuning.
const Running kRunning{"SENS:DVBT:MEAS", {"SENS:DVBT:MEAS", "SENS:FREQ:CENT"}};

void InstallBerAndLocks(Receiver& r) {
  r.On("SENS:DVBT:BER:RES", [](Receiver&, const Command&) -> Answer { return {}; });
  r.On("READ:DVBT:BER:BVIT?", [](Receiver&, const Command&) -> Answer { return "3.2E-4 (100/100)"; });
  r.On("READ:DVBT:BER:BRS?", [](Receiver&, const Command&) -> Answer { return "1.1E-7 (100/100)"; });
  r.On("READ:DVBT:BER:ARS?", [](Receiver&, const Command&) -> Answer { return "<1.0E-9 (100/100)"; });
  WordSetting(r, "SENS:DVBT:BERATE:INTEGRATION", "100", Same({"0", "1", "10", "100", "1000"}));
  r.On("READ:DVBT:OFDM:UNLOCKED?", [](Receiver&, const Command&) -> Answer { return "0"; });
  r.On("READ:DVBT:MPEG:TS:LOCKED?", [](Receiver&, const Command&) -> Answer { return "1"; });
  r.On("READ:SIGN:RF?", [](Receiver&, const Command&) -> Answer { return "OK"; });
  LevelReading(r, "READ:RF:LEVEL?");
}

void InstallQuality(Receiver& r) {
  r.On("READ:DVBT:TS:BITRATE?", [](Receiver&, const Command&) -> Answer { return "24.128"; });
  r.On("READ:DVBT:BITRATE:OFFSET?", [](Receiver&, const Command&) -> Answer { return "0.4"; });
  InModes(r, "READ:DVBT:FREQ:OFFSET?", {"NORM"}, "-1.25");
  // The quality values once the averaging is complete.
  InstallAcquisition(r, kRunning, {"READ:DVBT:AVERAGE:PROGRESS?", kPar, 50, kAverageProgress});
  auto averaged = [](Receiver& r, const std::string& query, std::set<std::string> modes, std::string value) {
    r.On(query, [modes = std::move(modes), value = std::move(value)](Receiver& rx, const Command&) -> Answer {
      if (!modes.count(Mode(rx))) return "---";
      return Mode(rx) == "PAR" && !Acquired(rx, kAverageProgress) ? "---" : value;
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
    if (mode == "PAR" && !Acquired(rx, kAverageProgress)) return "---";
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
    if (p.size() != 2 || !whole(p[0], start) || !whole(p[1], stop) || start < 0 || stop > 6816 || start > stop)
      return Answer::Refused(err::kDataOutOfRange, "Data out of range");
    rx.setSetting(cmd.header, std::to_string(start) + "," + std::to_string(stop));
    return {};
  });
}

// The span in units of 10 kHz, the detector, and the sweeps averaged.
void InstallSpectrum(Receiver& r) {
  NumberSetting(r, "SENS:DVBT:SPEC:FREQ:STAR", "-448", -448, 448);
  NumberSetting(r, "SENS:DVBT:SPEC:FREQ:STOP", "448", -448, 448);
  WordSetting(r, "SENS:DVBT:SPEC:DET", "RMS", Same({"MIN", "RMS", "MAX"}));
  InstallSpectrumAveraging(r, kRunning, {"SENS:DVBT:SPEC:AVG", "READ:DVBT:SPEC:AVG:COUN?", kSpectrum, "0"});
  InModes(r, "READ:DVBT:SPECTRUM:SHO:LOW?", kSpectrum, "-52.3");
  InModes(r, "READ:DVBT:SPECTRUM:SHO:UPP?", kSpectrum, "-51.8");
}

void InstallCrest(Receiver& r) {
  InstallCrestAcquisition(r, kRunning,
                          {"READ:DVBT:CRES:ACQ?",
                           {{"READ:DVBT:CREST:MARGIN?", "2.4"},
                            {"READ:DVBT:CREST:MAX?", "11.3"},
                            {"READ:DVBT:CREST:CURRENT?", "9.7"}}});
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
// the monitoring time, then for each alarm (level, sync, MER, BER before Viterbi and
// before Reed-Solomon, data errors) its time and its share in percent, then the
// corrections before Viterbi (five a second) and before Reed-Solomon (one a second) and
// the data errors, which read "---" until the receiver has counted for a second.
void InstallAlarm(Receiver& r) {
  InstallAlarmRegister(r, "CONF:DVBT:ALAR:RES");
  r.On("READ:DVBT:ALAR:STAT?", [](Receiver& rx, const Command&) -> Answer {
    const AlarmTimes t = ReadAlarms(rx);
    std::string report = Duration(t.monitoring);
    for (const char* alarm : {"LEVEL", "SYNC", "MER", "BVIT", "BER", "DATA"})
      report += "," + t.Time(alarm) + "," + t.Share(alarm);
    if (t.monitoring < 1) return report + ",---,---,---";
    return report + "," + std::to_string(t.monitoring * 5) + "," + std::to_string(t.monitoring) + "," +
           std::to_string(t.Active("DATA"));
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
