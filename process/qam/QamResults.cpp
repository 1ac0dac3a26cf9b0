/*
 * Copies setup values into the results as text: a channel's fixed cells before it is measured, and
 * the header's static lines, which the shared core builds from the table below plus the
 * QAM-specific values.
 */
#include "process/qam/QamResults.h"

#include "common/modFormat.h"
#include "process/core/ResultsFile.h"
#include "process/core/StaticSettings.h"

namespace vel::process::qam {

namespace {

// Order of QAM and roll-off factor are absent here because ResultsStaticLines passes them
// separately.
const std::vector<process::StaticTypeRow> kSharedLines = {
    {MP_ZIN, SharedSetting::Zin},
    {MP_SAWBW, SharedSetting::SawBw},
    {MP_LEVELUNIT, SharedSetting::LevelUnit},
    {MP_REFERENCE, SharedSetting::ReferenceSource},
    {MP_EQUALIZER, SharedSetting::EqualizerState},
    {MP_BERSAMPLES, SharedSetting::BerSamples},
    {MP_AUTOSAW, SharedSetting::AutoShoulderSAW},
    {MP_MAXSETTLINGTIME, SharedSetting::MaxSettlingTime},
    {MP_XAXIS, SharedSetting::XAxis},
};

}  // namespace

void FillResultRow(const QamSetupModel& setup, process::ResultsTable& results, int32_t i) {
  results.SetText(rfValue, MP_USERFIELD, i, setup.UserField(i));
  // Seven decimals of a value in MHz resolve 0.1 Hz.
  results.SetText(rfValue, MP_FREQUENCY, i, FormatInvariant(setup.Frequency(i), "###.0000000", true));
  // Same pattern as SymbolRatePattern in QamMeasureTypes; change both together.
  results.SetText(rfValue, MP_SYMBOLRATE, i, FormatInvariant(setup.SymbolRate(i), "#0.0000000", true));
  // Stands until Measure overwrites this cell with "Synchronising".
  results.SetText(rfValue, MP_STATUS, i, "Un-measured");
}

std::vector<std::string> ResultsStaticLines(const QamSetupModel& setup, const std::string& sep,
                                            bool blnFreqAxisIsX) {
  return process::StaticResultsLines(
      setup, sep, blnFreqAxisIsX, kSharedLines, process::QamResultsValues(setup, MP_ORDEROFQAM, MP_ROLLOFFFACTOR, true),
      process::EqualizerLine::Number);
}

}  // namespace vel::process::qam
