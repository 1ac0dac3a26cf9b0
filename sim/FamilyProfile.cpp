/*
 * Describes what a simulated receiver identifies itself with and installs the commands that depend
 * on its family. ForFamily picks the profile, whose option mask and fitted SAW filters
 * OptionTokens turns into the option list. The same filter list decides which bandwidths the SAW
 * command accepts, so the reported options and the accepted settings agree.
 * InstallStandardCommands reads the profile through the receiver, which must therefore have it
 * before the call.
 */
#include "sim/FamilyProfile.h"

#include <algorithm>
#include <stdexcept>

#include "sim/Receiver.h"
#include "sim/Scpi.h"
#include "sim/Settings.h"
#include "sim/families/Families.h"

namespace vel::sim {

const std::vector<OptionBit>& OptionBits() {
  static const std::vector<OptionBit> bits = {
      {0x1, "KOR-P8"},     {0x2, "EAMOD"},      {0x4, "RB"},          {0x8, "AD"},
      {0x10, "KOR-P5"},    {0x20, "KOR-P3"},    {0x40, "KOR-P9"},     {0x80, "KOR-P15"},
      {0x100, "KOR-P18"},  {0x200, "KOR-P12"},  {0x400, "KOR-P21"},   {0x800, "KOR-P16"},
      {0x1000, "KOR-P33"}, {0x2000, "KOR-S6"},  {0x4000, "KOR-S7"},   {0x8000, "KOR-S9"},
      {0x7F0000, "EXTMEM"}, {0x1000000, "KOR-S14"}, {0x2000000, "EXTREF"},
  };
  return bits;
}

const std::vector<std::pair<int, const char*>>& SawOptions() {
  static const std::vector<std::pair<int, const char*>> saw = {
      {6, "KOR-P24"}, {7, "KOR-P26"}, {8, "KOR-P27"}, {2, "KOR-P29"}};
  return saw;
}

std::string FamilyProfile::IdentityReply() const {
  return manufacturer + "," + model + "," + serial + "," + firmware;
}

std::string FamilyProfile::OptionTokens() const {
  std::string list;
  auto add = [&list](const char* token) {
    if (!list.empty()) list += ",";
    list += token;
  };
  for (const OptionBit& bit : OptionBits()) {
    // One set bit within a mask is enough. The EXTMEM mask spans seven bits, and whichever of them
    // are set, the token is added once.
    if (optionMask & bit.mask) add(bit.token);
  }
  // SAW filters are not part of the mask; their tokens come last, in the order of the SawOptions
  // table and not in that of the profile's list.
  for (const auto& [mhz, token] : SawOptions()) {
    if (std::find(sawFilters.begin(), sawFilters.end(), mhz) != sawFilters.end()) add(token);
  }
  return list;
}

namespace {

// The SAW filter setting of every family: "OFF" or "MHZ<n>" for a fitted filter; a filter
// that is not fitted is refused with a receiver error, so that a driver's option probe
// (write each bandwidth, read it back) finds exactly the fitted ones.
void InstallSawFilter(Receiver& r) {
  const FamilyProfile& p = r.Profile();
  // A profile without a SAW header gets no such command at all.
  if (p.sawHeader.empty()) return;
  r.Declare(p.sawHeader, "OFF");
  r.On(p.sawHeader, [](Receiver& rx, const Command& cmd) -> Answer {
    std::string word = Upper(Unquote(cmd.args));
    // Stored as "OFF", so that the setting has one spelling for the switched-off state.
    if (word == "0") word = "OFF";
    if (word == "OFF") {
      rx.setSetting(cmd.header, word);
      return {};
    }
    const auto& fitted = rx.Profile().sawFilters;
    for (int mhz : {2, 6, 7, 8}) {
      if (word != "MHZ" + std::to_string(mhz)) continue;
      // A known bandwidth that is not fitted and an unknown word get different errors. With
      // filters 6 and 8 fitted, "MHZ7" is a settings conflict and "MHZ5" an illegal value; in both
      // cases the stored setting stays as it was.
      if (std::find(fitted.begin(), fitted.end(), mhz) == fitted.end())
        return Answer::Refused(err::kSettingsConflict, "Settings conflict;SAW filter not installed");
      rx.setSetting(cmd.header, word);
      return {};
    }
    return Answer::Refused(err::kIllegalValue, "Illegal parameter value");
  });
}

const std::vector<std::string>& ModeWords() {
  static const std::vector<std::string> words = {"NYQI", "NYQM", "NYQN", "QAM",  "QAMA",
                                                 "J83A", "J83B", "J83C", "MPEG", "M83A",
                                                 "M83B", "M83C", "DVBT", "ATSC", "NTSC"};
  return words;
}

// "SYST:MODE <word>": the fifteen standards' words; the receiver answers the word back.
void InstallMode(Receiver& r) {
  // Starts in the profile's own mode.
  r.Declare("SYST:MODE", r.Profile().mode, ModeWords());
}

}  // namespace

void InstallStandardCommands(Receiver& r) {
  InstallMode(r);
  InstallSawFilter(r);
  InstallCommonCommands(r);
}

FamilyProfile FamilyProfile::ForFamily(const std::string& family) {
  // Case and surrounding blanks do not matter, so " ex" finds Ex; the error message quotes the
  // name as it was given.
  std::string f = Upper(Trim(family));
  if (f == "AX") return AxProfile();
  if (f == "BX") return BxProfile();
  if (f == "CX") return CxProfile();
  if (f == "DX") return DxProfile();
  if (f == "EX") return ExProfile();
  throw std::invalid_argument("unknown receiver family \"" + family + "\" (Ax, Bx, Cx, Dx or Ex)");
}

// Each name here must also be known to ForFamily, which throws for others; a new family needs an
// entry in both, and in the error text.
std::vector<std::string> FamilyProfile::Families() { return {"Ax", "Bx", "Cx", "Dx", "Ex"}; }

}  // namespace vel::sim
