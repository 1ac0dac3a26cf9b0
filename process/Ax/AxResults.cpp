/*
 * Ties the family's type numbers to the shared settings and passes that table, with the order of
 * QAM and the roll-off, to the shared line builder, which returns the finished lines.
 */
#include "process/Ax/AxResults.h"

#include "process/core/StaticSettings.h"

namespace vel::process::ax {

namespace {

// Types 3 and 4 have no row here: ResultsStaticLines supplies their values separately.
const std::vector<process::StaticTypeRow> kSharedLines = {
    {MP_ZIN, SharedSetting::Zin},
    {MP_SAWBW, SharedSetting::SawBw},
    {MP_LEVELUNIT, SharedSetting::LevelUnit},
    {MP_REFERENCE, SharedSetting::ReferenceSource},
    {MP_BERSAMPLES, SharedSetting::BerSamples},
    {MP_MAXSETTLINGTIME, SharedSetting::MaxSettlingTime},
    {MP_XAXIS, SharedSetting::XAxis},
};

}  // namespace

std::vector<std::string> ResultsStaticLines(const AxSetupModel& setup, const std::string& sep, bool blnFreqAxisIsX) {
  // The demodulator's two settings as bare numbers.
  return process::StaticResultsLines(setup, sep, blnFreqAxisIsX, kSharedLines,
                                     process::QamResultsValues(setup, MP_ORDEROFQAM, MP_ROLLOFFFACTOR, false));
}

}  // namespace vel::process::ax
