#include "process/Cx/CxDialogSettings.h"

#include "common/modFormat.h"
#include "common/modLocaleInfo.h"
#include "platform/runtime/Runtime.h"
#include "platform/win/MessageBox.h"
#include "process/core/SetupDialogRows.h"

namespace vel::process::cx {

const process::FreqSymbolRateLimits& CxFreqLimits() {
  static const process::FreqSymbolRateLimits limits{42, 1000.0000009, 2, 11};
  return limits;
}

CxDialogSettings ReadCxDialogSettings(const CxSetupModel& setup) {
  CxDialogSettings v;
  v.BerIntegration = std::to_string(setup.BerSamples());
  v.EqualizerIndex = setup.EqualizerState();
  v.LevelUnit = setup.LevelUnit();
  v.ReferenceIndex = setup.ReferenceSource();
  v.ZinData = setup.Zin();
  v.HiACP = setup.HiACP() == 1;
  v.SawBwData = setup.SawBw();
  v.RejFilt = setup.RejFilt() == 1;
  v.NotchWidthIndex = setup.RejFiltNotchWidth();
  v.NotchFrequency = FormatInvariant(setup.RejFiltNotchFreq() / 1000000.0, "#0.000000", true);
  v.DefaultSymbolRate = process::SymbolRateText(setup.DefaultSymbolRate());
  v.MaxSettlingTime = FormatInvariant(setup.MaxSettlingTime(), "#0", true);
  v.AutoShoulderSAW = setup.AutoShoulderSAW() == 1;
  v.CoupleDisplayAndSave = setup.CoupleDisplayAndSave();
  return v;
}

void WriteCxDialogSettings(CxSetupModel& setup, const CxDialogSettings& v) {
  setup.setBerSamples(rt::CLng(ValInvariant(v.BerIntegration)));
  setup.setEqualizerState(v.EqualizerIndex);
  setup.setLevelUnit(v.LevelUnit);
  setup.setReferenceSource(v.ReferenceIndex);
  setup.setSawBw(v.SawBwData);
  setup.setRejFilt(v.RejFilt ? 1 : 0);
  setup.setRejFiltNotchWidth(v.NotchWidthIndex);
  setup.setRejFiltNotchFreq(ValInvariant(v.NotchFrequency) * 1000000.0);
  setup.setZin(v.ZinData);
  setup.setHiACP(v.HiACP ? 1 : 0);
  setup.setDefaultSymbolRate(ValInvariant(v.DefaultSymbolRate));
  setup.setMaxSettlingTime(rt::CLng(ValInvariant(v.MaxSettlingTime)));
  setup.setAutoShoulderSAW(v.AutoShoulderSAW ? 1 : 0);
  setup.setCoupleDisplayAndSave(v.CoupleDisplayAndSave);
}

bool CheckNotchFrequency(double mhz) {
  if (mhz >= 1.666 && mhz <= 1.834) return true;
  MsgBox("Rejection Filter Notch Frequency is out of range\r\n\r\n Please enter a value between 1.666 and 1.834, expressed in MHz",
         vbExclamation | vbOKOnly, "Setup");
  return false;
}

}  // namespace vel::process::cx
