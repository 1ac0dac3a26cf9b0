// The transmission parameters the demodulator decoded from the received signal, and
// their display texts. A read that cannot name the value, or that a stop cut short,
// gives the enumeration's unknown member (-1), never the first real one.
#include <string_view>
#include <vector>

#include "driver/Bx/clsKorBx.h"

namespace vel::driver::bx {
namespace {

using driver::PropertySpec;
using driver::Unrecognised;
using driver::Word;

// Each TPS read is a row of data: a word table pairs reply texts with enumeration values, Readback
// wraps the table in a PropertySpec, and a Measure member passes that row to GetWord and casts the
// number to its enumeration. The Format members go the other way, from value to display text,
// through separate caption tables. Only the enumeration values link the two sets, so a new value
// needs a word, a place in the expect string and a caption, and a code rate also needs a case in
// ValueCodeRate. The word tables stand above the rows because initialisation follows definition
// order and Readback takes finished vectors.
const std::vector<Word> kFftWords = {{kor2k, "2K"}, {kor8k, "8K"}};
const std::vector<Word> kGuardWords = {{kor1_4, "1/4"}, {kor1_8, "1/8"}, {kor1_16, "1/16"}, {kor1_32, "1/32"}};
const std::vector<Word> kQamWords = {{korQam4, "4"}, {korQam16, "16"}, {korQam64, "64"}};
const std::vector<Word> kAlphaWords = {{kor1NH, "1 NH"}, {kor1H, "1 H"}, {kor2H, "2 H"}, {kor4H, "4 H"}};
const std::vector<Word> kCodeRateWords = {
    {kor1_2, "1/2"}, {kor2_3, "2/3"}, {kor3_4, "3/4"}, {kor5_6, "5/6"}, {kor7_8, "7/8"}};

// The expected words let a reply through the command layer ("64" contains "4"); the
// value is then found by exact comparison.
PropertySpec Readback(std::string_view name, std::string_view query, std::string_view expect,
                      const std::vector<Word>& words) {
  // No header or words to send are set, so these rows serve reads only.
  return {.name = name,
          .query = query,
          .expect = expect,
          .replies = words,
          .unknown = Unrecognised::Zero,
          .none = -1};
}

const PropertySpec kMeasureFftModeTps = Readback("MeasureFftModeTps", "READ:DVBT:TPS:FFT:MODE?", "2K,8K", kFftWords);
const PropertySpec kMeasureGuardIntervalTps =
    Readback("MeasureGuardIntervalTps", "READ:DVBT:TPS:GUARD:INTERVAL?", "1/4,1/8,1/16,1/32", kGuardWords);
const PropertySpec kMeasureOrderOfQamTps = Readback("MeasureOrderOfQamTps", "READ:DVBT:TPS:ORDER?", "4,16,64", kQamWords);
const PropertySpec kMeasureAlphaTps =
    Readback("MeasureAlphaTps", "READ:DVBT:TPS:ALPHA?", "1 NH,1 H,2 H,4 H", kAlphaWords);
const PropertySpec kMeasureCodeRateTps =
    Readback("MeasureCodeRateTps", "READ:DVBT:TPS:CODE:RATE?", "1/2,2/3,3/4,5/6,7/8", kCodeRateWords);
// Asks outside the TPS branch but shares kCodeRateWords with kMeasureCodeRateTps, so a change to
// that table affects both reads.
const PropertySpec kMeasureCodeRate =
    Readback("MeasureCodeRate", "READ:DVBT:CODE:RATE?", "1/2,2/3,3/4,5/6,7/8", kCodeRateWords);
const PropertySpec kMeasureOrderOfQam = Readback("MeasureOrderOfQam", "READ:DVBT:ORDER?", "4,16,64", kQamWords);

// The plain int32_t lets one type and one lookup serve all five enumerations. The text views
// string literals, which outlive every use.
struct Caption {
  int32_t value;
  std::string_view text;
};

// Guard intervals and code rates are shown between apostrophes.
constexpr Caption kFftCaptions[] = {{kor2k, "2K"}, {kor8k, "8K"}};
constexpr Caption kGuardCaptions[] = {{kor1_4, "'1/4'"}, {kor1_8, "'1/8'"}, {kor1_16, "'1/16'"}, {kor1_32, "'1/32'"}};
constexpr Caption kQamCaptions[] = {{korQam4, "4QAM"}, {korQam16, "16QAM"}, {korQam64, "64QAM"}};
// A reply "1 NH" is read as kor1NH and shown as "non-hierarchical", while "1 H" becomes kor1H and
// "alpha = 1".
constexpr Caption kAlphaCaptions[] = {
    {kor1NH, "non-hierarchical"}, {kor1H, "alpha = 1"}, {kor2H, "alpha = 2"}, {kor4H, "alpha = 4"}};
constexpr Caption kCodeRateCaptions[] = {
    {kor1_2, "'1/2'"}, {kor2_3, "'2/3'"}, {kor3_4, "'3/4'"}, {kor5_6, "'5/6'"}, {kor7_8, "'7/8'"}};

// The array size is deduced, so a table can grow without a change here. The result points into the
// table itself and is null for a value without an entry, which the caller must test.
template <size_t N>
const Caption* Find(const Caption (&captions)[N], int32_t value) {
  for (const auto& c : captions)
    if (c.value == value) return &c;
  return nullptr;
}

}  // namespace

KorStatusFftModes clsKorBx::MeasureFftModeTps() { return static_cast<KorStatusFftModes>(GetWord(kMeasureFftModeTps)); }
KorStatusGuardIntervals clsKorBx::MeasureGuardIntervalTps() {
  return static_cast<KorStatusGuardIntervals>(GetWord(kMeasureGuardIntervalTps));
}
KorStatusOrderOfQams clsKorBx::MeasureOrderOfQamTps() {
  return static_cast<KorStatusOrderOfQams>(GetWord(kMeasureOrderOfQamTps));
}
KorStatusAlphas clsKorBx::MeasureAlphaTps() { return static_cast<KorStatusAlphas>(GetWord(kMeasureAlphaTps)); }
KorStatusCodeRates clsKorBx::MeasureCodeRateTps() {
  return static_cast<KorStatusCodeRates>(GetWord(kMeasureCodeRateTps));
}
KorStatusCodeRates clsKorBx::MeasureCodeRate() { return static_cast<KorStatusCodeRates>(GetWord(kMeasureCodeRate)); }
KorStatusOrderOfQams clsKorBx::MeasureOrderOfQam() {
  return static_cast<KorStatusOrderOfQams>(GetWord(kMeasureOrderOfQam));
}

namespace {

// The prefix is written only on a miss: kor1_16 gives "'1/16'" and leaves the prefix as it was,
// while the unknown member gives an empty string and sets it to "---".
template <size_t N>
std::string CaptionOf(const Caption (&captions)[N], int32_t value, std::string& prefix) {
  if (const Caption* c = Find(captions, value)) return std::string(c->text);
  prefix = "---";
  return std::string();
}

}  // namespace

std::string clsKorBx::FormatFftMode(KorStatusFftModes udtValue) { return CaptionOf(kFftCaptions, udtValue, mstrPrefix); }
std::string clsKorBx::FormatGuardInterval(KorStatusGuardIntervals udtValue) {
  return CaptionOf(kGuardCaptions, udtValue, mstrPrefix);
}
std::string clsKorBx::FormatOrderOfQam(KorStatusOrderOfQams udtValue) {
  return CaptionOf(kQamCaptions, udtValue, mstrPrefix);
}
std::string clsKorBx::FormatAlpha(KorStatusAlphas udtValue) { return CaptionOf(kAlphaCaptions, udtValue, mstrPrefix); }
std::string clsKorBx::FormatCodeRate(KorStatusCodeRates udtValue) {
  return CaptionOf(kCodeRateCaptions, udtValue, mstrPrefix);
}

// The operands are floating point because 3 / 4 in integers would give 0 instead of 0.75. The
// unknown member gives 0, so a caller must check before dividing by the result; unlike the Format
// members, this leaves mstrPrefix alone.
double clsKorBx::ValueCodeRate(KorStatusCodeRates udtValue) {
  switch (udtValue) {
    case kor1_2: return 1.0 / 2.0;
    case kor2_3: return 2.0 / 3.0;
    case kor3_4: return 3.0 / 4.0;
    case kor5_6: return 5.0 / 6.0;
    case kor7_8: return 7.0 / 8.0;
    default: return 0;
  }
}

}  // namespace vel::driver::bx
