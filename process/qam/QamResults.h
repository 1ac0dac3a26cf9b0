#pragma once
// What the results table and results file of a J.83 QAM family hold of the setup: the
// fixed cells of a reset row (user field, frequency, symbol rate, "Un-measured") and the
// static-settings lines of the results file's header.
#include <cstdint>
#include <string>
#include <vector>

#include "process/qam/QamSetupModel.h"
#include "process/core/ResultsTable.h"

namespace vel::process::qam {

// Fills the fixed cells of row `lngRow` from the channel list (the table has cleared it).
void FillResultRow(const QamSetupModel& setup, process::ResultsTable& results, int32_t lngRow);

// The static-settings lines, for display positions 1 to 14. The equaliser is written as
// its number; the roll-off factor as a decimal in the user's locale, quoted, since its
// decimal comma may be the list separator.
std::vector<std::string> ResultsStaticLines(const QamSetupModel& setup, const std::string& sep,
                                            bool blnFreqAxisIsX);

}  // namespace vel::process::qam
