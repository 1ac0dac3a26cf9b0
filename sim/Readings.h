#pragma once
// Readings that every family's receiver gives the same way, each over its family's own
// headers (Readings.cpp): numbers as the receiver writes them, the RF level in the level
// unit set, and the measurements that the receiver takes time over, a crest-factor
// acquisition and spectrum sweeps averaged, which start from nothing whenever the receiver
// is retuned or enters their mode anew, so that a later channel waits for them as the
// first one did.
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vel::sim {

class Receiver;

// A number with `decimals` places and "." as the decimal point, whatever the locale of the
// process the receiver runs in: "-44.60" for (-44.6, 2).
std::string Fixed(double value, int decimals);

// The level at every simulated receiver's input, in dBuV (50 ohm).
constexpr double kInputLevelDbuv = 62.4;
// The input level in the unit of "UNIT:LEVEL:POWER", with the unit in brackets:
// "62.4 (dBuV)", "-44.6 (dBm)", "2.4 (dBmV)", "1.318 (mV)".
std::string LevelReply(const Receiver& rx);
// Answers `query` with LevelReply() in every measurement mode.
void LevelReading(Receiver& r, const std::string& query);

// Where the measurement selected by the family's mode header stands; the measurements
// below count from 0 again after any command in `restartOn`.
struct Running {
  std::string modeHeader;              // "SENS:DVBT:MEAS"
  std::vector<std::string> restartOn;  // the mode header and the tuning command(s)
};

// A measurement acquired in `modes` ("---" in the others): its progress query answers
// `step` % more with each look, up to 100. The progress is kept under `key`.
struct Acquisition {
  std::string progress;         // "READ:DVBT:AVERAGE:PROGRESS?"
  std::set<std::string> modes;  // {"PAR"}
  int step = 25;
  std::string key;              // "SIM:STATE:BX:AVERAGE"
};
void InstallAcquisition(Receiver& r, const Running& running, const Acquisition& acquisition);
// True once the acquisition kept under `key` has reached 100 %.
bool Acquired(const Receiver& rx, const std::string& key);

// The crest-factor acquisition of the modes ADIS, CCDF and CENV, 25 % with each look;
// the crest factors read "---" until it is complete and outside those modes.
struct CrestAcquisition {
  std::string progress;                                     // "READ:DVBT:CRES:ACQ?"
  std::vector<std::pair<std::string, std::string>> values;  // query and value once acquired
};
void InstallCrestAcquisition(Receiver& r, const Running& running, const CrestAcquisition& crest);

// Spectrum sweeps averaged: "<switch> ON|OFF" and "<switch>:COUN <n>" (1 to 999) start
// the averaging afresh; the count query answers ten sweeps more with each look, up to the
// count set, and `off` while averaging is off; "---" outside `modes` (none: every mode).
struct SpectrumAveraging {
  std::string averageSwitch;    // "SENS:DVBT:SPEC:AVG"
  std::string taken;            // "READ:DVBT:SPEC:AVG:COUN?"
  std::set<std::string> modes;  // where the count is read
  std::string off;              // the count while averaging is off
};
void InstallSpectrumAveraging(Receiver& r, const Running& running, const SpectrumAveraging& averaging);

}  // namespace vel::sim
