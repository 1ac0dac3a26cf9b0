// The Ax setup object: its measuring types, its lock probes, the static-settings lines of
// its results file.
#include "process/Ax/clsSetup.h"

#include "process/Ax/AxResults.h"
#include "process/Ax/AxSetupFile.h"

namespace vel::process::ax {

// LockStates holds three entries, matching the k = 0 to 2 loops of Measure, so the two change
// together. AxFileLayout is passed as a function, not as its result.
clsSetup::clsSetup()
    : ProcessPlugin(process::MeasureTypes{.FirstFixed = MP_FIRSTFIXED,
                                          .Last = MP_LAST,
                                          .Status = MP_STATUS,
                                          .LockStates = {MP_REF, MP_SYNC, MP_DATA},
                                          .SymbolRatePattern = "#0.000",
                                          .StaticRows = {},
                                          .Equalizer = process::EqualizerLine::Words,
                                          .LockWaitMarkers = false},
                    AxFileLayout) {}

std::vector<std::string> clsSetup::ResultsStaticLines(const std::string& sep, bool blnFreqAxisIsX) {
  // The ax:: prefix is needed: inside the class the bare name finds this two-argument member and
  // hides the free function.
  return ax::ResultsStaticLines(*this, sep, blnFreqAxisIsX);
}

// The probes are matched by position, so their order must stay. They hold references to the driver
// object and to this setup, and must not outlive either.
process::LockProbes clsSetup::Probes() {
  auto& kor = Kor();
  return process::LockProbes{
      [&kor] { return kor.StateSignal(); },
      [&kor] { return kor.ReferenceLocked(); },
      // Both are read, whatever the first says.
      [&kor] {
        const bool symbolClockLost = kor.MeasureSymbolRateUnSync();
        const bool carrierLost = kor.MeasureCarrierUnSync();
        return !symbolClockLost && !carrierLost;
      },
      [&kor] { return !kor.MeasureFrameUnSync(); },
      [this, &kor] {
        // With the reference source at 0, a new setup's value, this is false even when the option
        // is installed.
        return kor.InstalledHardware().find("EXTREF") != std::string::npos && ReferenceSource() == 1;
      }};
}

}  // namespace vel::process::ax
