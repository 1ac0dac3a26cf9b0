#pragma once
// Building blocks of the settings a simulated receiver reads back as they were written
// (Settings.cpp), for every family's command set. A command outside a setting's words or
// range is refused with a receiver error and leaves the setting as it was.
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

// The settings every family's receiver shares (CommonCommands.cpp): input route and
// impedance, the receiver's and the demodulator's attenuators, the reference source and
// its lock, the level unit and the clock.
void InstallCommonCommands(Receiver& r);

}  // namespace vel::sim
