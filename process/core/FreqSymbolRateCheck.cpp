#include "process/core/FreqSymbolRateCheck.h"

#include <cmath>
#include <optional>
#include <string>

#include "common/modFormat.h"
#include "platform/runtime/Runtime.h"
#include "platform/win/MessageBox.h"

namespace vel::process {

namespace {

// The frequency grid's step, 0.1 Hz in MHz.
constexpr double kResolution = 0.0000001;
// How far from a grid step a value still counts as on it, in steps. A value typed with at
// most seven decimals lies within a few 1e-6 steps of its step in binary floating point;
// one with more decimals lies at least 0.001 step away.
constexpr double kOnGridTolerance = 0.0001;

// The value put on the grid that starts at `low`: cut down, or to the nearest step
// (halves to even); nullopt when it is on the grid already. The step count is taken in
// decimal, so that a value on the grid is never moved by the binary rounding of the
// division, and the result is the double nearest the decimal step.
std::optional<double> OnGrid(double value, double low, double step, bool nearest) {
  // Steps of the grid per unit (MHz or MSymb/s).
  const double stepsPerUnit = std::round(1.0 / step);
  const double steps = (value - low) * stepsPerUnit;
  const double whole = std::round(steps);
  if (std::fabs(steps - whole) <= kOnGridTolerance) return std::nullopt;
  const double n = nearest ? static_cast<double>(rt::CLng(steps)) : std::floor(steps);
  return (std::round(low * stepsPerUnit) + n) / stepsPerUnit;
}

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

  // The resolutions in the text are the grid steps in Hz and symbols per second: 1e-7 x 1e6
  // prints as 0.1.
  const std::string resolution = Shown(kResolution * 1000000.0);
  const std::string symbolResolution = Shown(limits.SymbolRateStep * 1000000.0);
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
            symbolResolution + " SPS.";
  }
  if (!text.empty()) {
    MsgBox(text, vbExclamation | vbOKOnly, "Setup");
    return result;
  }

  if (frequency) {
    if (auto g = OnGrid(*frequency, limits.FrequencyLow, kResolution, false)) {
      *frequency = *g;
      MsgBox("Frequency rounded to " + FormatInvariant(*g, "###0.0000000", true) + " MHz.", vbInformation,
             "Setup");
    }
  }
  if (symbolRate) {
    if (auto g = OnGrid(*symbolRate, limits.SymbolRateLow, limits.SymbolRateStep, true)) {
      *symbolRate = *g;
      MsgBox("Symbol Rate rounded to " + FormatInvariant(*g, limits.SymbolRatePattern, true) + " MSymb/s.", vbInformation,
             "Setup");
    }
  }
  return FC_VALID;
}

}  // namespace vel::process
