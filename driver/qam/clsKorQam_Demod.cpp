// The QAM demodulator: roll-off factor, QAM order, symbol rate, SAW filter and IQ
// position; and the family's wordings of the level unit. Nothing is kept in the driver:
// every get asks the receiver. Each setting's command makes a stored echo pattern stale.
#include "driver/qam/clsKorQam.h"

namespace vel::driver::qam {
namespace {

using driver::Conversion;
using driver::NumberForm;
using driver::PropertySpec;

// Sent as "R0" and the value's digits (12 is "R012"); the receiver judges the value.
const PropertySpec kStatusRolloffFactor{
    .name = "StatusRolloffFactor",
    .header = "SENSE:QAM:ROLLOFF R0",
    .form = NumberForm::Decimal,
    .query = "SENSE:QAM:ROLLOFF?",
    .expect = "R012,R013,R015,R018",
    .replies = {{korRof0_12, "R012"}, {korRof0_13, "R013"}, {korRof0_15, "R015"}, {korRof0_18, "R018"}},
    .unknownNumber = kordrv::Raised(kordrvQueryFailed),
    .unknownText = "Device reported an invalid rolloff factor ( %r )",
};

// Any order is sent and any whole number read back: the receiver judges the value.
const PropertySpec kStatusOrderOfQam{
    .name = "StatusOrderOfQam",
    .header = "SENSE:QAM:ORDER ",
    .form = NumberForm::Decimal,
    .query = "SENSE:QAM:ORDER?",
    .conversion = Conversion::Int16,
};

// Written with "." whatever the user's locale; 6999000, not 7000000, is the top.
const PropertySpec kStatusSymbolRate{
    .name = "StatusSymbolRate",
    .header = "SENSE:QAM:SYMBOLRATE:SYMBOL:VALUE ",
    .form = NumberForm::Decimal,
    .min = 100000,
    .max = 6999000,
    .invalid = "Specified symbol rate is outside the range 0.1 Msymb/s to 7 Msymb/s",
    .query = "SENSE:QAM:SYMBOLRATE:SYMBOL:VALUE?",
};
// The demodulator needs a moment to lock onto a new rate.
constexpr float kSymbolRateSettle = 1;

// The receiver refuses a filter it is not fitted with by a device-dependent error (2011),
// which the setter takes as done: the caller reads the filter back (the option probe
// relies on that).
const PropertySpec kStatusSawFilterBW{
    .name = "StatusSawFilterBW",
    .header = "SENSE:QAM:FILTER:SAW ",
    .words = {{korSawOFF, "OFF"}, {korSaw2MHz, "MHZ2"}, {korSaw6MHz, "MHZ6"}, {korSaw7MHz, "MHZ7"}, {korSaw8MHz, "MHZ8"}},
    .invalid = "Invalid property value (Filter Bandwidth = %v)",
    .succeedsOn = vbObjectError + 2011,
    .query = "SENSE:QAM:FILTER:SAW?",
    .expect = "0,OFF,MHZ2,MHZ6,MHZ7,MHZ8",
    .replies = {{korSawOFF, "OFF"}, {korSawOFF, "0"}, {korSaw2MHz, "MHZ2"}, {korSaw6MHz, "MHZ6"}, {korSaw7MHz, "MHZ7"},
                {korSaw8MHz, "MHZ8"}},
    .unknownNumber = kordrv::Raised(kordrvQueryFailed),
    .unknownText = "Device reported an invalid filter bandwidth ( %r )",
};

// The read goes on to the reply even on a stop request: an empty reply then is reported
// as unrecognised.
const PropertySpec kSpecFuncMpegDataOutputIqPosition{
    .name = "SpecFuncMpegDataOutputIqPosition",
    .header = "SENS:QAM:IQ:POS ",
    .words = {{korAuto, "AUTO"}, {korNormal, "NORM"}, {korInverted, "INV"}},
    .invalid = "SpecFuncMpegDataOutputIqPosition value out of range",
    .query = "SENS:QAM:IQ:POS?",
    .expect = "AUTO,NORM,INV",
    .unknownNumber = kordrv::Raised(kordrvQueryFailed),
    .unknownText = "Device reported an unrecognised IQ position ( %r )",
    .stopEndsGet = false,
};

// The shared level unit with this family's wordings. The expected words only let a
// reply through ("DBM" and "MV" both occur in "DBMV"); the unit is found by exact
// comparison.
const PropertySpec kSetupLevelUnit{
    .name = "SetupLevelUnit",
    .header = "UNIT:LEVEL:POWER ",
    .words = {{korDBMV, "DBMV"}, {korDBPW, "DBPW"}, {korDBUW, "DBUW"}, {korDBM, "DBM"}, {korDBUV, "DBUV"},
              {korMV, "MV"}},
    .invalid = "Invalid property value (Level Unit = %v)",
    .query = "UNIT:LEVEL:POWER?",
    .expect = "DBMV,DBPW,DBUW,DBM,DBUV,MV",
    .unknownNumber = kordrv::Raised(kordrvQueryFailed),
    .unknownText = "Device reported an invalid level unit ( %r )",
};

}  // namespace

KorStatusRolloffFactors clsKorQam::StatusRolloffFactor() {
  return static_cast<KorStatusRolloffFactors>(GetWord(kStatusRolloffFactor));
}
void clsKorQam::setStatusRolloffFactor(KorStatusRolloffFactors value) {
  Let(kStatusRolloffFactor, value, {.after = [&] { SignalPathChanged(); }});
}

int32_t clsKorQam::OrderOfQamRead() { return static_cast<int32_t>(GetNumber(kStatusOrderOfQam)); }
void clsKorQam::setStatusOrderOfQam(KorStatusOrderOfQam value) {
  Let(kStatusOrderOfQam, value, {.after = [&] { SignalPathChanged(); }});
}

double clsKorQam::StatusSymbolRate() { return GetNumber(kStatusSymbolRate); }
void clsKorQam::setStatusSymbolRate(double value) {
  Let(kStatusSymbolRate, value, {.after = [&] {
        SignalPathChanged();
        mobjPacelet.Wait(kSymbolRateSettle);
      }});
}

KorStatusSawFilterBWs clsKorQam::StatusSawFilterBW() {
  return static_cast<KorStatusSawFilterBWs>(GetWord(kStatusSawFilterBW));
}
void clsKorQam::setStatusSawFilterBW(KorStatusSawFilterBWs value) {
  Let(kStatusSawFilterBW, value, {.after = [&] { SignalPathChanged(); }});
}

KorSpecFuncMpegDataOutputIqPositions clsKorQam::SpecFuncMpegDataOutputIqPosition() {
  return static_cast<KorSpecFuncMpegDataOutputIqPositions>(GetWord(kSpecFuncMpegDataOutputIqPosition));
}
void clsKorQam::setSpecFuncMpegDataOutputIqPosition(KorSpecFuncMpegDataOutputIqPositions value) {
  Let(kSpecFuncMpegDataOutputIqPosition, value, {.after = [&] { SignalPathChanged(); }});
}

KorSetupLevelUnits clsKorQam::SetupLevelUnit() { return static_cast<KorSetupLevelUnits>(GetWord(kSetupLevelUnit)); }
void clsKorQam::setSetupLevelUnit(KorSetupLevelUnits value) { Let(kSetupLevelUnit, value); }

}  // namespace vel::driver::qam
