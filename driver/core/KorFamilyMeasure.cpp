// Measurements and methods every family's receiver answers alike: the RF level, the RF
// signal state, the alarm register's reset, and the noise generator's second name.
#include "driver/core/KorFamilyDriver.h"

namespace vel::driver {

// The level is measured in every mode.
double KorFamilyDriver::MeasureRfLevel() {
  const PropertySpec row{.name = "MeasureRfLevel", .query = mWords.rfLevelQuery};
  return GetNumber(row);
}

bool KorFamilyDriver::StateSignal() {
  // "UND" accepts the receiver's "UNDER"; its words for no signal are no signal. A reply it
  // could not read claims none: at the last try it fails the read with what came.
  const PropertySpec row{
      .name = "StateSignal",
      .query = mWords.stateSignalQuery,
      .expect = "OK,UND,NORF,OVER",
      .replies = {{1, "OK"}},
      .unknown = Unrecognised::ZeroIfSaid,
  };
  return GetWord(row) == 1;
}

void KorFamilyDriver::AlarmRegisterClear() {
  // The receiver needs a moment before the cleared register counts again. Every failure,
  // 40006 included, is reported as the method's own.
  const PropertySpec row{
      .name = "AlarmRegisterClear",
      .header = mWords.alarmResetCommand,
      .wait = 3,
      .failText = "AlarmRegisterClear method failed",
      .pass40006 = false,
  };
  Method(row);
}

double KorFamilyDriver::MeasureNoiseGenerator() { return MeasureCdAddNoiseCn(); }
void KorFamilyDriver::setMeasureNoiseGenerator(double value) { setMeasureCdAddNoiseCn(value); }

}  // namespace vel::driver
