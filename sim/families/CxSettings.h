#pragma once
// Building blocks of the Cx settings that read back what was written (CxSettings.cpp).
// A command outside a setting's words or range is refused with a receiver error and
// leaves the setting as it was.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vel::sim {

class Receiver;

// Words a command takes (upper case) and the word the receiver reports for each, its
// short form ("CENTER" is reported as "CENT").
using WordMap = std::vector<std::pair<std::string, std::string>>;

// A setting of words, `initial` after a reset.
void WordSetting(Receiver& r, const std::string& header, const std::string& initial, WordMap words);
// Words reported as they were taken.
WordMap Same(std::initializer_list<const char*> words);
// A number within [min, max], read back as it was written.
void NumberSetting(Receiver& r, const std::string& header, const std::string& initial, double min, double max);

}  // namespace vel::sim
