#pragma once
// The family Cx values of the setup dialog's settings and application pages as the
// controls hold them (list positions, item data, texts, ticks), read from a setup when
// the dialog fills and written back in the order OK writes them. The widgets are
// frmFreqList's; what they mean is here, so that it is testable without a display.
#include <cstdint>
#include <string>

#include "process/Cx/CxSetupModel.h"
#include "process/core/FreqSymbolRateCheck.h"
#include "process/core/StaticSettingsDialog.h"

namespace vel::process::cx {

// Pilot frequencies 42 to 1000.0000009 MHz, symbol rates 2 to 11 MSymb/s.
const process::FreqSymbolRateLimits& CxFreqLimits();

// The shared values and the rejection filter's.
struct CxDialogSettings : process::SharedDialogValues {
  bool RejFilt = false;           // chkRejFilt
  int32_t NotchWidthIndex = 0;    // cmbRegFiltNotchWidth
  std::string NotchFrequency;     // txtRegFiltNotchFreq, MHz
};

// The texts as the dialog shows them, numbers in the user's locale.
CxDialogSettings ReadCxDialogSettings(const CxSetupModel& setup);
// BerSamples, EqualizerState, LevelUnit, ReferenceSource, SawBw, RejFilt,
// RejFiltNotchWidth, RejFiltNotchFreq (also while the filter is off), Zin, HiACP,
// DefaultSymbolRate, MaxSettlingTime, AutoShoulderSAW, CoupleDisplayAndSave.
void WriteCxDialogSettings(CxSetupModel& setup, const CxDialogSettings& values);

// The notch frequency of a ticked rejection filter, MHz: 1.666 to 1.834; out of range
// shows the warning and gives false.
bool CheckNotchFrequency(double mhz);

}  // namespace vel::process::cx
