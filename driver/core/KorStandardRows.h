#pragma once
// The base of the row sets whose commands differ between families only by the
// standard's header word ("ATSC", "QAM", "DVBT"): it builds each command text once and
// keeps it for as long as the rows that view it.
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "driver/core/KorProperty.h"

namespace vel::driver {

class StandardRows {
 public:
  // The rows view the texts held here.
  StandardRows(const StandardRows&) = delete;
  StandardRows& operator=(const StandardRows&) = delete;

 protected:
  explicit StandardRows(std::string_view standard) : mStandard(standard) {}

  // `head` + ":" + the standard's word + ":" + `tail` ("SENS", "EQU ": "SENS:QAM:EQU ").
  std::string_view Text(std::string_view head, std::string_view tail) {
    return mTexts.emplace_back(std::string(head) + ":" + mStandard + ":" + std::string(tail));
  }
  // The words joined by "," (a row's expected reply words).
  std::string_view Joined(const std::vector<Word>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : ",") + std::string(w.word);
    return mTexts.emplace_back(std::move(out));
  }

 private:
  const std::string mStandard;
  // A deque keeps every text where it is as more are added.
  std::deque<std::string> mTexts;
};

}  // namespace vel::driver
