#pragma once
// The range and resolution check that the setup dialogs run on OK over the default symbol
// rate and every channel row. The receivers tune in 0.1 Hz steps and take symbol rates in
// 0.1 symbol/s steps (family Ax: 1000 symbol/s); a value between two steps is put on the
// grid (the frequency cut down, the symbol rate to the nearest step) and the user is told
// so. A family without a symbol-rate column (DVB-T) passes no symbol rate.
#include <cstdint>

namespace vel::process {

struct FreqSymbolRateLimits {
  double FrequencyLow = 0;   // MHz
  double FrequencyHigh = 0;  // MHz
  double SymbolRateLow = 0;  // MSymb/s
  double SymbolRateHigh = 0;
  // The symbol-rate grid's step (MSymb/s) and the pattern of a rounded symbol rate.
  double SymbolRateStep = 0.0000001;
  const char* SymbolRatePattern = "#0.0000000";
};

// Results of ValidateFreqAndSymbolRate.
enum FreqCheckResults : int16_t {
  FC_VALID = 1,             // both given values valid (and put on the grid)
  FC_FREQUENCY_RANGE = 2,   // the frequency is out of range (also when both are)
  FC_SYMBOLRATE_RANGE = 3,  // the symbol rate is out of range, the frequency valid or absent
};

// Either value may be null (not given). Out of range: one warning box titled "Setup"
// naming every value out of range, nothing changed. Otherwise each value is moved onto
// its grid in place, with an information box for each one that moved.
int16_t ValidateFreqAndSymbolRate(const FreqSymbolRateLimits& limits, double* frequency,
                                  double* symbolRate);

}  // namespace vel::process
