// The settings of a Cx (8VSB / ATSC) receiver that its driver writes and reads back:
// measurement mode, tuning, demodulator loops, equaliser, BER integration, frequency
// reference, sideband and the rejection filter. A command outside a setting's words or
// range is refused with a receiver error and leaves the setting as it was.
#include "sim/Receiver.h"
#include "sim/Scpi.h"
#include "sim/Settings.h"
#include "sim/families/Families.h"

namespace vel::sim {

void InstallCxSettingsCommands(Receiver& r) {
  WordSetting(r, "SENS:ATSC:MEAS", "NORM",
              Same({"NORM", "PAR", "CCDF", "SP_2", "CDI", "SP_1", "SP_3", "APH", "AGD", "POL", "ADIS", "EPAT",
                    "EYEM", "HIST", "HII", "HIQ", "PV", "AJIT", "PJIT", "CENV"}));

  NumberSetting(r, "SENS:FREQ:CENT", "473000000", 42e6, 10000000009.0);
  NumberSetting(r, "SENS:ATSC:FREQUENCY:PILOT", "470309440", 3e6, 1e9);
  NumberSetting(r, "SENSE:ATSC:SYMBOLRATE:VALUE", "10762237.8", 2e6, 11e6);

  WordSetting(r, "SENSE:ATSC:AGC", "SLOW", Same({"SLOW", "FAST"}));
  WordSetting(r, "SENSE:ATSC:CFLB", "MED", Same({"LO", "MED", "HI"}));
  WordSetting(r, "SENSE:ATSC:BRLB", "MED", Same({"LO", "MED", "HI"}));
  // The sample counts the receiver integrates over; 0 is the external gate.
  WordSetting(r, "SENSE:ATSC:BER:INTEGRATION", "100", Same({"0", "1", "10", "100", "1000"}));
  WordSetting(r, "SENS:ATSC:EQU:MODE", "COMP", Same({"COMP", "REAL"}));
  WordSetting(r, "SENS:ATSC:EQU:ADAP", "MED",
              {{"SLOW", "SLOW"}, {"MED", "MED"}, {"MEDIUM", "MED"}, {"FAST", "FAST"}});
  WordSetting(r, "SENS:ATSC:FIX:FREQ", "PIL", {{"CENT", "CENT"}, {"CENTER", "CENT"}, {"PIL", "PIL"}, {"PILOT", "PIL"}});
  WordSetting(r, "SENS:ATSC:SID:POS", "NORM",
              {{"NORM", "NORM"}, {"NORMAL", "NORM"}, {"INV", "INV"}, {"INVERTED", "INV"}});

  WordSetting(r, "SENSE:ATSC:FILTER:REJECTION", "OFF", {{"OFF", "OFF"}, {"0", "OFF"}, {"ON", "ON"}, {"1", "ON"}});
  WordSetting(r, "SENSE:ATSC:FILTER:REJECTION:BW", "K10", Same({"H100", "K1", "K10", "K100"}));
  NumberSetting(r, "SENSE:ATSC:FILTER:REJECTION:VC", "1750000", 1666000, 1834000);
}

}  // namespace vel::sim
