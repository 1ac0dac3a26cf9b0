// Bit error ratios before and after Reed-Solomon decoding and the lock states the
// measurement waits for. None of them depends on the measurement mode. The 10 MHz
// reference state (ReferenceLocked) is every family's and lives in the core.
#include "driver/Cx/clsKorCx.h"

namespace vel::driver::cx {
namespace {

using driver::PropertySpec;
using driver::Unrecognised;

const PropertySpec kMeasureResetBer{.name = "MeasureResetBer", .header = "SENS:ATSC:BER:RES"};

// The ratio comes first, the integration progress in brackets behind it.
const PropertySpec kMeasureBerBeforeRS{.name = "MeasureBerBeforeRS", .query = "READ:ATSC:BER:BRS?"};
const PropertySpec kMeasureBerAfterRS{.name = "MeasureBerAfterRS", .query = "READ:ATSC:BER:ARS?"};

// The receiver answers whether the loop is locked; the members report a loss of lock.
// A reply that is no truth value ("---" after the repeats included) fails the read.
const PropertySpec kMeasureCarrierLoopOutOfLock{
    .name = "MeasureCarrierLoopOutOfLock",
    .query = "READ:ATSC:DEM:LOCK?",
    .negate = true,
};
const PropertySpec kMeasureMpegTsUnSync{
    .name = "MeasureMpegTsUnSync",
    .query = "READ:ATSC:FEC:LOCK?",
    .negate = true,
};

// "UND" accepts the receiver's "UNDER"; anything but "OK" is no signal.
const PropertySpec kStateSignal{
    .name = "StateSignal",
    .query = "READ:SIGN:RF?",
    .expect = "OK,UND,NORF,OVER",
    .replies = {{1, "OK"}},
    .unknown = Unrecognised::Zero,
};

// An echo pattern measured before a loss of lock no longer describes the channel.
driver::Hooks LossOfLockDrops(bool& blnGhostPatternValid) {
  return {.onValue = [&blnGhostPatternValid](double lost) {
    if (lost != 0) blnGhostPatternValid = false;
  }};
}

}  // namespace

void clsKorCx::MeasureResetBer() { Method(kMeasureResetBer); }

double clsKorCx::MeasureBerBeforeRS() { return GetNumber(kMeasureBerBeforeRS); }
double clsKorCx::MeasureBerAfterRS() { return GetNumber(kMeasureBerAfterRS); }

bool clsKorCx::MeasureCarrierLoopOutOfLock() {
  return GetBool(kMeasureCarrierLoopOutOfLock, LossOfLockDrops(mblnGhostPatternValid));
}

bool clsKorCx::MeasureMpegTsUnSync() { return GetBool(kMeasureMpegTsUnSync, LossOfLockDrops(mblnGhostPatternValid)); }

bool clsKorCx::StateSignal() { return GetWord(kStateSignal) == 1; }

}  // namespace vel::driver::cx
