/*
 * Cuts choice lists such as "EVEN=E,NO=N" into entries at the commas and takes the text before or
 * after the "=". Look-ups by index check their range in EntryAt, and those that need a value get
 * it from ValueOf. Nothing is kept between calls, so each look-up splits the list again.
 */
#include "common/modParameterUtilities.h"

#include <vector>

#include "platform/error/ErrorService.h"
#include "platform/runtime/Runtime.h"

namespace vel::modParameterUtilities {
namespace {

constexpr const char* kDisplaySource = "modParameterUtilities.GetDisplayValue";
constexpr const char* kSelectedSource = "modParameterUtilities.GetSelectedValue";

std::vector<std::string> Entries(const std::string& list) { return rt::Split(list, ","); }

[[noreturn]] void RaiseIndex(const char* source, int16_t index) {
  ErrorService().Raise(rt::InvalidPropertyValue, source,
                       "Invalid Property Value (intIndex = " + std::to_string(index) + ")");
}

// The result refers into entries, so the caller must keep that vector alive while using it.
const std::string& EntryAt(const std::vector<std::string>& entries, int16_t index, const char* source) {
  if (index < 0 || index >= static_cast<int32_t>(entries.size())) RaiseIndex(source, index);
  return entries[static_cast<size_t>(index)];
}

// The value part of an entry; false when the entry has no "=".
bool ValueOf(const std::string& entry, std::string& value) {
  const size_t eq = entry.find('=');
  if (eq == std::string::npos) return false;
  // A second "=" ends the value: in "A=B=C" eq is 1 and next is 3, so one character, "B", is
  // taken.
  const size_t next = entry.find('=', eq + 1);
  value = entry.substr(eq + 1, next == std::string::npos ? std::string::npos : next - eq - 1);
  return true;
}

}  // namespace

int32_t GetItemCount(const std::string& strList, const std::string& strDelimiter) {
  if (strList.empty()) return 0;
  // An empty delimiter would match at the same place forever in the loop below.
  if (strDelimiter.empty()) return 1;
  int32_t count = 1;
  // Empty pieces count too: "a,,b" cut at "," gives 3.
  for (size_t at = strList.find(strDelimiter); at != std::string::npos;
       at = strList.find(strDelimiter, at + strDelimiter.size()))
    ++count;
  return count;
}

std::string GetDisplayValue(const std::string& strList, int16_t intIndex) {
  const auto entries = Entries(strList);
  const std::string& entry = EntryAt(entries, intIndex, kDisplaySource);
  return entry.substr(0, entry.find('='));
}

std::string GetSelectedValue(const std::string& strList, int16_t intIndex) {
  const auto entries = Entries(strList);
  const std::string& entry = EntryAt(entries, intIndex, kSelectedSource);
  std::string value;
  if (!ValueOf(entry, value)) RaiseIndex(kSelectedSource, intIndex);
  return value;
}

std::string GetDisplayValueOf(const std::string& strList, const std::string& strSelected) {
  for (const auto& entry : Entries(strList)) {
    std::string value;
    // Only the returned display text is trimmed; the value is compared with its blanks, so "E "
    // does not match "E".
    if (ValueOf(entry, value) && value == strSelected) return rt::Trim(entry.substr(0, entry.find('=')));
  }
  ErrorService().Raise(rt::InvalidPropertyValue, kDisplaySource,
                       "Invalid Property Value (strSelected = " + strSelected + ")");
}

}  // namespace vel::modParameterUtilities
