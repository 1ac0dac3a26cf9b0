#include "platform/win/Locale.h"

#include <clocale>
#include <mutex>

namespace vel {
namespace {
std::mutex gMutex;
std::optional<std::string> gDecimal;
}  // namespace

void SetLocaleDecimalOverride(std::optional<std::string> decimal) {
  std::lock_guard<std::mutex> lock(gMutex);
  gDecimal = std::move(decimal);
}

std::string LocaleDecimalSeparator() {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gDecimal) return *gDecimal;
  }
  const std::lconv* lc = std::localeconv();
  if (!lc || !lc->decimal_point || !*lc->decimal_point) return ".";
  return lc->decimal_point;
}

std::string GetLocaleInfo(int32_t item) {
  switch (item) {
    case LOCALE_SDECIMAL: return LocaleDecimalSeparator();
    case LOCALE_SLIST: return LocaleDecimalSeparator() == "," ? ";" : ",";
    default: return {};
  }
}

}  // namespace vel
