#pragma once
// Splitting a receiver reply into status prefix, value and postfix.
//
// A reply line may carry a status prefix ("<", ">", "*", "---", "UNDER" or its short
// form "UND", "OVER", "NORF") before the value and a bracketed postfix after it, and may
// be wrapped in double quotes. "---" as the prefix means that no valid value came.
#include <string>
#include <string_view>
#include <vector>

namespace vel::driver {

struct SplitReplyResult {
  std::string prefix;
  std::string value;
  std::string postfix;
  // The reply opened with a status token (the "---" that an empty reply gets is none).
  bool status = false;
};

SplitReplyResult SplitReply(std::string_view reply);

// The reply without one leading and one trailing double quote, as SplitReply takes it.
std::string_view Unquoted(std::string_view reply);

// An alarm statistics report as its decoder takes it: the reply's value text; but a report
// that opens with the receiver's "---" (its monitoring time not known yet) opens with its
// first field, no status prefix, and is taken whole, only its quotes removed.
std::string ReportText(std::string_view reply);

// The reply is a status word with nothing after it ("NORF", "OVER", "---"): the receiver's
// word for no value.
bool WordAlone(const SplitReplyResult& reply);
// The reply opens with the receiver's word for no value ("---", "UNDER", "OVER", "NORF"),
// whatever follows it.
bool OpensWithNoValue(const SplitReplyResult& reply);
// The reply opens with a status token that stands alone, or with the receiver's word for no
// value whatever follows it. A word row asks it only of a reply whose value text is none of its
// words: one of them after the status word is that word (ReadWord).
bool SaysNoValue(const SplitReplyResult& reply);

// A query's expected words (one text, split at `delimiter`) as views into that text: every
// part counts, an empty one too (which then accepts any reply); an empty text has no word.
std::vector<std::string_view> SplitWords(std::string_view text, std::string_view delimiter);

// The number a reply's value holds, as the driver reads a reply "as a number": the value's
// leading number, whatever follows it; 0 for a status token with no value after it ("---",
// "UNDER", "NORF": the receiver's word for no value). A value that begins with no number (an
// empty line, garbage) raises the type mismatch 13, a number past a double's range the
// overflow 6: a reply that could not be read.
double ReplyNumber(const SplitReplyResult& reply);

// A bit error ratio as the receiver sends it ("1.1E-7 (100/100)", "<1.0E-9 (10/10)"): the
// value's number, which the count of bits "(...)" follows to the reply's end; 0 for the
// receiver's "---" alone, or for its word for no value with the count ("--- (0/10)", "NORF
// (3/10)"; no value came, and the count stays the postfix). Any other reply (no count, junk
// after it, a word alone but "---") raises the type mismatch 13.
double BerNumber(const SplitReplyResult& reply);

}  // namespace vel::driver
