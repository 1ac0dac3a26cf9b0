#pragma once
// The fixture of the clsKorEx tests against the scripted port: the driver with its state
// opened, and a way to set the driver's copy of the measurement mode.
#include <gtest/gtest.h>

#include "driver/Ex/clsKorEx.h"
#include "tests/driver/CxSettingsFixture.h"

namespace vel::test {

class ExState : public DriverProbe<driver::ex::clsKorEx> {
 public:
  using KorDriver::mlngMeasureMode;
  using KorDriver::mstrIdentity;
  using KorDriver::mstrInstalledHardware;
  using driver::ex::clsKorEx::mblnEchoPatternValid;
};

class ExTest : public ScriptedDriverTest<ExState> {
 protected:
  // Sets the driver's copy of the measurement mode, as a successful MeasureMode let does.
  void InMode(driver::ex::KorMeasureModes mode) {
    driver.mlngMeasureMode = mode;
    driver.mblnMeasureModeValid = true;
  }
  // The caches a change of standard drops, all valid.
  void CachesValid() {
    driver.mblnMeasureModeValid = driver.mblnInstalledHardwareValid = driver.mblnEchoPatternValid = true;
  }
  bool AnyCacheValid() {
    return driver.mblnMeasureModeValid || driver.mblnInstalledHardwareValid || driver.mblnEchoPatternValid;
  }
  bool AllCachesValid() {
    return driver.mblnMeasureModeValid && driver.mblnInstalledHardwareValid && driver.mblnEchoPatternValid;
  }
};

}  // namespace vel::test
