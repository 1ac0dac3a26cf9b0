#pragma once
// Splitting a receiver reply into status prefix, value and postfix.
//
// A reply line may carry a status prefix ("<", ">", "*", "---", "UNDER" or its short
// form "UND", "OVER", "NORF") before the value and a bracketed postfix after it, and may
// be wrapped in double quotes. "---" as the prefix means that no valid value came.
#include <string>
#include <string_view>

namespace vel::driver {

struct SplitReplyResult {
  std::string prefix;
  std::string value;
  std::string postfix;
};

SplitReplyResult SplitReply(std::string_view reply);

}  // namespace vel::driver
