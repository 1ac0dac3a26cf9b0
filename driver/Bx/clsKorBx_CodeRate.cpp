// The code-rate mode and the transmission parameters the demodulator is given by hand.
// The five parameters are taken only in manual code-rate mode; the mode is not kept by
// the driver (it can change at the front panel), so each of them asks for it first.
#include "driver/Bx/clsKorBx.h"

namespace vel::driver::bx {
namespace {

using driver::PropertySpec;
using driver::Unrecognised;
using driver::Word;

const PropertySpec kStatusOfdmCodeRateMode{
    .name = "StatusOfdmCodeRateMode",
    .header = "SENSE:DVBT:CODE:RATE:MODE ",
    .words = {{korAuto, "AUTO"}, {korMan, "MAN"}, {korTps, "TPS"}},
    .invalid = "StatusOfdmCodeRateMode value out of range",
    .query = "SENSE:DVBT:CODE:RATE:MODE?",
    .expect = "AUTO,MAN,TPS",
    .unknown = Unrecognised::Zero,
};

// The gated rows: their lets run the gate before the value check (guardFirst).
const PropertySpec kStatusOfdmAlpha{
    .name = "StatusOfdmAlpha",
    .header = "SENSE:DVBT:ALPHA ",
    .words = {{kor1NH, "NH1"}, {kor1H, "H1"}, {kor2H, "H2"}, {kor4H, "H4"}},
    .invalid = "StatusOfdmAlpha value out of range",
    .query = "SENSE:DVBT:ALPHA?",
    .expect = "NH1,H1,H2,H4",
    .unknown = Unrecognised::Zero,
    .guardFirst = true,
};

const std::vector<Word> kCodeRateWords = {
    {kor1_2, "1,2"}, {kor2_3, "2,3"}, {kor3_4, "3,4"}, {kor5_6, "5,6"}, {kor7_8, "7,8"}};

// One row per stream; the priority is checked before either is chosen. The words hold
// commas, so the expected words are separated by ";".
PropertySpec CodeRateRow(std::string_view header, std::string_view query) {
  return {
      .name = "StatusOfdmCodeRate",
      .header = header,
      .words = kCodeRateWords,
      .invalid = "StatusOfdmCodeRate value out of range",
      .query = query,
      .expect = "1,2;2,3;3,4;5,6;7,8",
      .delimiter = ";",
      .unknown = Unrecognised::Zero,
      // The prefix is preset before the gate, whose mode read leaves its own.
      .presetPrefix = false,
  };
}
const PropertySpec kStatusOfdmCodeRateLow = CodeRateRow("SENSE:DVBT:CODE:RATE:LP ", "SENSE:DVBT:CODE:RATE:LP?");
const PropertySpec kStatusOfdmCodeRateHigh = CodeRateRow("SENSE:DVBT:CODE:RATE:HP ", "SENSE:DVBT:CODE:RATE:HP?");

// "AUTO": the receiver finds the value itself; the get names it unknown.
const PropertySpec kStatusOfdmFftMode{
    .name = "StatusOfdmFftMode",
    .header = "SENSE:DVBT:FFT:MODE ",
    .words = {{kor2k, "F2K"}, {kor8k, "F8K"}},
    .invalid = "StatusOfdmFftMode value out of range",
    .query = "SENSE:DVBT:FFT:MODE?",
    .expect = "AUTO,F2K,F8K",
    .replies = {{korFftUnknown, "AUTO"}, {kor2k, "F2K"}, {kor8k, "F8K"}},
    .unknown = Unrecognised::Zero,
    .guardFirst = true,
};

// The lets take the four intervals only: a value between them has no word and is refused
// as out of range, where the header alone would otherwise go out.
const PropertySpec kStatusOfdmGuardInterval{
    .name = "StatusOfdmGuardInterval",
    .header = "SENSE:DVBT:GuardInterval ",
    .words = {{kor1_4, "GI4"}, {kor1_8, "GI8"}, {kor1_16, "GI16"}, {kor1_32, "GI32"}},
    .invalid = "StatusOfdmGuardInterval value out of range",
    .query = "SENSE:DVBT:GuardInterval?",
    .expect = "AUTO,GI4,GI8,GI16,GI32",
    .replies = {{korGiUnknown, "AUTO"}, {kor1_4, "GI4"}, {kor1_8, "GI8"}, {kor1_16, "GI16"}, {kor1_32, "GI32"}},
    .unknown = Unrecognised::Zero,
    .guardFirst = true,
};

const PropertySpec kStatusOfdmOrderOfQam{
    .name = "StatusOfdmOrderOfQam",
    .header = "SENSE:DVBT:ORDER ",
    .words = {{korQam4, "4"}, {korQam16, "16"}, {korQam64, "64"}},
    .invalid = "StatusOfdmOrderOfQam value out of range",
    .query = "SENSE:DVBT:ORDER?",
    .expect = "4,16,64",
    .unknown = Unrecognised::Zero,
    .guardFirst = true,
};

// Measured, not set: no gate, and unknown (not 2K) when the receiver names no mode.
const PropertySpec kMeasureFftMode{
    .name = "MeasureFftMode",
    .query = "READ:DVBT:FFT:MODE?",
    .expect = "2K,8K",
    .replies = {{kor2k, "2K"}, {kor8k, "8K"}},
    .unknown = Unrecognised::Zero,
    .none = korFftUnknown,
};

}  // namespace

void clsKorBx::CodeRateGate(const std::string& member) {
  // Both are read whatever the other says: the mode query goes out during a stop too.
  const bool stop = mobjPacelet.StopRequested();
  const KorStatusOfdmCodeRateModes mode = StatusOfdmCodeRateMode();
  if (!stop && mode != korMan)
    Raise(member, kordrv::Raised(kordrvBadCodeRateMode), "Code rate mode does not support operation");
}

KorStatusOfdmCodeRateModes clsKorBx::StatusOfdmCodeRateMode() {
  return static_cast<KorStatusOfdmCodeRateModes>(GetWord(kStatusOfdmCodeRateMode));
}
void clsKorBx::setStatusOfdmCodeRateMode(KorStatusOfdmCodeRateModes value) { Let(kStatusOfdmCodeRateMode, value); }

KorStatusAlphas clsKorBx::StatusOfdmAlpha() {
  return static_cast<KorStatusAlphas>(GetWord(kStatusOfdmAlpha, {.guard = [&] { CodeRateGate("StatusOfdmAlpha"); }}));
}
void clsKorBx::setStatusOfdmAlpha(KorStatusAlphas value) {
  Let(kStatusOfdmAlpha, value, {.guard = [&] { CodeRateGate("StatusOfdmAlpha"); }});
}

namespace {

// The stream's row, or the refusal of a priority that names none.
const PropertySpec* CodeRateRowFor(KorStatusHierarchicalModes udtPriority) {
  if (udtPriority == korLow) return &kStatusOfdmCodeRateLow;
  if (udtPriority == korHigh) return &kStatusOfdmCodeRateHigh;
  return nullptr;
}

}  // namespace

KorStatusCodeRates clsKorBx::StatusOfdmCodeRate(KorStatusHierarchicalModes udtPriority) {
  mstrPrefix = "---";
  CodeRateGate("StatusOfdmCodeRate");
  const PropertySpec* row = CodeRateRowFor(udtPriority);
  if (!row) Raise("StatusOfdmCodeRate", kordrv::Raised(kordrvInvalidPropertyValue), "udtPriority value out of range");
  return static_cast<KorStatusCodeRates>(GetWord(*row));
}
void clsKorBx::setStatusOfdmCodeRate(KorStatusHierarchicalModes udtPriority, KorStatusCodeRates value) {
  CodeRateGate("StatusOfdmCodeRate");
  const PropertySpec* row = CodeRateRowFor(udtPriority);
  if (!row) Raise("StatusOfdmCodeRate", kordrv::Raised(kordrvInvalidPropertyValue), "udtPriority value out of range");
  Let(*row, value);
}

KorStatusFftModes clsKorBx::StatusOfdmFftMode() {
  return static_cast<KorStatusFftModes>(
      GetWord(kStatusOfdmFftMode, {.guard = [&] { CodeRateGate("StatusOfdmFftMode"); }}));
}
void clsKorBx::setStatusOfdmFftMode(KorStatusFftModes value) {
  Let(kStatusOfdmFftMode, value, {.guard = [&] { CodeRateGate("StatusOfdmFftMode"); }});
}

KorStatusGuardIntervals clsKorBx::StatusOfdmGuardInterval() {
  return static_cast<KorStatusGuardIntervals>(
      GetWord(kStatusOfdmGuardInterval, {.guard = [&] { CodeRateGate("StatusOfdmGuardInterval"); }}));
}
void clsKorBx::setStatusOfdmGuardInterval(KorStatusGuardIntervals value) {
  Let(kStatusOfdmGuardInterval, value, {.guard = [&] { CodeRateGate("StatusOfdmGuardInterval"); }});
}

KorStatusOrderOfQams clsKorBx::StatusOfdmOrderOfQam() {
  return static_cast<KorStatusOrderOfQams>(
      GetWord(kStatusOfdmOrderOfQam, {.guard = [&] { CodeRateGate("StatusOfdmOrderOfQam"); }}));
}
void clsKorBx::setStatusOfdmOrderOfQam(KorStatusOrderOfQams value) {
  Let(kStatusOfdmOrderOfQam, value, {.guard = [&] { CodeRateGate("StatusOfdmOrderOfQam"); }});
}

KorStatusFftModes clsKorBx::MeasureFftMode() { return static_cast<KorStatusFftModes>(GetWord(kMeasureFftMode)); }

}  // namespace vel::driver::bx
