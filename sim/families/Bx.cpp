// The command set of a Bx (OFDM / DVB-T) receiver beyond the common one: measurement
// mode, tuning, channel bandwidth, demodulator settings, code-rate mode and the
// transmission parameters set by hand, each read back as written, and the parameters
// decoded from the simulated signal's TPS (an 8K, 64-QAM, 1/4, non-hierarchical, 2/3
// transmission).
#include "sim/Receiver.h"
#include "sim/Scpi.h"
#include "sim/Settings.h"
#include "sim/families/Families.h"

namespace vel::sim {

namespace {

void InstallBxSettingsCommands(Receiver& r) {
  WordSetting(r, "SENS:DVBT:MEAS", "NORM",
              Same({"NORM", "CDI", "MDB", "MPCT", "INT", "IQ", "APH", "AGD", "POL", "SP_1", "SP_2", "SP_3", "ADIS",
                    "CCDF", "IR_1", "IR_2", "IR_3", "HIST", "PAR", "CENV"}));
  NumberSetting(r, "SENS:FREQ:CENT", "474000000", 3e6, 10000000009.0);
  WordSetting(r, "SENS:DVBT:CHANNEL:BWIDTH", "MHZ8", Same({"MHZ6", "MHZ7", "MHZ8"}));
  WordSetting(r, "INPUT:DVBT:HIGH:ADJ:CHANNEL:POWER", "OFF", {{"OFF", "OFF"}, {"0", "OFF"}, {"ON", "ON"}, {"1", "ON"}});

  WordSetting(r, "SENSE:DVBT:LOOP:BWIDTH:FREQ", "MED", Same({"LO", "MED", "HI"}));
  WordSetting(r, "SENSE:DVBT:OPT", "FAST", Same({"MOB", "FAST", "HI", "SLOW"}));
  WordSetting(r, "SENSE:DVBT:MPEG:DATA:OUTPUT", "HI", Same({"LO", "HI"}));

  WordSetting(r, "SENSE:DVBT:CODE:RATE:MODE", "TPS", Same({"AUTO", "MAN", "TPS"}));
  WordSetting(r, "SENSE:DVBT:ALPHA", "NH1", Same({"NH1", "H1", "H2", "H4"}));
  WordSetting(r, "SENSE:DVBT:CODE:RATE:LP", "2,3", Same({"1,2", "2,3", "3,4", "5,6", "7,8"}));
  WordSetting(r, "SENSE:DVBT:CODE:RATE:HP", "2,3", Same({"1,2", "2,3", "3,4", "5,6", "7,8"}));
  WordSetting(r, "SENSE:DVBT:FFT:MODE", "F8K", Same({"AUTO", "F2K", "F8K"}));
  WordSetting(r, "SENSE:DVBT:GuardInterval", "GI4", Same({"AUTO", "GI4", "GI8", "GI16", "GI32"}));
  WordSetting(r, "SENSE:DVBT:ORDER", "64", Same({"4", "16", "64"}));
}

void InstallBxTpsCommands(Receiver& r) {
  r.On("READ:DVBT:FFT:MODE?", [](Receiver&, const Command&) -> Answer { return "8K"; });
  r.On("READ:DVBT:TPS:FFT:MODE?", [](Receiver&, const Command&) -> Answer { return "8K"; });
  r.On("READ:DVBT:TPS:GUARD:INTERVAL?", [](Receiver&, const Command&) -> Answer { return "1/4"; });
  r.On("READ:DVBT:TPS:ORDER?", [](Receiver&, const Command&) -> Answer { return "64"; });
  r.On("READ:DVBT:ORDER?", [](Receiver&, const Command&) -> Answer { return "64"; });
  r.On("READ:DVBT:TPS:ALPHA?", [](Receiver&, const Command&) -> Answer { return "1 NH"; });
  r.On("READ:DVBT:TPS:CODE:RATE?", [](Receiver&, const Command&) -> Answer { return "2/3"; });
  r.On("READ:DVBT:CODE:RATE?", [](Receiver&, const Command&) -> Answer { return "2/3"; });
}

}  // namespace

void InstallBxCommands(Receiver& r) {
  InstallBxSettingsCommands(r);
  InstallBxTpsCommands(r);
  InstallBxMeasureCommands(r);
}

}  // namespace vel::sim
