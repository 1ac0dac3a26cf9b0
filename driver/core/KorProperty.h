#pragma once
// A receiver property as a row of data.
//
// Nearly every member of a driver class maps one receiver setting or measurement onto
// the same steps: a let checks its value before anything is sent, looks up the command
// word (or writes the number in the property's form) and sends header + argument; a get
// presets the prefix to "---", sends its query with its expected reply words, returns 0
// on a stop request, splits the reply and maps the value text to a member or a number;
// every failure becomes "Let X failed" / "Get X failed" (with ".  Error : " and the
// receiver's error text when the receiver signalled it), 40006 passes unchanged, a
// time-out changed for the command is put back on every path. The engine
// (KorDriver::Get*/Let/Method) does all of that once; a family declares, per property:
//
//   const driver::PropertySpec kSpecFuncEqualizerMode{
//       .name = "SpecFuncEqualizerMode",
//       .header = "SENS:ATSC:EQU:MODE ",
//       .words = {{korEquModeComp, "COMP"}, {korEquModeReal, "REAL"}},
//       .invalid = "Invalid property value (Equalizer Mode = %v)",
//       .query = "SENS:ATSC:EQU:MODE?",
//       .unknown = driver::Unrecognised::Raise,
//       .unknownNumber = kordrv::Raised(kordrv::kQueryFailed),
//       .unknownText = "Device reported an unrecognised equalizer mode ( %r )",
//   };
//   void clsKorCx::setSpecFuncEqualizerMode(KorSpecFuncEqualizerModes v) { Let(kSpecFuncEqualizerMode, v); }
//   KorSpecFuncEqualizerModes clsKorCx::SpecFuncEqualizerMode() {
//     return static_cast<KorSpecFuncEqualizerModes>(GetWord(kSpecFuncEqualizerMode));
//   }
//
// Texts are written exactly as the receiver and the user see them: the header with any
// blank it ends in (the argument follows it directly), "%v" for the refused value in
// general number text, "%r" for the reply as received.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/core/KorNumbers.h"
#include "platform/error/VelError.h"

namespace vel::driver {

enum class Direction { Get, Let, Method };

// One enumeration member and its command or reply word. `wait` (seconds, let only):
// the settling wait after the command for this member, in place of the property's.
struct Word {
  int32_t value;
  std::string_view word;
  float wait = -1;
};

// How a numeric get turns the value text into its result.
enum class Conversion {
  Number,        // the leading number ("." whatever the locale); a status token alone ("---",
                 // "NORF") reads 0, and a reply that begins with no number could not be read
  StrictNumber,  // the text must be a number ("." as decimal point), else the get fails
  Int16,         // a number rounded half to even; no number or outside 16 bits fails
  Int32,         // the same for 32 bits
  Ber,           // a bit error ratio (or an error ratio of its form): its number and the
                 // "(bits/total)" that ends the reply, or the receiver's word for no value with
                 // that count, or its "---" alone (0, no value); anything else (no count, a
                 // status word alone, junk after the count) could not be read (BerNumber)
};

// What a get of words does with a value text that is none of its words (ReadWord).
enum class Unrecognised {
  Raise,      // raises unknownNumber / unknownText straight to the caller
  Zero,       // returns `none` without an error: at once for the receiver's own words for none
              // of the members, and for any other reply at the last try, which the get then
              // says (KorDriver::TakeReadPast)
  ZeroIfSaid, // returns `none` without an error only for the receiver's own words for none of
              // the members; any other reply could not be read, at the last try too (the RF
              // signal state claims no "no signal" the receiver did not report)
  Fail,       // fails with the member's plain failure text
};

struct PropertySpec {
  // Member name: the source is ClassName() + "." + name, the failures "Get " + name ...
  std::string_view name;

  // ---- let and method ----
  // Command text before the argument, exactly as sent ("SENS:ATSC:EQU:MODE ",
  // "SENS:FREQ:CENT" before a Plain number that brings its own blank). A method sends it alone.
  std::string_view header = {};
  // Let: member -> command word; get: reply word -> member (unless `replies` is given).
  // A let with words refuses any value that has none.
  std::vector<Word> words = {};
  // Let without words: the number's form, the pattern of Rounded, the accepted range
  // (both bounds included; a value that is not a number is refused when a bound is set).
  NumberForm form = NumberForm::Plain;
  std::string_view pattern = "0";
  std::optional<double> min = std::nullopt;
  std::optional<double> max = std::nullopt;
  // The validation message; "%v" is the value in general number text. Empty:
  // "Invalid property value (" + name + " = %v)".
  std::string_view invalid = {};
  int32_t invalidNumber = vbObjectError + 380;
  // The let's (or method's) own time-out for its command (seconds; 0: the connection's
  // stays). A get of the same row runs under the connection's time-out.
  float timeout = 0;
  // Wait after a successful command (seconds; -1: none; 0 calls the wait with 0).
  float wait = -1;
  // A let that treats this error of its command as done (0: none).
  int32_t succeedsOn = 0;

