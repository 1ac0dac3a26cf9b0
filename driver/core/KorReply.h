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
  // The reply opened with a status token (the "---" that an empty reply gets is none).
  bool status = false;
};

SplitReplyResult SplitReply(std::string_view reply);

// The reply is a status word with nothing after it ("NORF", "OVER", "---"): the receiver's
// word for no value.
bool WordAlone(const SplitReplyResult& reply);

// The number a reply's value holds, as the driver reads a reply "as a number": the value's
// leading number, whatever follows it; 0 for a status token with no value after it ("---",
// "UNDER", "NORF": the receiver's word for no value). A value that begins with no number (an
// empty line, garbage) raises the type mismatch 13, a number past a double's range the
// overflow 6: a reply that could not be read.
double ReplyNumber(const SplitReplyResult& reply);

}  // namespace vel::driver
