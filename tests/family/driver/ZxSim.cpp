/*
 * Builds the profile that makes the simulated receiver answer as family Zx. The plain fields give
 * its identity, options and starting settings. The install callback then adds the standard
 * commands, the settings with the words or range they take, and fixed replies to the measurement
 * queries.
 */
#include "tests/family/driver/ZxSim.h"

#include "sim/Receiver.h"
#include "sim/Settings.h"
#include "sim/families/Families.h"

namespace vel::test::zx {

sim::FamilyProfile ZxProfile() {
  sim::FamilyProfile p;
  p.family = "Zx";
  p.serial = "100999/001";
  p.firmware = "5.10";
  p.optionMask = 0x1 | 0x2000000;  // KOR-P8, EXTREF
  // The driver pairs the 8 MHz width with KOR-P27, so the on-line test expects that option
  // although the mask above does not hold it.
  p.sawFilters = {8};
  p.sawHeader = "SENSE:ZX:FILTER:SAW";
  p.mode = "QAM";
  p.settings = {{"SENS:ZX:MEAS", "NORM"}, {"SENS:FREQ:CENT", "474000000"}, {"SENS:ZX:NOISE", "30"},
                {"ROUTE:ISELECT", "RF"}, {"INPUT:ATTENUATION:IMP", "O50"}};
  p.install = [](sim::Receiver& r) {
    sim::InstallStandardCommands(r);
    sim::WordSetting(r, "SENS:ZX:MEAS", "NORM", sim::Same({"NORM", "SPEC"}));
    sim::NumberSetting(r, "SENS:FREQ:CENT", "474000000", 42e6, 1e9);
    sim::NumberSetting(r, "SENS:ZX:NOISE", "30", 5, 56);
    r.On("READ:ZX:MER?", [](sim::Receiver&, const sim::Command&) -> sim::Answer { return "34.5"; });
    r.On("READ:RF:LEVEL?", [](sim::Receiver&, const sim::Command&) -> sim::Answer { return "61.2"; });
    r.On("READ:SIGNAL:RF?", [](sim::Receiver&, const sim::Command&) -> sim::Answer { return "OK"; });
    r.On("SENS:REF:UNL?", [](sim::Receiver&, const sim::Command&) -> sim::Answer { return "0"; });
    // The driver negates both lock replies, so "1" here reads as false: the lock is not lost.
    r.On("READ:ZX:DEM:LOCK?", [](sim::Receiver&, const sim::Command&) -> sim::Answer { return "1"; });
    r.On("READ:ZX:FEC:LOCK?", [](sim::Receiver&, const sim::Command&) -> sim::Answer { return "1"; });
    r.On("READ:ZX:TS:BITRATE?", [](sim::Receiver&, const sim::Command&) -> sim::Answer { return "38.8"; });
  };
  return p;
}

}  // namespace vel::test::zx
