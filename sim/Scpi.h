#pragma once
// Small text rules of the receiver's SCPI-style command language, shared by the model
// and its tests.
#include <string>
#include <vector>

namespace vel::sim {

std::string Trim(const std::string& text);
std::string Upper(const std::string& text);

// The key under which a header is stored and looked up: upper case, no leading ":",
// no trailing "?", each node reduced to its SCPI short form so that "SENSE", "SENS" and
// "sense" name one node. A node longer than four letters keeps its first four, or its
// first three when the fourth is a vowel ("ATTENUATION" -> "ATT", "FREQUENCY" -> "FREQ",
// "SYSTEM" -> "SYST"); a four-letter node is reduced the same way ("SIDE" -> "SID"), so a
// node's long form and its SCPI short form always meet. Trailing digits (a numeric suffix,
// "MARK2") are kept, and a node holding other characters ("J83B", "SP_1") is kept whole.
// Common commands ("*IDN") are kept as they are, upper-cased.
std::string CanonicalHeader(const std::string& header);

// Splits a program message at ";" outside double-quoted strings; parts are trimmed and
// empty parts dropped.
std::vector<std::string> SplitUnits(const std::string& line);

// Splits a parameter text at "," outside double-quoted strings; parts are trimmed and
// kept even when empty ("1,,2" gives three parts).
std::vector<std::string> SplitParams(const std::string& args);

// Removes one pair of surrounding double quotes.
std::string Unquote(const std::string& text);

// A SCPI error-queue entry as the receiver reports it: -113,"Undefined header".
std::string ErrorEntry(int code, const std::string& text);

// An IEEE 488.2 definite-length block: "#", the digit count, the length, the bytes.
std::string DefiniteBlock(const std::string& bytes);

}  // namespace vel::sim
