/*
 * Drives family Zx by describing each property as a constant entry and handing it to the shared
 * getters and setters of KorFamilyDriver. An entry holds what applies of the header, words,
 * limits, query and error text, so the members below mostly pick an entry and cast the result. The
 * constructor passes the family's own words to the base, and a new tuning also reports a changed
 * signal path.
 */
#include "tests/family/driver/clsKorZx.h"

namespace vel::test::zx {
namespace {

using driver::NumberForm;
using driver::PropertySpec;

// Each SAW probe pairs a filter width with an option name: a receiver that has the 8 MHz filter
// lists KOR-P27 in InstalledHardware.
driver::FamilyWords ZxWords() {
  return {
      .className = "clsKorZx",
      .identitySignalledNumber = driver::kordrv::Raised(driver::kordrv::kQueryFailed),
      .sawProbes = {{korSaw7MHz, "KOR-P26"}, {korSaw8MHz, "KOR-P27"}},
      .stateSignalQuery = "READ:SIGNAL:RF?",
  };
}

// QAM is the only word, so another mode is refused: korATSC raises "Invalid property value (Mode =
// ATSC)".
const PropertySpec kMode{.name = "Mode", .header = "SYST:MODE ", .words = {{korQAM, "QAM"}}, .timeout = 10, .wait = 2};

const PropertySpec kMeasureMode{
    .name = "MeasureMode",
    .header = "SENS:ZX:MEAS ",
    .words = {{korNORM, "NORM", 2}, {korSPEC, "SPEC", 1}},
    .timeout = 100,
    .query = "SENS:ZX:MEAS?",
    .expect = "NORM,SPEC",
    .unknownText = "Device reported an unrecognised measurement mode (%r)",
};

const PropertySpec kRfCenterFrequency{
    .name = "RfCenterFrequency",
    .header = "SENS:FREQ:CENT",
    .form = NumberForm::Rounded,
    .pattern = "0.0",
    .min = 42000000.0,
    .max = 1000000000.0,
    .invalid = "Invalid property value (RfCenterFrequency = %v Hz)",
    .query = "SENS:FREQ:CENT?",
};

const PropertySpec kStatusSawFilterBW{
    .name = "StatusSawFilterBW",
    .header = "SENSE:ZX:FILTER:SAW ",
    .words = {{korSawOFF, "OFF"}, {korSaw7MHz, "MHZ7"}, {korSaw8MHz, "MHZ8"}},
    .query = "SENSE:ZX:FILTER:SAW?",
    .replies = {{korSawOFF, "OFF"}, {korSaw7MHz, "MHZ7"}, {korSaw8MHz, "MHZ8"}},
    .unknownText = "Device reported an unrecognised SAW filter (%r)",
};

// The modes entry ties this read to NORM; asked for in SPEC it raises "Wrong measurement mode
// selected".
const PropertySpec kMeasureZxMer{.name = "MeasureZxMer", .query = "READ:ZX:MER?", .modes = {korNORM}};

// The receiver reports the lock and the property reports its loss, hence the negation: reply "1"
// gives false.
const PropertySpec kMeasureCarrierLoopOutOfLock{
    .name = "MeasureCarrierLoopOutOfLock", .query = "READ:ZX:DEM:LOCK?", .negate = true};
const PropertySpec kMeasureMpegTsUnSync{.name = "MeasureMpegTsUnSync", .query = "READ:ZX:FEC:LOCK?", .negate = true};
const PropertySpec kMeasureTsBitrate{.name = "MeasureTsBitrate", .query = "READ:ZX:TS:BITRATE?"};

const PropertySpec kMeasureCdAddNoiseCn{
    .name = "MeasureCdAddNoiseCn",
    .header = "SENS:ZX:NOISE ",
    .min = 5,
    .max = 56,
    .query = "SENS:ZX:NOISE?",
};

}  // namespace

clsKorZx::clsKorZx() : KorFamilyDriver(ZxWords()) {}

void clsKorZx::setMode(KorModes value) { LetMode(kMode, value); }
KorMeasureModes clsKorZx::MeasureMode() { return static_cast<KorMeasureModes>(GetMeasureMode(kMeasureMode)); }
void clsKorZx::setMeasureMode(KorMeasureModes value) { LetMeasureMode(kMeasureMode, value); }
double clsKorZx::RfCenterFrequency() { return GetNumber(kRfCenterFrequency); }
void clsKorZx::setRfCenterFrequency(double value) {
  // The hook counts the tuning as a signal-path change; without it, a table marked at the old
  // frequency would still pass for kept.
  Let(kRfCenterFrequency, value, {.after = [&] { SignalPathChanged(); }});
}
KorStatusSawFilterBWs clsKorZx::StatusSawFilterBW() {
  return static_cast<KorStatusSawFilterBWs>(GetWord(kStatusSawFilterBW));
}
void clsKorZx::setStatusSawFilterBW(KorStatusSawFilterBWs value) { Let(kStatusSawFilterBW, value); }
double clsKorZx::MeasureZxMer() { return GetNumber(kMeasureZxMer); }
bool clsKorZx::MeasureCarrierLoopOutOfLock() { return GetBool(kMeasureCarrierLoopOutOfLock); }
bool clsKorZx::MeasureMpegTsUnSync() { return GetBool(kMeasureMpegTsUnSync); }
double clsKorZx::MeasureTsBitrate() { return GetNumber(kMeasureTsBitrate); }
double clsKorZx::MeasureCdAddNoiseCn() { return GetNumber(kMeasureCdAddNoiseCn); }
void clsKorZx::setMeasureCdAddNoiseCn(double value) { Let(kMeasureCdAddNoiseCn, value); }

}  // namespace vel::test::zx
