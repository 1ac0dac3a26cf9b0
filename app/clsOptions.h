#pragma once
// The main program's option record: the bound standard and the program-wide choices
// kept in the settings file.
#include <cstdint>
#include <string>

namespace vel {

struct clsOptions {
  std::string Model;              // family tag "Ax" .. "Ex"; empty before the first choice
  int32_t Mode = 0;               // VmModes number of the standard
  bool AutoName = true;           // results-file names generated, not asked for
  bool WarnIfExists = true;       // warn when the results file exists
  std::string Prefix = "VM";      // prefix of generated results-file names
  int16_t LoopPeriod = 0;         // repeat interval of a run, in LoopUnit
  std::string LoopUnit = "s";     // "s", "m", "h" or "d"
  bool LogErrorMessages = true;   // event category 4
  bool LogRemoteControlMessages = false;  // event categories 5 and 6
  bool ClearLogFiles = true;      // delete the event files at start-up
};

}  // namespace vel
