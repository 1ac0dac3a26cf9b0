/*
 * Splits the list afresh on every call and keeps nothing, so an index is checked against the text
 * passed with it.
 */
#include "driver/core/modParameterUtilities.h"

#include "platform/error/ErrorService.h"
#include "platform/runtime/Runtime.h"

namespace vel::modParameterUtilities {

Variant GetDisplayValue(const std::string& strList, int16_t intIndex) {
  const std::vector<std::string> entries = rt::Split(strList, ",");
  if (intIndex < 0 || intIndex >= static_cast<int>(entries.size())) {
    ErrorService().Raise(rt::InvalidPropertyValue, "modParameterUtilities.GetDisplayValue",
                         "Invalid Property Value (intIndex = " + std::to_string(intIndex) + ")");
  }
  const std::string& entry = entries[static_cast<size_t>(intIndex)];
  // Without "=", find returns npos and substr keeps the whole entry: "Low=1" gives "Low", "Low"
  // stays "Low".
  return Variant(entry.substr(0, entry.find('=')));
}

}  // namespace vel::modParameterUtilities
