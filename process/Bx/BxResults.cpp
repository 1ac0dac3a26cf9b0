#include "process/Bx/BxResults.h"

#include "common/modFormat.h"
#include "process/core/ResultsFile.h"

namespace vel::process::bx {

namespace {

std::string Quoted(const char* text) { return process::QuoteField(text); }

std::string OffOn(int32_t value) { return value == 0 ? Quoted("Off") : value == 1 ? Quoted("On") : ""; }

std::string StaticValue(const BxSetupModel& s, int16_t type, bool blnFreqAxisIsX) {
  switch (type) {
    case MP_ZIN:
      switch (s.Zin()) {
        case 2: return Quoted("Receiver");
        case 4: return Quoted("Demod (50 ohm)");
        case 50: return Quoted("Receiver (50 ohm)");
        case 75: return Quoted("Receiver (75 ohm)");
        case 128: return Quoted("IF");
        default: return "";
      }
    case MP_HIACP: return OffOn(s.HiACP());
    case MP_SAWBW: return s.SawBw() == 0 ? Quoted("Off") : std::to_string(s.SawBw());
    case MP_CHANBW: return std::to_string(s.ChanBw());
    case MP_REFERENCE:
      return s.ReferenceSource() == 0 ? Quoted("Internal") : s.ReferenceSource() == 1 ? Quoted("External") : "";
    case MP_BERSAMPLES: return std::to_string(s.BerSamples());
    case MP_SYSTOPT:
      switch (s.SystOpt()) {
        case 0: return Quoted("Mobile");
        case 1: return Quoted("Stationary Fast / SFN");
        case 2: return Quoted("Stationary Slow / High Noise");
        case 3: return Quoted("Stationary Slow / Laboratory");
        default: return "";
      }
    case MP_AUTOSAW: return OffOn(s.AutoShoulderSAW());
    case MP_MAXSETTLINGTIME: return std::to_string(s.MaxSettlingTime());
    case MP_XAXIS: return Quoted(blnFreqAxisIsX ? "True" : "False");
    default: return "";  // the level unit and the fixed columns
  }
}

}  // namespace

void FillResultRow(const BxSetupModel& setup, process::ResultsTable& results, int32_t i) {
  results.SetText(rfValue, MP_USERFIELD, i, setup.UserField(i));
  results.SetText(rfValue, MP_FREQUENCY, i, FormatInvariant(setup.Frequency(i), "###.0000000", true));
  results.SetText(rfValue, MP_PRIORITY, i, setup.Priority(i) == 1 ? "High" : "Low");
  results.SetText(rfValue, MP_STATUS, i, "Un-measured");
}

std::vector<std::string> ResultsStaticLines(const BxSetupModel& setup, const std::string& sep,
                                            bool blnFreqAxisIsX) {
  std::vector<std::string> lines;
  for (int16_t pos = 1; pos <= MP_LASTFIXED; ++pos) {
    const int16_t type = setup.Order(pos);
    if (type < 1 || type > setup.Count() || !setup.Parameter(MP_SAVE, type)) continue;
    const std::string value = StaticValue(setup, type, blnFreqAxisIsX);
    if (!value.empty()) lines.push_back(process::QuoteField(setup.Caption(type)) + sep + value);
  }
  return lines;
}

}  // namespace vel::process::bx
