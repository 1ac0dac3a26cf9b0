// The measurements of a Dx (QAM / DVB-C) receiver on a clean, locked channel, each in
// the measurement modes where the receiver delivers it ("---" in the others): QAM
// quality, bit error ratios with their integration progress, transport-stream bit rate
// and packet errors, the alarm report, jitter, crest factor and CCDF, spectrum,
// frequency responses and the echo pattern, with the settings of those measurements.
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

const char* const kMode = "SENS:QAM:MEASURE:MODE";
const char* const kBerProgress = "SIM:STATE:QAM:BER:PROGRESS";
// What a measurement in progress starts afresh on: the measurement mode and the tuning.
const Running kRunning{kMode, {kMode, "SENSE:FREQUENCY:CENTER"}};

std::string Mode(const Receiver& rx) { return rx.Setting(kMode).value_or("NORM"); }

// A reading the receiver delivers in `modes` only (all modes when empty).
void Reading(Receiver& r, const std::string& query, std::set<std::string> modes, std::string reply) {
  r.On(query, [modes = std::move(modes), reply = std::move(reply)](Receiver& rx, const Command&) -> Answer {
    if (!modes.empty() && modes.count(Mode(rx)) == 0) return "---";
    return reply;
  });
}

void InstallQuality(Receiver& r) {
  const std::set<std::string> par = {"PAR"};
  const std::set<std::string> merModes = {"NORM", "HIST", "PAR"};
  Reading(r, "READ:QAM:CARRIER:SUPPRESSION?", par, "45.2");
  Reading(r, "READ:QAM:MER:RMS?", merModes, "36.4");
  Reading(r, "READ:QAM:MERPERCENT:RMS?", merModes, "1.52");
  Reading(r, "READ:QAM:EVM:RMS?", merModes, "1.48");
  Reading(r, "READ:QAM:SYMBOL:OFFSET?", {"NORM"}, "3.2");
  Reading(r, "READ:QAM:IQ:PHERROR?", par, "0.12");
  Reading(r, "READ:QAM:IQ:IMBALANCE?", par, "0.8");
  Reading(r, "READ:QAM:SIGNAL:NOISE?", par, "35.9");
  Reading(r, "READ:QAM:MERP:PEAK?", par, "5.1");
  Reading(r, "READ:QAM:EVM:PEAK?", par, "5.3");

  r.Declare(kBerProgress, "0");
  r.On("SENS:QAM:BER:RES", [](Receiver& rx, const Command&) -> Answer {
    rx.setSetting(kBerProgress, "0");
    return {};
  });
  r.On("READ:QAM:BERATE:BRS?", [](Receiver& rx, const Command&) -> Answer { return QamBerReply(rx, "1.2E-5"); });
  r.On("READ:QAM:BERATE:ARS?", [](Receiver& rx, const Command&) -> Answer { return QamBerReply(rx, "<1.0E-9"); });

  Reading(r, "READ:QAM:TS:BITRATE?", {}, "38.1");
  // The packet error ratio integrates on the BER counters, in korNORM only.
  r.On("READ:QAM:PACK:ERROR:RATIO?", [](Receiver& rx, const Command&) -> Answer {
    if (Mode(rx) != "NORM") return "---";
    return QamBerReply(rx, "0.0");
  });
  Reading(r, "READ:QAM:PACK:ERROR?", {"NORM"}, "0");
  // Alarm statistics since the register was last cleared, on the receiver's own clock.
  InstallAlarmRegister(r, "CONF:ALAR:RES");
  InstallAlarmReport(r, "READ:QAM:ALAR:STAT?");
}

