#include "process/qam/QamResults.h"

#include "common/modFormat.h"
#include "process/core/ResultsFile.h"
#include "process/core/StaticSettings.h"

namespace vel::process::qam {

namespace {

using process::SharedSetting;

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

std::string OwnValue(const QamSetupModel& s, int16_t type) {
  if (type == MP_ORDEROFQAM) return std::to_string(s.OrderOfQam());
  if (type == MP_ROLLOFFFACTOR) return process::QuoteField(FormatInvariant(s.RollOffFactor() / 100.0, {}, true));
  return "";
}

}  // namespace

void FillResultRow(const QamSetupModel& setup, process::ResultsTable& results, int32_t i) {
  results.SetText(rfValue, MP_USERFIELD, i, setup.UserField(i));
  results.SetText(rfValue, MP_FREQUENCY, i, FormatInvariant(setup.Frequency(i), "###.0000000", true));
  results.SetText(rfValue, MP_SYMBOLRATE, i, FormatInvariant(setup.SymbolRate(i), "#0.0000000", true));
  results.SetText(rfValue, MP_STATUS, i, "Un-measured");
}

std::vector<std::string> ResultsStaticLines(const QamSetupModel& setup, const std::string& sep,
                                            bool blnFreqAxisIsX) {
  return process::StaticResultsLines(
      setup, sep, blnFreqAxisIsX, kSharedLines, [&setup](int16_t type) { return OwnValue(setup, type); },
      process::EqualizerLine::Number);
}

}  // namespace vel::process::qam
