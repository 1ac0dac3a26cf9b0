#pragma once
// The fixture of the clsKorBx tests against the scripted port: the driver with its
// state opened, and the exchanges every gated member begins with.
#include <gtest/gtest.h>

#include <string>

#include "driver/Bx/clsKorBx.h"
#include "tests/driver/CxSettingsFixture.h"

namespace vel::test {

constexpr int32_t kBadMeasureMode = vbObjectError + 2016;
constexpr int32_t kBadCodeRateMode = vbObjectError + 2025;

class BxState : public DriverProbe<driver::bx::clsKorBx> {
 public:
  using KorDriver::mlngMeasureMode;
  using KorDriver::mstrIdentity;
  using KorDriver::mstrInstalledHardware;
  using driver::bx::clsKorBx::mblnImpulseResponseValid;
};

class BxTest : public ScriptedDriverTest<BxState> {
 protected:
  // Sets the driver's copy of the measurement mode, as a successful MeasureMode let does.
  void InMode(driver::bx::KorMeasureModes mode) {
    driver.mlngMeasureMode = mode;
    driver.mblnMeasureModeValid = true;
  }
};

// The code-rate-mode query that every gated member sends first.
inline Wire CodeRateMode(const std::string& word) { return Wire().ask("SENSE:DVBT:CODE:RATE:MODE?", word); }

}  // namespace vel::test
