#include "process/core/FreqSymbolRateCheck.h"

#include <cmath>
#include <string>

#include "common/modFormat.h"
#include "platform/runtime/Runtime.h"
#include "platform/win/MessageBox.h"

namespace vel::process {

namespace {

// The grid step, 0.1 Hz in MHz and 0.1 symbol/s in MSymb/s.
constexpr double kResolution = 0.0000001;

// Numbers in the messages as the user writes them (the locale's decimal character).
std::string Shown(double value) { return FormatInvariant(value, {}, true); }

}  // namespace

int16_t ValidateFreqAndSymbolRate(const FreqSymbolRateLimits& limits, double* frequency,
                                  double* symbolRate) {
  std::string frequencyPart, symbolRatePart;
  if (frequency) {
    if (*frequency < limits.FrequencyLow)
      frequencyPart = "Frequency too low.";
    else if (*frequency > limits.FrequencyHigh)
      frequencyPart = "Frequency too high.";
  }
  if (symbolRate) {
    if (*symbolRate < limits.SymbolRateLow)
      symbolRatePart = "Symbol Rate too low.";
    else if (*symbolRate > limits.SymbolRateHigh)
      symbolRatePart = "Symbol Rate too high.";
  }

  // The resolution in the text is the grid step in Hz, 1e-7 x 1e6, which prints as 0.1.
  const std::string resolution = Shown(kResolution * 1000000.0);
  int16_t result = FC_VALID;
  std::string text;
  if (!frequencyPart.empty()) {
    text = frequencyPart + "\n\nPlease enter a value expressed in MHz between " + Shown(limits.FrequencyLow) +
           " and " + Shown(limits.FrequencyHigh) + ", to a resolution of " + resolution + " Hz.";
    result = FC_FREQUENCY_RANGE;
  }
  if (!symbolRatePart.empty()) {
    if (text.empty())
      result = FC_SYMBOLRATE_RANGE;
    else
      text += "\n\n";
    text += symbolRatePart + "\n\nPlease enter a value expressed in MSymb/s, between " +
            Shown(limits.SymbolRateLow) + " and " + Shown(limits.SymbolRateHigh) + ", to a resolution of " +
            resolution + " SPS.";
  }
  if (!text.empty()) {
    MsgBox(text, vbExclamation | vbOKOnly, "Setup");
    return result;
  }

  if (frequency) {
    const double f = *frequency;
    const double g = rt::Int((f - limits.FrequencyLow) / kResolution) * kResolution + limits.FrequencyLow;
    if (std::fabs(g - f) > 1e-12) {
      *frequency = g;
      MsgBox("Frequency rounded to " + FormatInvariant(g, "###0.0000000", true) + " MHz.", vbInformation,
             "Setup");
    }
  }
  if (symbolRate) {
    const double s = *symbolRate;
    const double g = rt::CLng((s - limits.SymbolRateLow) / kResolution) * kResolution + limits.SymbolRateLow;
    if (std::fabs(g - s) > 1e-12) {
      *symbolRate = g;
      MsgBox("Symbol Rate rounded to " + FormatInvariant(g, "#0.0000000", true) + " MSymb/s.", vbInformation,
             "Setup");
    }
  }
  return FC_VALID;
}

}  // namespace vel::process
