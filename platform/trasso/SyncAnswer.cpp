#include "platform/trasso/SyncAnswer.h"

#include <algorithm>
#include <string>

namespace vel::trasso {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// One number of the reply, the blanks around it included. Compared as text once its
// leading zeros are dropped, so that a number of any length reads without overflow.
bool NumberIs(std::string_view field, int value) {
  while (!field.empty() && Blank(field.front())) field.remove_prefix(1);
  while (!field.empty() && Blank(field.back())) field.remove_suffix(1);
  const bool negative = !field.empty() && field.front() == '-';
  if (!field.empty() && (field.front() == '+' || field.front() == '-')) field.remove_prefix(1);
  if (field.empty() || !std::all_of(field.begin(), field.end(), Digit)) return false;
  field.remove_prefix(std::min(field.find_first_not_of('0'), field.size()));
  if (field.empty()) return value == 0;  // 0, +0, -0, 000
  return !negative && field == std::to_string(value);
}

}  // namespace

bool IsSyncAnswer(std::string_view line, int first, int second) {
  const size_t semicolon = line.find(';');
  if (semicolon == std::string_view::npos) return false;
  return NumberIs(line.substr(0, semicolon), first) && NumberIs(line.substr(semicolon + 1), second);
}

}  // namespace vel::trasso
