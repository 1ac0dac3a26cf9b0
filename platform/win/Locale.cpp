#include "platform/win/Locale.h"

#include <langinfo.h>
#include <locale.h>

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
  // The user's locale as the environment names it (LC_ALL, LC_NUMERIC, LANG), read apart
  // from the process's own setting: the program keeps LC_NUMERIC at "C" so that its
  // number conversions write ".", and still shows the user's decimal character.
  static const std::string user = [] {
    std::string decimal;
    if (locale_t loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
      const char* radix = ::nl_langinfo_l(RADIXCHAR, loc);
      if (radix) decimal = radix;
      ::freelocale(loc);
    }
    if (decimal.empty()) {
      const std::lconv* lc = std::localeconv();
      if (lc && lc->decimal_point) decimal = lc->decimal_point;
    }
    return decimal.empty() ? std::string(".") : decimal;
  }();
  return user;
}

std::string GetLocaleInfo(int32_t item) {
  switch (item) {
    case LOCALE_SDECIMAL: return LocaleDecimalSeparator();
    case LOCALE_SLIST: return LocaleDecimalSeparator() == "," ? ";" : ",";
    default: return {};
  }
}

}  // namespace vel
