#include "process/Ax/AxResults.h"

#include "common/modFormat.h"
#include "process/core/StaticSettings.h"

namespace vel::process::ax {

namespace {

using process::SharedSetting;

const std::vector<process::StaticTypeRow> kSharedLines = {
    {MP_ZIN, SharedSetting::Zin},
    {MP_SAWBW, SharedSetting::SawBw},
    {MP_LEVELUNIT, SharedSetting::LevelUnit},
    {MP_REFERENCE, SharedSetting::ReferenceSource},
    {MP_BERSAMPLES, SharedSetting::BerSamples},
    {MP_MAXSETTLINGTIME, SharedSetting::MaxSettlingTime},
    {MP_XAXIS, SharedSetting::XAxis},
};

// The demodulator's settings, as bare numbers: the order (0 when the receiver chooses it)
// and the roll-off factor in the user's number format (15 gives 0.15, or 0,15).
std::string OwnValue(const AxSetupModel& s, int16_t type) {
  if (type == MP_ORDEROFQAM) return std::to_string(s.OrderOfQam());
  if (type == MP_ROLLOFFFACTOR) return FormatInvariant(s.RollOffFactor() / 100.0, {}, true);
  return "";
}

}  // namespace

std::vector<std::string> ResultsStaticLines(const AxSetupModel& setup, const std::string& sep, bool blnFreqAxisIsX) {
  return process::StaticResultsLines(setup, sep, blnFreqAxisIsX, kSharedLines,
                                     [&setup](int16_t type) { return OwnValue(setup, type); });
}

}  // namespace vel::process::ax
