// Demodulator settings in ATSC mode: AGC and loop bandwidths, BER integration, the
// adaptive equaliser, the fixed frequency and the sideband position. No copy is kept:
// every get asks the receiver.
#include "driver/Cx/clsKorCx.h"

namespace vel::driver::cx {
namespace {

using driver::Conversion;
using driver::NumberForm;
using driver::PropertySpec;
using driver::Unrecognised;

// The AGC, the baud loop and the equaliser are worded as the QAM driver words them.
const driver::DemodulatorRows& Demodulator() {
  static const driver::DemodulatorRows rows("ATSC");
  return rows;
}

// Like the baud loop, the carrier loop takes any reply that is no exact word as korLbsLo.
const PropertySpec kSpecFuncLoopBandwidth{
    .name = "SpecFuncLoopBandwidth",
    .header = "SENSE:ATSC:CFLB ",
    .words = {{korLbsLo, "LO"}, {korLbsMed, "MED"}, {korLbsHi, "HI"}},
    .query = "SENSE:ATSC:CFLB?",
    .expect = "LO,MED,HI",
    .unknown = Unrecognised::Zero,
};

// The receiver alone judges the sample count: any value is sent, in the user's number
// form, and a refusal comes back as the receiver's error text. The expected words hold
// no "0", so a reply of 0 (external integration) is asked for again up to the retry
// limit before it is taken.
const PropertySpec kSpecFuncMinBerIntegration{
    .name = "SpecFuncMinBerIntegration",
    .header = "SENS:ATSC:BER:INT ",
    .form = NumberForm::General,
    .query = "SENSE:ATSC:BER:INTEGRATION?",
    .expect = "1,10,100,1000",
    .conversion = Conversion::Int16,
};

const PropertySpec kSpecFuncEqualizerMode{
    .name = "SpecFuncEqualizerMode",
    .header = "SENS:ATSC:EQU:MODE ",
    .words = {{korEquModeComp, "COMP"}, {korEquModeReal, "REAL"}},
    .invalid = "Invalid property value (Equalizer Mode = %v)",
    .query = "SENS:ATSC:EQU:MODE?",
    .unknownNumber = kordrv::Raised(kordrvQueryFailed),
    .unknownText = "Device reported an unrecognised equalizer mode ( %r )",
};

const PropertySpec kSpecFuncEqualizerAdaptation{
    .name = "SpecFuncEqualizerAdaptation",
    .header = "SENS:ATSC:EQU:ADAP ",
    .words = {{korEquAdapSlow, "SLOW"}, {korEquAdapMed, "MED"}, {korEquAdapFast, "FAST"}},
    .invalid = "Invalid property value (Equalizer Adaptation = %v)",
    .query = "SENS:ATSC:EQU:ADAP?",
    .unknownNumber = kordrv::Raised(kordrvQueryFailed),
    .unknownText = "Device reported an unrecognised equalizer Adaptation ( %r )",
};

const PropertySpec kSpecFuncFreqRfFixed{
    .name = "SpecFuncFreqRfFixed",
    .header = "SENS:ATSC:FIX:FREQ ",
    .words = {{korRfFixedCenter, "CENT"}, {korRfFixedPilot, "PIL"}},
    .invalid = "Invalid property value (RF Fixed = %v)",
    .query = "SENS:ATSC:FIX:FREQ?",
    .unknownNumber = kordrv::Raised(kordrvQueryFailed),
    .unknownText = "Device reported an unrecognised RF fixed ( %r )",
};

const PropertySpec kSpecFuncFreqSidePos{
    .name = "SpecFuncFreqSidePos",
    .header = "SENS:ATSC:SID:POS ",
    .words = {{korSidePosNorm, "NORM"}, {korSidePosInv, "INV"}},
    .invalid = "Invalid property value (Sideband Position = %v)",
    .query = "SENS:ATSC:SID:POS?",
    .unknownNumber = kordrv::Raised(kordrvQueryFailed),
    .unknownText = "Device reported an unrecognised sideband position ( %r )",
};

}  // namespace

KorSpecFuncLoopAgcs clsKorCx::SpecFuncLoopAgc() {
  return static_cast<KorSpecFuncLoopAgcs>(GetWord(Demodulator().loopAgc));
}
void clsKorCx::setSpecFuncLoopAgc(KorSpecFuncLoopAgcs value) { Let(Demodulator().loopAgc, value); }

KorSpecFuncLoopBandwidths clsKorCx::SpecFuncLoopBandwidth() {
  return static_cast<KorSpecFuncLoopBandwidths>(GetWord(kSpecFuncLoopBandwidth));
}
void clsKorCx::setSpecFuncLoopBandwidth(KorSpecFuncLoopBandwidths value) { Let(kSpecFuncLoopBandwidth, value); }

KorSpecFuncLoopBandwidths clsKorCx::SpecFuncLoopBaudBandwidth() {
  return static_cast<KorSpecFuncLoopBandwidths>(GetWord(Demodulator().loopBaudBandwidth));
}
void clsKorCx::setSpecFuncLoopBaudBandwidth(KorSpecFuncLoopBandwidths value) {
  Let(Demodulator().loopBaudBandwidth, value);
}

KorSpecFuncMinBerIntegrations clsKorCx::SpecFuncMinBerIntegration() {
  return static_cast<KorSpecFuncMinBerIntegrations>(GetNumber(kSpecFuncMinBerIntegration));
}
void clsKorCx::setSpecFuncMinBerIntegration(KorSpecFuncMinBerIntegrations value) {
  Let(kSpecFuncMinBerIntegration, value);
}

KorSpecFuncEqualizers clsKorCx::SpecFuncEqualizer() {
  return static_cast<KorSpecFuncEqualizers>(GetWord(Demodulator().equalizer));
}
void clsKorCx::setSpecFuncEqualizer(KorSpecFuncEqualizers value) {
  // A new equaliser setting changes the echo pattern the receiver reports.
  Let(Demodulator().equalizer, value, {.after = [&] { mblnGhostPatternValid = false; }});
}

KorSpecFuncEqualizerModes clsKorCx::SpecFuncEqualizerMode() {
  return static_cast<KorSpecFuncEqualizerModes>(GetWord(kSpecFuncEqualizerMode));
}
void clsKorCx::setSpecFuncEqualizerMode(KorSpecFuncEqualizerModes value) { Let(kSpecFuncEqualizerMode, value); }

KorSpecFuncEqualizerAdaptations clsKorCx::SpecFuncEqualizerAdaptation() {
  return static_cast<KorSpecFuncEqualizerAdaptations>(GetWord(kSpecFuncEqualizerAdaptation));
}
void clsKorCx::setSpecFuncEqualizerAdaptation(KorSpecFuncEqualizerAdaptations value) {
  Let(kSpecFuncEqualizerAdaptation, value);
}

KorSpecFuncFreqRfFixed clsKorCx::SpecFuncFreqRfFixed() {
  return static_cast<KorSpecFuncFreqRfFixed>(GetWord(kSpecFuncFreqRfFixed));
}
void clsKorCx::setSpecFuncFreqRfFixed(KorSpecFuncFreqRfFixed value) { Let(kSpecFuncFreqRfFixed, value); }

KorSpecFuncFreqSidePos clsKorCx::SpecFuncFreqSidePos() {
  return static_cast<KorSpecFuncFreqSidePos>(GetWord(kSpecFuncFreqSidePos));
}
void clsKorCx::setSpecFuncFreqSidePos(KorSpecFuncFreqSidePos value) { Let(kSpecFuncFreqSidePos, value); }

}  // namespace vel::driver::cx
