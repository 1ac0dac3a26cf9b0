/*
 * Reads numbers written with the user's decimal sign: where that is a comma, "1,5" becomes "1.5"
 * before Val.
 */
#include "common/modLocaleInfo.h"

#include "platform/runtime/Runtime.h"

namespace vel {

std::string GetLocaleString(int32_t item) { return GetLocaleInfo(item); }

double ValInvariant(std::string_view text) {
  const std::string sep = GetLocaleString(LOCALE_SDECIMAL);
  if (sep.empty() || sep == ".") return rt::Val(text);
  return rt::Val(rt::Replace(text, sep, "."));
}

}  // namespace vel
