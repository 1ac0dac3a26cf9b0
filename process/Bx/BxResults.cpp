/*
 * Turns a setup into results text: the starting cells of one table row and the static-setting
 * lines of the file header. For the lines, the shared builder gets a table of common settings and
 * a callback for the two that this family words itself, channel bandwidth and system optimisation.
 * The setup is only read.
 */
#include "process/Bx/BxResults.h"

#include "common/modFormat.h"
#include "process/core/ResultsFile.h"
#include "process/core/StaticSettings.h"

namespace vel::process::bx {

namespace {

// The settings the results file writes as every family does.
const std::vector<process::StaticTypeRow> kSharedLines = {
    {MP_ZIN, SharedSetting::Zin},
    {MP_HIACP, SharedSetting::HiACP},
    {MP_SAWBW, SharedSetting::SawBw},
    {MP_LEVELUNIT, SharedSetting::LevelUnit},
    {MP_REFERENCE, SharedSetting::ReferenceSource},
    {MP_BERSAMPLES, SharedSetting::BerSamples},
    {MP_AUTOSAW, SharedSetting::AutoShoulderSAW},
    {MP_MAXSETTLINGTIME, SharedSetting::MaxSettlingTime},
    {MP_XAXIS, SharedSetting::XAxis},
};

// The DVB-T settings; the fixed columns have no line.
std::string OwnValue(const BxSetupModel& s, int16_t type) {
  // Written as a bare number, whereas the optimisation texts below go through QuoteField.
  if (type == MP_CHANBW) return std::to_string(s.ChanBw());
  if (type != MP_SYSTOPT) return "";
  switch (s.SystOpt()) {
    case 0: return process::QuoteField("Mobile");
    case 1: return process::QuoteField("Stationary Fast / SFN");
    case 2: return process::QuoteField("Stationary Slow / High Noise");
    case 3: return process::QuoteField("Stationary Slow / Laboratory");
    // A stored value outside 0 to 3 has no wording, so it yields an empty text and thereby no
    // line.
    default: return "";
  }
}

}  // namespace

void FillResultRow(const BxSetupModel& setup, process::ResultsTable& results, int32_t i) {
  results.SetText(rfValue, MP_USERFIELD, i, setup.UserField(i));
  results.SetText(rfValue, MP_FREQUENCY, i, FormatInvariant(setup.Frequency(i), "###.0000000", true));
  // The setup stores priorities without a range test; 1 shows as High and whatever else is stored
  // as Low.
  results.SetText(rfValue, MP_PRIORITY, i, setup.Priority(i) == 1 ? "High" : "Low");
  // A starting text: Measure overwrites this cell with its progress and then the closing status.
  results.SetText(rfValue, MP_STATUS, i, "Un-measured");
}

std::vector<std::string> ResultsStaticLines(const BxSetupModel& setup, const std::string& sep,
                                            bool blnFreqAxisIsX) {
  return process::StaticResultsLines(setup, sep, blnFreqAxisIsX, kSharedLines,
                                     [&setup](int16_t type) { return OwnValue(setup, type); });
}

}  // namespace vel::process::bx
