#pragma once
// The fixture of the clsKorAx tests against the scripted port: the driver with its state
// opened, and a way to set the driver's copies of the measurement mode and the options.
#include <gtest/gtest.h>

#include <string>

#include "driver/Ax/clsKorAx.h"
#include "tests/driver/CxSettingsFixture.h"

namespace vel::test {

class AxState : public DriverProbe<driver::ax::clsKorAx> {
 public:
  using KorDriver::mlngMeasureMode;
  using KorDriver::mstrIdentity;
  using KorDriver::mstrInstalledHardware;
  using KorDriver::mstrPostfix;
  using KorDriver::mstrResponseString;
};

class AxTest : public ScriptedDriverTest<AxState> {
 protected:
  // Sets the driver's copy of the measurement mode, as a successful MeasureMode let does.
  void InMode(driver::ax::KorMeasureModes mode) {
    driver.mlngMeasureMode = mode;
    driver.mblnMeasureModeValid = true;
  }
  // Sets the driver's copy of the option list, as a first InstalledHardware get does.
  void WithOptions(const std::string& list) {
    driver.mstrInstalledHardware = list;
    driver.mblnInstalledHardwareValid = true;
  }
  // Sets the driver's copy of the identity (its firmware is field 3).
  void WithFirmware(const std::string& version) {
    driver.mstrIdentity = "QADMON,KOR,100052/011," + version;
    driver.mblnIdentityValid = true;
  }
};

}  // namespace vel::test
