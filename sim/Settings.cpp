// Settings that read back what was written: words and numbers.
#include "sim/Settings.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "sim/Receiver.h"
#include "sim/Scpi.h"

namespace vel::sim {

// `initial` is declared as given, without a look-up in `words`, so pass the reported form: "MAN",
// not "MANUAL".
void WordSetting(Receiver& r, const std::string& header, const std::string& initial, WordMap words) {
  r.Declare(header, initial);
  r.On(header, [words = std::move(words)](Receiver& rx, const Command& cmd) -> Answer {
    const std::string word = Upper(Unquote(cmd.args));
    for (const auto& [taken, reported] : words) {
      // The argument has been upper-cased, so an entry with lower-case letters would not match.
      // With {"EP", "EPAT"}, an argument of ep stores EPAT.
      if (word == taken) {
        rx.setSetting(cmd.header, reported);
        return {};
      }
    }
    return Answer::RefusedValue(cmd, err::kIllegalValue, "Illegal parameter value");
  });
}

WordMap Same(std::initializer_list<const char*> words) {
  WordMap map;
  for (const char* w : words) map.emplace_back(w, w);
  return map;
}

// A number within [min, max], read back as it was written.
void NumberSetting(Receiver& r, const std::string& header, const std::string& initial, double min, double max) {
  r.Declare(header, initial);
  r.On(header, [min, max](Receiver& rx, const Command& cmd) -> Answer {
    const std::string text = Trim(cmd.args);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use: "30" parses to its end, "30x" leaves
    // `end` on the x and is refused.
    if (text.empty() || *end != '\0') return Answer::RefusedValue(cmd, -104, "Data type error");
    // Negated so that NaN, which strtod accepts and which fails both comparisons, is refused too.
    if (!(value >= min && value <= max)) return Answer::Refused(err::kDataOutOfRange, "Data out of range");
    rx.setSetting(cmd.header, text);
    return {};
  });
}

}  // namespace vel::sim
