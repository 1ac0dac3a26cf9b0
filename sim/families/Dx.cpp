// The command set of a Dx (QAM / DVB-C, J.83/A and J.83/C) receiver beyond the common
// one: measurement mode, tuning, the QAM demodulator, its loops, equaliser and BER
// integration, the lock states and the noise generator. Family Ex's receiver speaks the
// same set. A command outside a setting's words or range is refused with a receiver
// error and leaves the setting as it was.
#include "sim/Readings.h"
#include "sim/Receiver.h"
#include "sim/Scpi.h"
#include "sim/Settings.h"
#include "sim/families/Families.h"

namespace vel::sim {
namespace {

void Value(Receiver& r, const std::string& query, std::string reply) {
  r.On(query, [reply = std::move(reply)](Receiver&, const Command&) -> Answer { return reply; });
}

void InstallDxSettings(Receiver& r) {
  WordSetting(r, "SENS:QAM:MEASURE:MODE", "NORM",
              Same({"NORM", "CDI", "SP_1", "SP_2", "SP_3", "APH", "AGD", "POL", "ADIS", "CCDF", "EPAT", "EYEM",
                    "HIST", "HII", "HIQ", "PAR", "PV", "AJIT", "PJIT", "CENV"}));
  NumberSetting(r, "SENSE:FREQUENCY:CENTER", "474000000", 42e6, 1000000000.9);

  WordSetting(r, "SENSE:QAM:ROLLOFF", "R015", Same({"R012", "R013", "R015", "R018"}));
  WordSetting(r, "SENSE:QAM:ORDER", "64", Same({"4", "16", "32", "64", "128", "256"}));
  NumberSetting(r, "SENSE:QAM:SYMBOLRATE:SYMBOL:VALUE", "6900000", 100000, 7000000);
  WordSetting(r, "SENS:QAM:IQ:POS", "AUTO", Same({"AUTO", "NORM", "INV"}));

  WordSetting(r, "SENSE:QAM:AGC", "SLOW", Same({"SLOW", "FAST"}));
  WordSetting(r, "SENSE:QAM:CFLB", "MED", Same({"LO", "MED", "HI"}));
  WordSetting(r, "SENSE:QAM:BRLB", "MED", Same({"LO", "MED", "HI"}));
  WordSetting(r, "SENSE:QAM:BER:INTEGRATION", "100", Same({"1", "10", "100", "1000"}));
  // The equaliser takes "FREEZE" and reports it in its short form "FRE".
  WordSetting(r, "SENS:QAM:EQU", "ON", {{"OFF", "OFF"}, {"ON", "ON"}, {"FREEZE", "FRE"}, {"FRE", "FRE"}});

  WordSetting(r, "SENS:QAM:NOISE:MODE", "OFF", {{"OFF", "OFF"}, {"0", "OFF"}, {"ON", "ON"}, {"1", "ON"}});
  NumberSetting(r, "SENS:QAM:NOISE", "30", 5, 56);
  NumberSetting(r, "SENS:QAM:CD:INT:COUN", "10000", 1, 99999);
}

// A clean, locked channel with the reference locked.
void InstallDxStates(Receiver& r) {
  LevelReading(r, "READ:RF:LEVEL?");
  Value(r, "READ:SIGNAL:RF?", "OK");
  Value(r, "READ:QAM:DEM:LOCK?", "1");
  Value(r, "READ:QAM:FEC:LOCK?", "1");
  r.On("READ:QAM:FREQUENCY:OFFSET?", [](Receiver& rx, const Command&) -> Answer {
    return rx.Setting("SENS:QAM:MEASURE:MODE").value_or("NORM") == "NORM" ? "-1250.5" : "---";
  });
}

}  // namespace

void InstallDxCommands(Receiver& r) {
  InstallDxSettings(r);
  InstallDxStates(r);
  InstallDxMeasureCommands(r);
}

}  // namespace vel::sim