  // ---- get ----
  std::string_view query = {};
  // The words SendCommand accepts a reply by (one text, split at ","); none: a reply
  // without "---" is accepted.
  std::optional<std::string_view> expect = std::nullopt;
  // The separator of `expect` (one query of family Bx lists its words with ";").
  std::string_view delimiter = ",";
  // Reply word -> member for the get, when it differs from the let's words ("0" and
  // "OFF" both off, "FRE" for "FREEZE").
  std::vector<Word> replies = {};
  Conversion conversion = Conversion::Number;
  Unrecognised unknown = Unrecognised::Raise;
  // A get of words: its result on a stop request and its unknown member (Unrecognised::Zero,
  // ZeroIfSaid), -1 in some enumerations.
  int32_t none = 0;
  int32_t unknownNumber = vbObjectError + 380;
  // "%r" is the reply as received (quotes, prefix and postfix included).
  std::string_view unknownText = {};
  // False: the get leaves the prefix as it was (and, with parse False, the reply texts).
  bool presetPrefix = true;
  // False: the raw reply is mapped or read, without ParseResponse.
  bool parse = true;
  // False: the get reads the reply whatever the stop request (an empty reply then).
  bool stopEndsGet = true;
  // A Boolean get returns the opposite of the value text's truth: the receiver answers
  // "locked" where the member reports "out of lock".
  bool negate = false;

  // ---- guards (before the handler is armed) ----
  // Measurement-mode guard: the modes the member runs in (empty: no guard). The guard
  // reads the family's measurement mode once for each of them, in this order; a family
  // answers from its copy while that is valid, so only a read that finds no copy (or one
  // during a stop request, which leaves the copy invalid) asks the receiver.
  std::vector<int32_t> modes = {};
  // True: the guard raises whatever the stop request (most guards let a stop pass).
  bool modeGuardOnStop = false;
  // True: the stop request is read before the first mode read (most guards read it
  // right after the first).
  bool stopFirst = false;
  // True: a let runs its guards before its value check (the measurement settings).
  bool guardFirst = false;
  // True: the measurement-mode guard of a get runs with the handler armed, so that a
  // failed mode read becomes the member's own failure; its refusal still reaches the
  // caller unchanged.
  bool guardArmed = false;

  // ---- failure ----
  // Empty: "Get " / "Let " + name + " failed"; a method's name + " failed".
  std::string_view failText = {};
  // 0: 0x800407D4 for a get, 0x800407D5 for a let or method.
  int32_t failNumber = 0;
  // False: 40006 fails like any other error.
  bool pass40006 = true;
  // The number when the receiver signalled the failure (0: as failNumber).
  int32_t signalledNumber = 0;
};

// A word row's reading of one reply (ReadWord).
struct WordRead {
  enum class Is {
    Member,      // one of the row's reply words
    Unknown,     // the row's unknown member
    Unreadable,  // neither: asked again within the repeats; the row's `unknown` says the rest
  };
  Is is = Is::Unreadable;
  // Member: the word's member; otherwise the row's `none`.
  int32_t value = 0;
  // Unknown for a reply outside the row's words, taken as the last try's: the get says what came.
  bool past = false;
};

// The one reading of a word row's reply (`reply` as received): its value text (ParseResponse's
// split, or the reply whole for a row that does not parse) equal to one of the row's reply words
// gives that word's member; a status word before the word leaves the word ("UNDER 8K" is 8K). A
// row with Unrecognised::Zero or ZeroIfSaid reads the receiver's own words for none of its
// members as its unknown member: an expected word that is no reply word ("NOSY", "OFF" beside
// "ON"), a status word alone, a reply that opens with the receiver's word for no value and holds
// none of the words ("---", "UNDER 20", "NORF 3"). Anything else (a word in another case, a word
// with more after it, garbage) could not be read; `last` (the reply the repeats ended with) makes
// a Zero row read it as its unknown member.
WordRead ReadWord(const PropertySpec& p, const std::string& reply, bool last);

// What a member adds to the row in code.
struct Hooks {
  // Further guards (input port, firmware, equaliser, port), run before the handler.
  std::function<void()> guard = {};
  // Let/method: after the command and its wait (cache effects of a success).
  std::function<void()> after = {};
  // Get: with the result (members and numbers alike) after a successful read, not
  // after a stop request (caches filled by a read).
  std::function<void(double)> onValue = {};
  // Get: the member's own check of what it read, the result (0 for a text) and the value
  // text it came from, before onValue: it raises for a value the member cannot take (a
  // number outside its range or width, an attenuator between its steps). A reply it refuses
  // is one that could not be read, asked again within the repeats; at the last try its
  // refusal fails the read, with the reply that came as its cause. It may run more than
  // once for a read, and must not talk to the receiver.
  std::function<void(double value, const std::string& text)> check = {};
  // The handler's clean-up before it reports (a cache flag cleared on failure).
  std::function<void()> cleanup = {};
};

// An error raised with the handler switched off: it leaves the member unchanged.
// Thrown only by KorDriver::RaiseDirect inside an armed region; the region turns it
// into a plain VelError on the way out, so that a calling member's handler sees an
// ordinary error.
class DirectError : public VelError {
 public:
  DirectError(const VelError& e, int depth) : VelError(e), mDepth(depth) {}
  int Depth() const { return mDepth; }

 private:
  int mDepth;
};

}  // namespace vel::driver
