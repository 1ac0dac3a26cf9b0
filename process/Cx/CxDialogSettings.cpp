/*
 * Converts the setup's values to what the dialog's controls hold and back, and checks the notch
 * frequency's range. The setup keeps that frequency in Hz while the dialog shows MHz as text, so
 * reading divides by a million and writing multiplies.
 */
#include "process/Cx/CxDialogSettings.h"

#include "common/modFormat.h"
#include "common/modLocaleInfo.h"
#include "platform/runtime/Runtime.h"
#include "platform/win/MessageBox.h"

namespace vel::process::cx {

const process::FreqSymbolRateLimits& CxFreqLimits() {
  static const process::FreqSymbolRateLimits limits{42, 1000.0000009, 2, 11};
  return limits;
}

CxDialogSettings ReadCxDialogSettings(const CxSetupModel& setup) {
  CxDialogSettings v;
  // Assigns only the base part of v; the rejection filter's three members are filled below.
  static_cast<process::SharedDialogValues&>(v) = process::ReadSharedDialogValues(setup);
  v.RejFilt = setup.RejFilt() == 1;
  v.NotchWidthIndex = setup.RejFiltNotchWidth();
  // 1750000 Hz is shown as 1.75 MHz with six decimals, which keeps whole hertz.
  v.NotchFrequency = FormatInvariant(setup.RejFiltNotchFreq() / 1000000.0, "#0.000000", true);
  return v;
}

void WriteCxDialogSettings(CxSetupModel& setup, const CxDialogSettings& v) {
  process::WriteSharedDialogValues(setup, v,
                                   {SharedSetting::BerSamples, SharedSetting::EqualizerState, SharedSetting::LevelUnit,
                                    SharedSetting::ReferenceSource, SharedSetting::SawBw});
  setup.setRejFilt(v.RejFilt ? 1 : 0);
  setup.setRejFiltNotchWidth(v.NotchWidthIndex);
  // Not range-checked here: CheckNotchFrequency is a separate call, left to the caller.
  setup.setRejFiltNotchFreq(ValInvariant(v.NotchFrequency) * 1000000.0);
  process::WriteSharedDialogValues(setup, v,
                                   {SharedSetting::Zin, SharedSetting::HiACP, SharedSetting::DefaultSymbolRate,
                                    SharedSetting::MaxSettlingTime, SharedSetting::AutoShoulderSAW,
                                    SharedSetting::CoupleDisplayAndSave});
}

bool CheckNotchFrequency(double mhz) {
  // Both limits are allowed. A NaN fails both comparisons and so gets the warning too.
  if (mhz >= 1.666 && mhz <= 1.834) return true;
  MsgBox("Rejection Filter Notch Frequency is out of range\r\n\r\n Please enter a value between 1.666 and 1.834, expressed in MHz",
         vbExclamation | vbOKOnly, "Setup");
  return false;
}

}  // namespace vel::process::cx
