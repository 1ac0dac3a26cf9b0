// The command set of an Ax (QAM / DVB-C) receiver beyond the common one: measurement
// mode, tuning, the QAM demodulator, the noise generator and the CD gate, the readings
// of a clean, locked channel, the lock and sync states, and the alarm statistics with
// their register. A command outside a setting's words or range is refused with a
// receiver error and leaves the setting as it was.
#include <algorithm>
#include <utility>
#include <string>

#include "sim/AlarmStatistics.h"
#include "sim/Readings.h"
#include "sim/Receiver.h"
#include "sim/Scpi.h"
#include "sim/Settings.h"
#include "sim/families/Families.h"

namespace vel::sim {
namespace {

const char* const kMode = "SENSE:QAM:MEASURE";
const char* const kBerProgress = "SIM:STATE:AX:BER:PROGRESS";
// The receiver's extended alarm memory (option EXTMEM): any of these bits.
constexpr uint32_t kExtMemBits = 0x7F0000;

void Value(Receiver& r, const std::string& query, std::string reply) {
  r.On(query, [reply = std::move(reply)](Receiver&, const Command&) -> Answer { return reply; });
}

void InstallAxSettings(Receiver& r) {
  // The echo pattern is selected as "EP" and reported as "EPAT".
  WordSetting(r, kMode, "NORM",
              {{"NORM", "NORM"}, {"IMP", "IMP"}, {"CDI", "CDI"}, {"SPEC", "SPEC"}, {"EP", "EPAT"}, {"EPAT", "EPAT"}});
  NumberSetting(r, "SENSE:FREQUENCY:CENTER", "474000000", 3e6, 1000000000.9);

  WordSetting(r, "SENSE:QAM:LOOP:BWIDTH", "MED", Same({"LO", "MED", "HI"}));
  // The BER source's command is the BER reset's too (InstallAxReadings).
  r.Declare("SENSE:QAM:BERATE", "INT");
  WordSetting(r, "SENSE:QAM:BERATE:INTEGRATION", "100", Same({"1", "10", "100", "1000"}));
  WordSetting(r, "SENSE:QAM:ROLLOFF", "R015", Same({"R012", "R013", "R015", "R018", "R020", "R025", "R030"}));
  // "MANUAL" is reported in its short form.
  WordSetting(r, "SENSE:QAM:ORDER:MODE", "MAN", {{"AUTO", "AUTO"}, {"MANUAL", "MAN"}, {"MAN", "MAN"}});
  WordSetting(r, "SENSE:QAM:ORDER", "64", Same({"4", "16", "32", "64", "128", "256"}));
  // In kilosymbols per second.
  NumberSetting(r, "SENSE:QAM:SYMBOLRATE:VALUE", "6900", 100, 7000);

  WordSetting(r, "SENS:QAM:NOISE:MODE", "OFF", {{"OFF", "OFF"}, {"0", "OFF"}, {"ON", "ON"}, {"1", "ON"}});
  NumberSetting(r, "SENS:QAM:NOISE", "30", 12, 62);
  NumberSetting(r, "SENS:QAM:CD:INT:COUN", "1000", 1, 99999);
}

// The BER reply: the ratio, then "(counted/integration)" in samples. The count restarts
// with "SENS:QAM:BER" (the BER reset names the source again) and each reading moves it
// on by half the integration.
std::string BerReply(Receiver& rx) {
  const int integration = std::stoi(rx.Setting("SENSE:QAM:BERATE:INTEGRATION").value_or("100"));
  const int counted = std::min(integration, std::stoi(rx.Setting(kBerProgress).value_or("0")) + (integration + 1) / 2);
  rx.setSetting(kBerProgress, std::to_string(counted));
  return "1.2E-6 (" + std::to_string(counted) + "/" + std::to_string(integration) + ")";
}

// A clean, locked channel; the MER only in the impulse mode.
void InstallAxReadings(Receiver& r) {
  Value(r, "READ:QAM:FREQUENCY:OFFSET?", "-1250.5");
  LevelReading(r, "READ:QAM:RF:LEVEL?");
  Value(r, "READ:QAM:CARRIER:INTERFERENCE?", ">50.0");
  Value(r, "READ:QAM:CARRIER:SUPPRESSION?", "45.2");
  r.On("READ:QAM:MER?", [](Receiver& rx, const Command& cmd) -> Answer {
    if (rx.Setting(kMode).value_or("NORM") != "IMP") return "---";
    const std::string kind = Upper(cmd.args);
    if (kind == "DB") return "36.4";
    if (kind == "EFF") return "1.52";
    if (kind == "PEAK") return "5.1";
    return Answer::Refused(err::kIllegalValue, "Illegal parameter value");
  });
  Value(r, "READ:QAM:PNOISE?", "0.35");
  Value(r, "READ:QAM:IQ:PHERROR?", "0.12");
  Value(r, "READ:QAM:IQ:IMBALANCE?", "0.8");
  Value(r, "READ:QAM:SIGNAL:NOISE?", "35.9");

  r.Declare(kBerProgress, "0");
  // The BER reset arrives as "SENS:QAM:BER EXT|INT", the short form of the source setting.
  r.On("SENSE:QAM:BERATE", [](Receiver& rx, const Command& cmd) -> Answer {
    const std::string word = Upper(Unquote(cmd.args));
    if (word != "EXT" && word != "INT") return Answer::Refused(err::kIllegalValue, "Illegal parameter value");
    rx.setSetting(cmd.header, word);
    rx.setSetting(kBerProgress, "0");
    return {};
  });
  r.On("READ:QAM:BERATE?", [](Receiver& rx, const Command&) -> Answer { return BerReply(rx); });

  Value(r, "READ:QAM:EQUALIZER:LOCKED?", "1");
  Value(r, "READ:QAM:FRAME:LOCKED?", "1");
  Value(r, "READ:QAM:CARRIER:LOCKED?", "1");
  Value(r, "READ:QAM:CLOCK:LOCKED?", "1");
  Value(r, "READ:SIGNAL:SYNC?", "SYNC");
  Value(r, "READ:SIGNAL:RF?", "OK");
}

// Alarm statistics since the register was last cleared, on the receiver's own clock: the
// level, sync, bit-error and data-error alarms, then the MPEG error count (one a second
// of data errors) and the corrections (three a second). A receiver with the extended memory
// reports the plain list, the others the labelled one (on one line: the link ends a reply
// at its line feed).
void InstallAxAlarm(Receiver& r) {
  InstallAlarmRegister(r, "CONF:ALAR:RES");
  r.Declare("CONF:ALAR:QAM:RF:LEV:STAT", "OFF", {"ON", "OFF"});
  // The line of the labelled register: the alarms active now.
  Value(r, "READ:ALAR:LINE?", "0");
  r.On("READ:ALAR:STAT?", [](Receiver& rx, const Command&) -> Answer {
    const AlarmTimes t = ReadAlarms(rx);
    const std::string errors = std::to_string(t.Active("DATA"));
    const std::string corrected = std::to_string(t.monitoring * 3);
    if (rx.Profile().optionMask & kExtMemBits) {
      std::string report = Duration(t.monitoring);
      for (const char* alarm : {"LEVEL", "SYNC", "BER", "DATA"}) report += "," + t.Time(alarm) + "," + t.Share(alarm);
      return report + "," + errors + "," + corrected;
    }
    std::string report = "\"mon time = " + Duration(t.monitoring);
    const std::pair<const char*, const char*> labelled[] = {{"LV", "LEVEL"}, {"SY", "SYNC"}, {"BE", "BER"}, {"DE", "DATA"}};
    for (const auto& [label, alarm] : labelled)
      report += std::string(", ") + label + " = " + t.Time(alarm) + ", " + t.Share(alarm) + " %";
    return report + ", MPEG ECNT = " + errors + ", MPEG CCNT = " + corrected + "\"";
  });
}

}  // namespace

void InstallAxCommands(Receiver& r) {
  InstallAxSettings(r);
  InstallAxReadings(r);
  InstallAxAlarm(r);
}

}  // namespace vel::sim
