/*
 * Translates the shared static settings between the setup's own types and the texts, positions and
 * ticks that the dialog's controls hold. Reading fills every field in one go. Writing touches just
 * the settings the caller names, one at a time in the order given, so a family can leave out those
 * it has no control for; numbers held as text are parsed on the way back.
 */
#include "process/core/StaticSettingsDialog.h"

#include "common/modFormat.h"
#include "common/modLocaleInfo.h"
#include "platform/runtime/Runtime.h"
#include "process/core/SetupDialogRows.h"

namespace vel::process {

SharedDialogValues ReadSharedDialogValues(const SharedSettingsModel& setup) {
  SharedDialogValues v;
  v.BerIntegration = std::to_string(setup.BerSamples());
  v.EqualizerIndex = setup.EqualizerState();
  v.LevelUnit = setup.LevelUnit();
  v.ReferenceIndex = setup.ReferenceSource();
  v.ZinData = setup.Zin();
  // The setup gives this flag as a number and just 1 counts as ticked: a 2 would read as false and
  // be written back as 0.
  v.HiACP = setup.HiACP() == 1;
  v.SawBwData = setup.SawBw();
  v.DefaultSymbolRate = SymbolRateText(setup.DefaultSymbolRate());
  v.MaxSettlingTime = FormatInvariant(setup.MaxSettlingTime(), "#0", true);
  v.AutoShoulderSAW = setup.AutoShoulderSAW() == 1;
  v.CoupleDisplayAndSave = setup.CoupleDisplayAndSave();
  return v;
}

void WriteSharedDialogValues(SharedSettingsModel& setup, const SharedDialogValues& v,
                             std::initializer_list<SharedSetting> settings) {
  for (SharedSetting s : settings) {
    switch (s) {
      case SharedSetting::BerSamples: setup.setBerSamples(rt::CLng(ValInvariant(v.BerIntegration))); break;
      case SharedSetting::EqualizerState: setup.setEqualizerState(v.EqualizerIndex); break;
      case SharedSetting::LevelUnit: setup.setLevelUnit(v.LevelUnit); break;
      case SharedSetting::ReferenceSource: setup.setReferenceSource(v.ReferenceIndex); break;
      case SharedSetting::SawBw: setup.setSawBw(v.SawBwData); break;
      case SharedSetting::Zin: setup.setZin(v.ZinData); break;
      case SharedSetting::HiACP: setup.setHiACP(v.HiACP ? 1 : 0); break;
      case SharedSetting::DefaultSymbolRate: setup.setDefaultSymbolRate(ValInvariant(v.DefaultSymbolRate)); break;
      case SharedSetting::MaxSettlingTime: setup.setMaxSettlingTime(rt::CLng(ValInvariant(v.MaxSettlingTime))); break;
      case SharedSetting::AutoShoulderSAW: setup.setAutoShoulderSAW(v.AutoShoulderSAW ? 1 : 0); break;
      case SharedSetting::CoupleDisplayAndSave: setup.setCoupleDisplayAndSave(v.CoupleDisplayAndSave); break;
      // The X axis choice has no field in SharedDialogValues, so naming it in the list writes
      // nothing.
      case SharedSetting::XAxis: break;
    }
  }
}

}  // namespace vel::process
