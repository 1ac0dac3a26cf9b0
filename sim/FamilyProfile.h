#pragma once
// What sets one receiver family apart in the simulator: its identity, its installed
// options, its standard and the command set that the family adds to the common one.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vel::sim {

class Receiver;

struct FamilyProfile {
  std::string family;  // "Cx"

  // Fields of the "*IDN?" reply, joined by "," with no blanks:
  // "QADMON,KOR,100123/004,5.05".
  std::string manufacturer = "QADMON";
  std::string model = "KOR";
  std::string serial;
  std::string firmware;

  // The option bits that "READ:INFO:DATA?" reports (a decimal number).
  uint32_t optionMask = 0;
  // SAW filter bandwidths fitted, in MHz (2, 6, 7, 8); writing another one is refused
  // with a receiver error and leaves the filter as it was.
  std::vector<int> sawFilters;
  // Header of the family's SAW filter setting ("SENSE:ATSC:FILTER:SAW").
  std::string sawHeader;
  // The standard the receiver starts in ("ATSC"), the word of "SYST:MODE".
  std::string mode;

  // Settings a new (or reset) receiver holds: header and value, read back by "header?".
  std::vector<std::pair<std::string, std::string>> settings;

  // Registers the family's own commands on a receiver; runs after the common ones, so a
  // family may replace any of them.
  std::function<void(Receiver&)> install;

  // "QADMON,KOR,100123/004,5.05"
  std::string IdentityReply() const;
  // The option tokens that the mask and the fitted SAW filters stand for, in the order
  // the drivers list them, joined by "," ("KOR-P8,KOR-P33,KOR-S7,EXTMEM,EXTREF,KOR-P24").
  std::string OptionTokens() const;

  // "Ax", "Bx", "Cx", "Dx" or "Ex" (case-insensitive); another name throws
  // std::invalid_argument.
  static FamilyProfile ForFamily(const std::string& family);
  static std::vector<std::string> Families();
};

// Option bits of "READ:INFO:DATA?" and their tokens, in the drivers' order.
struct OptionBit {
  uint32_t mask;
  const char* token;
};
const std::vector<OptionBit>& OptionBits();
// SAW filter bandwidth (MHz) to its option token: 6 "KOR-P24", 7 "KOR-P26", 8 "KOR-P27",
// 2 "KOR-P29", in probe order.
const std::vector<std::pair<int, const char*>>& SawOptions();

}  // namespace vel::sim
