// The demodulator's loops, its equaliser and the BER integration. Nothing is kept in
// the driver. The carrier loop and the equaliser shape the echo pattern, so their
// commands make a stored pattern stale; the AGC, the baud loop and the integration do not.
#include "driver/qam/clsKorQam.h"

namespace vel::driver::qam {
namespace {

using driver::Conversion;
using driver::NumberForm;
using driver::PropertySpec;

// The AGC (a reply that names no speed reads slow), the baud loop (one that names no
// bandwidth reads low) and the equaliser are worded as family Cx words them.
const driver::DemodulatorRows& Demodulator() {
  static const driver::DemodulatorRows rows("QAM");
  return rows;
}

const PropertySpec kSpecFuncLoopBandwidth{
    .name = "SpecFuncLoopBandwidth",
    .header = "SENSE:QAM:CFLB ",
    .words = {{korLbsLo, "LO"}, {korLbsMed, "MED"}, {korLbsHi, "HI"}},
    .invalid = "Invalid property value (Loop Bandwidth = %v)",
    .query = "SENSE:QAM:CFLB?",
    .expect = "LO,MED,HI",
    .unknownNumber = kordrv::Raised(kordrvQueryFailed),
    .unknownText = "Device reported an unrecognised loop bandwidth ( %r )",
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

}  // namespace

KorSpecFuncLoopAgcs clsKorQam::SpecFuncLoopAgc() {
  return static_cast<KorSpecFuncLoopAgcs>(GetWord(Demodulator().loopAgc));
}
void clsKorQam::setSpecFuncLoopAgc(KorSpecFuncLoopAgcs value) { Let(Demodulator().loopAgc, value); }

KorSpecFuncLoopBandwidths clsKorQam::SpecFuncLoopBandwidth() {
  return static_cast<KorSpecFuncLoopBandwidths>(GetWord(kSpecFuncLoopBandwidth));
}
void clsKorQam::setSpecFuncLoopBandwidth(KorSpecFuncLoopBandwidths value) {
  Let(kSpecFuncLoopBandwidth, value, {.after = [&] { SignalPathChanged(); }});
}

KorSpecFuncLoopBandwidths clsKorQam::SpecFuncLoopBaudBandwidth() {
  return static_cast<KorSpecFuncLoopBandwidths>(GetWord(Demodulator().loopBaudBandwidth));
}
void clsKorQam::setSpecFuncLoopBaudBandwidth(KorSpecFuncLoopBandwidths value) { Let(Demodulator().loopBaudBandwidth, value); }

KorSpecFuncMinBerIntegrations clsKorQam::SpecFuncMinBerIntegration() {
  return static_cast<KorSpecFuncMinBerIntegrations>(static_cast<int32_t>(GetNumber(kSpecFuncMinBerIntegration)));
}
void clsKorQam::setSpecFuncMinBerIntegration(KorSpecFuncMinBerIntegrations value) {
  Let(kSpecFuncMinBerIntegration, value);
}

KorSpecFuncEqualizers clsKorQam::SpecFuncEqualizer() {
  return static_cast<KorSpecFuncEqualizers>(GetWord(Demodulator().equalizer));
}
void clsKorQam::setSpecFuncEqualizer(KorSpecFuncEqualizers value) {
  Let(Demodulator().equalizer, value, {.after = [&] { SignalPathChanged(); }});
}

}  // namespace vel::driver::qam
