#pragma once
// The fixture of the clsKorDx tests against the scripted port: the driver with its state
// opened, and a way to set the driver's copy of the measurement mode.
#include <gtest/gtest.h>

#include <string>

#include "driver/Dx/clsKorDx.h"
#include "tests/driver/CxSettingsFixture.h"

namespace vel::test {

constexpr int32_t kWrongMode = vbObjectError + 2016;

class DxState : public DriverProbe<driver::dx::clsKorDx> {
 public:
  using KorDriver::mlngMeasureMode;
  using KorDriver::mstrIdentity;
  using KorDriver::mstrInstalledHardware;
  using KorDriver::mstrPostfix;
  using KorDriver::mstrResponseString;
  using driver::dx::clsKorDx::mblnAmplitudeJitterValid;
  using driver::dx::clsKorDx::mblnEchoPatternValid;
  using driver::dx::clsKorDx::mblnPhaseJitterValid;
};

class DxTest : public ScriptedDriverTest<DxState> {
 protected:
  // Sets the driver's copy of the measurement mode, as a successful MeasureMode let does.
  void InMode(driver::dx::KorMeasureModes mode) {
    driver.mlngMeasureMode = mode;
    driver.mblnMeasureModeValid = true;
  }
};

}  // namespace vel::test