void InstallJitterAndCrest(Receiver& r) {
  // "READ:QAM:JITTER?" and "READ:QAM:JITT?" share their short form but not their
  // meaning: the long form is the phase jitter of the constellation (korPAR), the short
  // one the jitter table of seven value and frequency pairs (korAJIT), its last pair not
  // measured.
  r.On("READ:QAM:JITT?", [](Receiver& rx, const Command& cmd) -> Answer {
    const bool constellation = Upper(cmd.header).find("JITTER") != std::string::npos;
    if (Mode(rx) != (constellation ? "PAR" : "AJIT")) return "---";
    if (constellation) return "0.35";
    return "0.12,10,0.18,100,0.25,1000,0.31,10000,0.22,100000,0.15,1000000,---,---";
  });
  WordSetting(r, "SENS:QAM:JITT:APPL", "0", Same({"0", "1"}));

  InstallCrestAcquisition(r, kRunning,
                          {"READ:QAM:CRES:ACQ?",
                           {{"READ:QAM:CREST:MARGIN?", "2.15"},
                            {"READ:QAM:CREST:MAX?", "9.84"},
                            {"READ:QAM:CREST:CURRENT?", "7.62"}}});
  Reading(r, "READ:QAM:CCDF:PAPR?", {"CCDF", "CENV"}, "6.25");
  Reading(r, "READ:QAM:CCDF:PAPR:DELT?", {"CCDF", "CENV"}, "0.31");
}

void InstallSpectrumResponseEcho(Receiver& r) {
  const std::set<std::string> spectrum = {"SP_1", "SP_2", "SP_3"};
  NumberSetting(r, "SENS:QAM:SPEC:FREQ:STAR", "-4.00", -4.48, 4.48);
  NumberSetting(r, "SENS:QAM:SPEC:FREQ:STOP", "4.00", -4.48, 4.48);
  WordSetting(r, "SENS:QAM:SPEC:DET", "RMS", Same({"MIN", "RMS", "MAX"}));
  InstallSpectrumAveraging(r, kRunning, {"SENS:QAM:SPEC:AVG", "READ:QAM:SPEC:AVG:COUN?", {}, "0"});
  Reading(r, "READ:QAM:SPECTRUM:SHO:LOW?", spectrum, "-52.3");
  Reading(r, "READ:QAM:SPECTRUM:SHO:UPP?", spectrum, "-51.8");

  WordSetting(r, "SENS:QAM:RESP:DET", "RMS", Same({"RMS", "PEAK"}));
  r.On("READ:QAM:AMPL_PHAS_GD:VALUE?", [](Receiver& rx, const Command&) -> Answer {
    const std::string mode = Mode(rx);
    if (mode == "APH") return "-0.4,2.1";
    if (mode == "AGD") return "-0.4,0.05";
    return "---";
  });

  // Ten echoes of attenuation (dB) and delay (us); the last three not found.
  Reading(r, "READ:QAM:EPATTERN:PEAK?", {"EPAT"},
          "\"-12.5,1.2,-18.0,2.4,-22.3,3.1,-25.0,4.8,-28.1,6.0,-30.2,7.5,-33.0,9.1,,,,,,\"");
  WordSetting(r, "SENS:QAM:EPAT:RANG", "FULL", Same({"FULL", "RG1", "RG2", "RG3"}));
  WordSetting(r, "SENS:QAM:EPAT:NUMV", "ON", {{"OFF", "OFF"}, {"0", "OFF"}, {"ON", "ON"}, {"1", "ON"}});
  WordSetting(r, "SENS:QAM:EPAT:SCAL", "EP1", Same({"EP1", "EP2", "EP3"}));
  NumberSetting(r, "SENS:QAM:EYEM:INT", "5", 0, 21);
}

}  // namespace

// The BER reply: the ratio, then "(counted/integration)" in samples. The count restarts
// with "SENS:QAM:BER:RES" and each reading moves it on by half the integration.
std::string QamBerReply(Receiver& rx, const std::string& ratio) {
  const int integration = std::stoi(rx.Setting("SENSE:QAM:BER:INTEGRATION").value_or("100"));
  const int counted = std::min(integration, std::stoi(rx.Setting(kBerProgress).value_or("0")) + (integration + 1) / 2);
  rx.setSetting(kBerProgress, std::to_string(counted));
  return ratio + " (" + std::to_string(counted) + "/" + std::to_string(integration) + ")";
}


void InstallDxMeasureCommands(Receiver& r) {
  InstallQuality(r);
  InstallJitterAndCrest(r);
  InstallSpectrumResponseEcho(r);
}

}  // namespace vel::sim
