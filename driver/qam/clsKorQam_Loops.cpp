// The demodulator's loops, its equaliser and the BER integration. Nothing is kept in
// the driver. The carrier loop and the equaliser shape the echo pattern, so their
// commands make a stored pattern stale; the AGC, the baud loop and the integration do not.
#include "driver/qam/clsKorQam.h"

namespace vel::driver::qam {
namespace {

using driver::Conversion;
using driver::NumberForm;
using driver::PropertySpec;
using driver::Unrecognised;

const std::vector<driver::Word> kLoopWords = {{korLbsLo, "LO"}, {korLbsMed, "MED"}, {korLbsHi, "HI"}};

// A reply that names no speed reads slow.
const PropertySpec kSpecFuncLoopAgc{
    .name = "SpecFuncLoopAgc",
    .header = "SENSE:QAM:AGC ",
    .words = {{korLasSlow, "SLOW"}, {korLasFast, "FAST"}},
    .query = "SENSE:QAM:AGC?",
    .expect = "SLOW,FAST",
    .unknown = Unrecognised::Zero,
};

const PropertySpec kSpecFuncLoopBandwidth{
    .name = "SpecFuncLoopBandwidth",
    .header = "SENSE:QAM:CFLB ",
    .words = kLoopWords,
    .invalid = "Invalid property value (Loop Bandwidth = %v)",
    .query = "SENSE:QAM:CFLB?",
    .expect = "LO,MED,HI",
    .unknownNumber = kordrv::Raised(kordrvQueryFailed),
    .unknownText = "Device reported an unrecognised loop bandwidth ( %r )",
};

// A reply that names no bandwidth reads low.
const PropertySpec kSpecFuncLoopBaudBandwidth{
    .name = "SpecFuncLoopBaudBandwidth",
    .header = "SENSE:QAM:BRLB ",
    .words = kLoopWords,
    .query = "SENSE:QAM:BRLB?",
    .expect = "LO,MED,HI",
    .unknown = Unrecognised::Zero,
};

// Any count is sent (the receiver judges it) and any whole number read back.
const PropertySpec kSpecFuncMinBerIntegration{
    .name = "SpecFuncMinBerIntegration",
    .header = "SENSE:QAM:BER:INTEGRATION ",
    .form = NumberForm::Decimal,
    .query = "SENSE:QAM:BER:INTEGRATION?",
    .expect = "1,10,100,1000",
    .conversion = Conversion::Int16,
};

// The receiver reports a frozen equaliser as "FRE".
const PropertySpec kSpecFuncEqualizer{
    .name = "SpecFuncEqualizer",
    .header = "SENS:QAM:EQU ",
    .words = {{korEqualizerOff, "OFF"}, {korEqualizerOn, "ON"}, {korEqualizerFreeze, "FREEZE"}},
    .invalid = "Invalid Property Value",
    .query = "SENSE:QAM:EQU?",
    .expect = "ON,FRE,OFF",
    .replies = {{korEqualizerOn, "ON"}, {korEqualizerFreeze, "FRE"}, {korEqualizerOff, "OFF"}},
    .unknownText = "Device reported an unrecognised equalizer setting (%r)",
};

}  // namespace

KorSpecFuncLoopAgcs clsKorQam::SpecFuncLoopAgc() { return static_cast<KorSpecFuncLoopAgcs>(GetWord(kSpecFuncLoopAgc)); }
void clsKorQam::setSpecFuncLoopAgc(KorSpecFuncLoopAgcs value) { Let(kSpecFuncLoopAgc, value); }

KorSpecFuncLoopBandwidths clsKorQam::SpecFuncLoopBandwidth() {
  return static_cast<KorSpecFuncLoopBandwidths>(GetWord(kSpecFuncLoopBandwidth));
}
void clsKorQam::setSpecFuncLoopBandwidth(KorSpecFuncLoopBandwidths value) {
  Let(kSpecFuncLoopBandwidth, value, {.after = [&] { SignalPathChanged(); }});
}

KorSpecFuncLoopBandwidths clsKorQam::SpecFuncLoopBaudBandwidth() {
  return static_cast<KorSpecFuncLoopBandwidths>(GetWord(kSpecFuncLoopBaudBandwidth));
}
void clsKorQam::setSpecFuncLoopBaudBandwidth(KorSpecFuncLoopBandwidths value) { Let(kSpecFuncLoopBaudBandwidth, value); }

KorSpecFuncMinBerIntegrations clsKorQam::SpecFuncMinBerIntegration() {
  return static_cast<KorSpecFuncMinBerIntegrations>(static_cast<int32_t>(GetNumber(kSpecFuncMinBerIntegration)));
}
void clsKorQam::setSpecFuncMinBerIntegration(KorSpecFuncMinBerIntegrations value) {
  Let(kSpecFuncMinBerIntegration, value);
}

KorSpecFuncEqualizers clsKorQam::SpecFuncEqualizer() {
  return static_cast<KorSpecFuncEqualizers>(GetWord(kSpecFuncEqualizer));
}
void clsKorQam::setSpecFuncEqualizer(KorSpecFuncEqualizers value) {
  Let(kSpecFuncEqualizer, value, {.after = [&] { SignalPathChanged(); }});
}

}  // namespace vel::driver::qam
