// The lock states a measurement waits for, and the carrier's frequency offset. The
// RF signal state (StateSignal) and the reference lock are every family's.
#include "driver/qam/clsKorQam.h"

namespace vel::driver::qam {
namespace {

using driver::PropertySpec;

// The receiver answers whether the loop is locked; the members report a loss of lock.
// A reply that is no truth value ("---" after the repeats included) fails the read.
const PropertySpec kMeasureCarrierLoopOutOfLock{
    .name = "MeasureCarrierLoopOutOfLock",
    .query = "READ:QAM:DEM:LOCK?",
    .negate = true,
};
const PropertySpec kMeasureMpegTsUnSync{
    .name = "MeasureMpegTsUnSync",
    .query = "READ:QAM:FEC:LOCK?",
    .negate = true,
};

// In korNORM only; a failed mode read fails the offset read.
const PropertySpec kMeasureFrequencyOffset{
    .name = "MeasureFrequencyOffset",
    .query = "READ:QAM:FREQUENCY:OFFSET?",
    .modes = {korNORM},
    .guardArmed = true,
};

}  // namespace

// An echo pattern measured before a loss of lock no longer describes the channel.
driver::Hooks clsKorQam::LossOfLockDrops() {
  return {.onValue = [this](double lost) {
    if (lost != 0) SignalPathChanged();
  }};
}

bool clsKorQam::MeasureCarrierLoopOutOfLock() { return GetBool(kMeasureCarrierLoopOutOfLock, LossOfLockDrops()); }
bool clsKorQam::MeasureMpegTsUnSync() { return GetBool(kMeasureMpegTsUnSync, LossOfLockDrops()); }

double clsKorQam::MeasureFrequencyOffset() { return GetNumber(kMeasureFrequencyOffset); }

}  // namespace vel::driver::qam
