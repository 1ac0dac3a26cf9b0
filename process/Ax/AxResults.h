#pragma once
// The static-settings lines of the family Ax results file's header: each saved setting's
// caption and value field; a setting without a text for its value writes no line, nor
// does the level unit (it is in the RF level's caption). The X-axis line is the call's
// orientation.
#include <string>
#include <vector>

#include "process/Ax/AxSetupModel.h"

namespace vel::process::ax {

std::vector<std::string> ResultsStaticLines(const AxSetupModel& setup, const std::string& sep, bool blnFreqAxisIsX);

}  // namespace vel::process::ax
