#pragma once
// The shared static settings as the setup dialog's controls hold them (list positions,
// item data, texts, ticks): read from a setup when the dialog fills, written back by OK.
// The widgets are the family dialog's (SharedSettingControls builds them); what they mean
// is here, so that it is testable without a display.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "process/core/StaticSettings.h"

namespace vel::process {

struct SharedDialogValues {
  std::string BerIntegration;         // cmbBerIntegration: the entry text
  int32_t EqualizerIndex = 0;         // cmbEqualizer
  std::string LevelUnit;              // cmbLevelUnit
  int32_t ReferenceIndex = 0;         // cmbReference
  int32_t ZinData = 0;                // cmbZin: item data
  bool HiACP = false;                 // chkHiACP
  int32_t SawBwData = 0;              // cmbSawBw: item data
  std::string DefaultSymbolRate;      // txtDefaultSymbolRate, MSymb/s
  std::string MaxSettlingTime;        // txtMaxSettlingTime, seconds
  bool AutoShoulderSAW = false;       // chkAutoShoulderSAW
  bool CoupleDisplayAndSave = false;  // chkCouple
};

// Every shared value as the dialog shows it, numbers in the user's locale.
SharedDialogValues ReadSharedDialogValues(const SharedSettingsModel& setup);
// The given settings, in the given order, into the setup (a family writes its own between).
void WriteSharedDialogValues(SharedSettingsModel& setup, const SharedDialogValues& values,
                             std::initializer_list<SharedSetting> settings);

}  // namespace vel::process
