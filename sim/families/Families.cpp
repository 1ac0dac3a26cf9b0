// One row per receiver family: identity, installed options, standard and reset settings.
#include "sim/Receiver.h"
#include "sim/families/Families.h"

namespace vel::sim {

namespace {

// Settings that every family's receiver holds after a reset.
const std::vector<std::pair<std::string, std::string>>& CommonSettings() {
  static const std::vector<std::pair<std::string, std::string>> settings = {
      {"SENS:REF", "INT"},
      {"UNIT:LEVEL:POWER", "DBUV"},
      {"ROUTE:ISELECT", "RF"},
      {"INPUT:ATTENUATION:IMP", "O50"},
  };
  return settings;
}

struct Row {
  const char* family;
  const char* serial;
  const char* firmware;
  uint32_t optionMask;
  std::vector<int> sawFilters;
  const char* sawHeader;
  const char* mode;
  std::vector<std::pair<std::string, std::string>> settings;
  void (*install)(Receiver&);
};

FamilyProfile Make(const Row& row) {
  FamilyProfile p;
  p.family = row.family;
  p.serial = row.serial;
  p.firmware = row.firmware;
  p.optionMask = row.optionMask;
  p.sawFilters = row.sawFilters;
  p.sawHeader = row.sawHeader;
  p.mode = row.mode;
  p.settings = CommonSettings();
  p.settings.insert(p.settings.end(), row.settings.begin(), row.settings.end());
  auto own = row.install;
  p.install = [own](Receiver& r) {
    InstallStandardCommands(r);
    if (own) own(r);
  };
  return p;
}

// Option bits: 0x1 KOR-P8 (50/75 ohm input), 0x2 EAMOD, 0x20 KOR-P3 (QAM of family Ax),
// 0x400 KOR-P21 (DVB-T), 0x1000 KOR-P33 (base of the Cx/Dx/Ex standards), 0x2000 KOR-S6
// (J.83/A/C), 0x4000 KOR-S7 (ATSC), 0x8000 KOR-S9 (J.83/B), 0x10000 EXTMEM, 0x2000000
// EXTREF. Each receiver carries the option of the standard it starts in, which the
// hardware check of its family's setups asks for.
constexpr uint32_t kP8 = 0x1, kEamod = 0x2, kP3 = 0x20, kP21 = 0x400, kP33 = 0x1000, kS6 = 0x2000, kS7 = 0x4000,
                   kS9 = 0x8000, kExtMem = 0x10000, kExtRef = 0x2000000;

}  // namespace

// A QAM / DVB-C receiver of the older firmware line, with an 8 MHz SAW filter and the
// labelled alarm register (no extended memory).
FamilyProfile AxProfile() {
  return Make({"Ax", "100052/011", "4.48", kP8 | kP3 | kExtRef, {8}, "SENSE:QAM:FILTER:SAW", "QAM", {}, InstallAxCommands});
}

// An OFDM / DVB-T receiver with 7 and 8 MHz SAW filters.
FamilyProfile BxProfile() {
  return Make({"Bx", "100211/007", "5.05", kP8 | kEamod | kP21 | kExtMem | kExtRef, {7, 8}, "SENSE:DVBT:FILTER:SAW",
               "DVBT", {}, InstallBxCommands});
}

// An 8VSB / ATSC receiver as a lab carries it: the 6 MHz SAW filter of its channels and
// the 8 MHz one that the spectrum shoulders are read with.
FamilyProfile CxProfile() {
  return Make({"Cx", "100123/004", "5.05", kP8 | kP33 | kS7 | kExtMem | kExtRef, {6, 8}, "SENSE:ATSC:FILTER:SAW",
               "ATSC",
               {{"SENS:ATSC:MEAS", "NORM"},
                {"SENS:FREQ:CENT", "473000000"},
                {"SENS:ATSC:FREQUENCY:PILOT", "470309440"},
                {"SENSE:ATSC:SYMBOLRATE:VALUE", "10762237.8"}},
               InstallCxCommands});
}

// A J.83/A and J.83/C receiver with an 8 MHz SAW filter.
FamilyProfile DxProfile() {
  return Make({"Dx", "100345/002", "5.05", kP8 | kP33 | kS6 | kExtMem | kExtRef, {8}, "SENSE:QAM:FILTER:SAW",
               "J83A", {}, InstallDxCommands});
}

// A J.83/B receiver with a 6 MHz SAW filter.
FamilyProfile ExProfile() {
  return Make({"Ex", "100377/001", "5.05", kP8 | kP33 | kS9 | kExtMem | kExtRef, {6}, "SENSE:QAM:FILTER:SAW",
               "J83B", {}, InstallExCommands});
}

}  // namespace vel::sim
