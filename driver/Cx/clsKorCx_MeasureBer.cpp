// Bit error ratios before and after Reed-Solomon decoding and the lock states the
// measurement waits for. None of them depends on the measurement mode. The 10 MHz
// reference state (ReferenceLocked) is every family's and lives in the core.
#include "driver/Cx/clsKorCx.h"

namespace vel::driver::cx {
namespace {

using driver::PropertySpec;

const PropertySpec kMeasureResetBer{.name = "MeasureResetBer", .header = "SENS:ATSC:BER:RES"};

// The ratio comes first, the integration progress in brackets behind it.
const PropertySpec kMeasureBerBeforeRS{
    .name = "MeasureBerBeforeRS", .query = "READ:ATSC:BER:BRS?", .conversion = driver::Conversion::Ber};
const PropertySpec kMeasureBerAfterRS{
    .name = "MeasureBerAfterRS", .query = "READ:ATSC:BER:ARS?", .conversion = driver::Conversion::Ber};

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

}  // namespace

// An echo pattern measured before a loss of lock no longer describes the channel.
driver::Hooks clsKorCx::LossOfLockDrops() {
  return {.onValue = [this](double lost) {
    if (lost != 0) SignalPathChanged();
  }};
}

void clsKorCx::MeasureResetBer() { Method(kMeasureResetBer); }

double clsKorCx::MeasureBerBeforeRS() { return GetNumber(kMeasureBerBeforeRS); }
double clsKorCx::MeasureBerAfterRS() { return GetNumber(kMeasureBerAfterRS); }

bool clsKorCx::MeasureCarrierLoopOutOfLock() {
  return GetBool(kMeasureCarrierLoopOutOfLock, LossOfLockDrops());
}

bool clsKorCx::MeasureMpegTsUnSync() { return GetBool(kMeasureMpegTsUnSync, LossOfLockDrops()); }

}  // namespace vel::driver::cx
