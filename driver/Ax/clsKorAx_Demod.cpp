// The QAM demodulator's settings: carrier loop, BER integration, roll-off, order of QAM,
// symbol rate and SAW filter. No copy is kept: every get asks the receiver.
#include "driver/Ax/clsKorAx.h"

namespace vel::driver::ax {
namespace {

using driver::Conversion;
using driver::PropertySpec;

// The let and the get share this row. A reply outside the three expected words reads as 0 instead
// of raising an error, and the getter casts that 0 to the enumeration like any other value.
const PropertySpec kLoopBandwidth{
    .name = "SpecFuncLoopBandwidth",
    .header = "SENSE:QAM:LOOP:BWIDTH ",
    .words = {{korLbsLo, "LO"}, {korLbsMed, "MED"}, {korLbsHi, "HI"}},
    .query = "SENSE:QAM:LOOP:BWIDTH?",
    .expect = "LO,MED,HI",
    .unknown = driver::Unrecognised::Zero,
};

// The BER source, then (internal source) its integration.
const PropertySpec kBerSource{
    .name = "SpecFuncMinBerIntegration",
    .header = "SENSE:QAM:BERATE ",
    .query = "SENSE:QAM:BERATE?",
    .expect = "EXT,INT",
    // 1: the external source; 0: any other word (or a stop).
    .replies = {{1, "EXT"}},
    .unknown = driver::Unrecognised::Zero,
};
// Used only once the source is known to be internal. The getter casts the reply's number straight
// to the enumeration and the let appends the enumeration's number as digits, so the members must
// equal the receiver's own figures: 100 goes out as "SENSE:QAM:BERATE:INTEGRATION 100".
const PropertySpec kBerIntegration{
    .name = "SpecFuncMinBerIntegration",
    .header = "SENSE:QAM:BERATE:INTEGRATION ",
    .query = "SENSE:QAM:BERATE:INTEGRATION?",
    .expect = "1,10,100,1000",
    .conversion = Conversion::Int16,
};

// The header ends in "R0" because the let appends the enumeration's number to it: 15 gives "R015".
// Replies go through the table instead, and an unlisted one raises an error, so no roll-off is
// ever guessed.
const PropertySpec kRolloff{
    .name = "SpecFuncRolloffFactor",
    .header = "SENSE:QAM:ROLLOFF R0",
    .query = "SENSE:QAM:ROLLOFF?",
    .expect = "R012,R013,R015,R018,R020,R025,R030",
    .replies = {{korRof0_12, "R012"},
                {korRof0_13, "R013"},
                {korRof0_15, "R015"},
                {korRof0_18, "R018"},
                {korRof0_20, "R020"},
                {korRof0_25, "R025"},
                {korRof0_30, "R030"}},
    .unknownNumber = kordrv::Raised(kordrv::kQueryFailed),
    .unknownText = "Device reported an invalid rolloff factor ( %r )",
};

// Shares its member name with kOrder, since one property covers both rows. MAN is expected but has
// no reply row, so it reads 0, which the getter takes as a fixed order.
const PropertySpec kOrderMode{
    .name = "StatusOrderOfQam",
    .header = "SENSE:QAM:ORDER:MODE ",
    .query = "SENSE:QAM:ORDER:MODE?",
    .expect = "AUTO,MAN",
    // 1: automatic; 0: any other word (or a stop).
    .replies = {{1, "AUTO"}},
    .unknown = driver::Unrecognised::Zero,
};
const PropertySpec kOrder{
    .name = "StatusOrderOfQam",
    .header = "SENSE:QAM:ORDER ",
    .query = "SENSE:QAM:ORDER?",
    .expect = "256,128,64,32,16,4",
    .conversion = Conversion::Int16,
};

// The receiver counts in thousands of symbols per second, the property in symbols per second. The
// row holds no limits; the setter checks them before scaling. The let is followed by a wait of 1
// s.
const PropertySpec kSymbolRate{
    .name = "StatusSymbolRate",
    .header = "SENSE:QAM:SYMBOLRATE:VALUE ",
    .wait = 1,
    .query = "SENSE:QAM:SYMBOLRATE:VALUE?",
};

// "MHZ4" is the 6 MHz filter under an older name. A filter the receiver does not carry
// is refused with a device error that the let does not report.
const PropertySpec kSawFilter{
    .name = "StatusSawFilterBW",
    .header = "SENSE:QAM:FILTER:SAW ",
    .words = {{korSawOFF, "OFF"}, {korSaw2MHz, "MHZ2"}, {korSaw6MHz, "MHZ6"}, {korSaw7MHz, "MHZ7"}, {korSaw8MHz, "MHZ8"}},
    .invalid = "Invalid property value (Filter Bandwidth = %v)",
    .succeedsOn = kordrv::Raised(2011),
    .query = "SENSE:QAM:FILTER:SAW?",
    .expect = "0,OFF,MHZ2,MHZ4,MHZ6,MHZ7,MHZ8",
    .replies = {{korSawOFF, "OFF"},
                {korSawOFF, "0"},
                {korSaw2MHz, "MHZ2"},
                {korSaw6MHz, "MHZ4"},
                {korSaw6MHz, "MHZ6"},
                {korSaw7MHz, "MHZ7"},
                {korSaw8MHz, "MHZ8"}},
    .unknownNumber = kordrv::Raised(kordrv::kQueryFailed),
    .unknownText = "Device reported an invalid filter bandwidth ( %r )",
};

const PropertySpec kResetBer{.name = "MeasureResetBer"};

}  // namespace

KorSpecFuncLoopBandwidths clsKorAx::SpecFuncLoopBandwidth() {
  return static_cast<KorSpecFuncLoopBandwidths>(GetWord(kLoopBandwidth));
}
void clsKorAx::setSpecFuncLoopBandwidth(KorSpecFuncLoopBandwidths value) { Let(kLoopBandwidth, value); }

// Asks for the source first, and for the integration only when the source is internal.
KorSpecFuncMinBerIntegrations clsKorAx::SpecFuncMinBerIntegration() {
  const bool blnExternal = GetWord(kBerSource) == 1;
  // A stop makes the source read 0, which alone would look like the internal source and lead to a
  // second query. Testing the stop here prevents that, so korBerEXT can also mean a read cut
  // short.
  if (mobjPacelet.StopRequested() || blnExternal) return korBerEXT;
  return static_cast<KorSpecFuncMinBerIntegrations>(GetNumber(kBerIntegration));
}
// Both commands run under one Armed call, so they count as a single let of the property. If the
// integration command fails, the source has already been switched to internal.
void clsKorAx::setSpecFuncMinBerIntegration(KorSpecFuncMinBerIntegrations value) {
  Armed(kBerSource, Direction::Let, [&] {
    if (value == korBerEXT) {
      SendCommand("SENSE:QAM:BERATE EXT");
      return;
    }
    SendCommand("SENSE:QAM:BERATE INT");
    SendCommand(std::string(kBerIntegration.header) + std::to_string(value));
  });
}

KorSpecFuncRolloffFactors clsKorAx::SpecFuncRolloffFactor() {
  return static_cast<KorSpecFuncRolloffFactors>(GetWord(kRolloff));
}
void clsKorAx::setSpecFuncRolloffFactor(KorSpecFuncRolloffFactors value) {
  Armed(kRolloff, Direction::Let, [&] { SendCommand(std::string(kRolloff.header) + std::to_string(value)); });
}

KorStatusOrderOfQams clsKorAx::StatusOrderOfQam() {
  const bool blnAuto = GetWord(kOrderMode) == 1;
  // As with the BER source, a stopped mode query reads 0 and would pass for manual, so the stop is
  // tested before the order is asked for.
  if (mobjPacelet.StopRequested() || blnAuto) return korQamAuto;
  return static_cast<KorStatusOrderOfQams>(GetNumber(kOrder));
}
void clsKorAx::setStatusOrderOfQam(KorStatusOrderOfQams value) {
  Armed(kOrderMode, Direction::Let, [&] {
    if (value == korQamAuto) {
      SendCommand("SENSE:QAM:ORDER:MODE AUTO");
      return;
    }
    // Automatic mode is left before the order is written: 64 sends "SENSE:QAM:ORDER:MODE MANUAL",
    // then "SENSE:QAM:ORDER 64".
    SendCommand("SENSE:QAM:ORDER:MODE MANUAL");
    SendCommand(std::string(kOrder.header) + std::to_string(value));
  });
}

double clsKorAx::StatusSymbolRate() { return GetNumber(kSymbolRate) * 1000; }
void clsKorAx::setStatusSymbolRate(double value) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused too. Both
  // limits are allowed, and nothing is sent for a refused value.
  if (!(value >= 100000 && value <= 7000000))
    Raise("StatusSymbolRate", kordrv::Raised(kordrvInvalidPropertyValue),
          "Specified symbol rate is outside the range 0.1 Msymb/s to 7 Msymb/s");
  // 6900000 symbols per second goes to the row as 6900; the getter multiplies by 1000 to undo
  // this.
  Let(kSymbolRate, value / 1000);
}

// Two reply words can share one value, so writing back what was read may change the word: MHZ4
// reads as korSaw6MHz, which the let sends as MHZ6.
KorStatusSawFilterBWs clsKorAx::StatusSawFilterBW() { return static_cast<KorStatusSawFilterBWs>(GetWord(kSawFilter)); }
void clsKorAx::setStatusSawFilterBW(KorStatusSawFilterBWs value) { Let(kSawFilter, value); }

void clsKorAx::MeasureResetBer() {
  Armed(kResetBer, Direction::Method, [&] {
    // The reset works by sending the source again, so the current one is asked for first; a fixed
    // word here could switch the source. The integration is not sent.
    SendCommand(SpecFuncMinBerIntegration() == korBerEXT ? "SENS:QAM:BER EXT" : "SENS:QAM:BER INT");
  });
}

}  // namespace vel::driver::ax
