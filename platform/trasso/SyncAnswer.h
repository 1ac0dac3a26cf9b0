#pragma once
// The reply to a serial line's sync, "*SRE a;*SRE?;*SRE b;*SRE?;*SRE 0": the two values
// the receiver reads back from its service request enable register, joined by ";".
#include <string_view>

namespace vel::trasso {

// True when `line` (without its line feed and CR) is the reply to the sync that wrote
// `first` and `second` (each 0 to 255): two whole numbers joined by ";", each with blanks
// or tabs around it, an optional sign and any number of leading zeros, equal as numbers
// to the values sent in their order ("+129; 0166" for 129 and 166; "-0" is 0).
bool IsSyncAnswer(std::string_view line, int first, int second);

}  // namespace vel::trasso
