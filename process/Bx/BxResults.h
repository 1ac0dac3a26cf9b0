#pragma once
// What the Bx results table and results file hold of the setup: the fixed cells of a reset
// row (user field, frequency, priority, "Un-measured") and the static-settings lines of
// the results file's header.
#include <cstdint>
#include <string>
#include <vector>

#include "process/Bx/BxSetupModel.h"
#include "process/core/ResultsTable.h"

namespace vel::process::bx {

// Fills the fixed cells of row `lngRow` from the channel list (the table has cleared it).
void FillResultRow(const BxSetupModel& setup, process::ResultsTable& results, int32_t lngRow);

// The static-settings lines, for display positions 1 to 14: each saved setting's caption
// and value; a setting without a text for its value writes no line, nor does the level
// unit (it is in the RF level's caption). The X-axis line is the call's orientation.
std::vector<std::string> ResultsStaticLines(const BxSetupModel& setup, const std::string& sep,
                                            bool blnFreqAxisIsX);

}  // namespace vel::process::bx
