#pragma once
// The echo pattern's settings, and their enumerations, as the receivers of family Cx
// and of the QAM families word them under their standard's header ("SENS:ATSC:EPAT:RANG ", "SENS:QAM:EPAT:RANG "): the range,
// the numbered values, the scale and the eye-monitor interval. The first three are
// set and read in the family's echo-pattern mode only, the mode checked before the
// value; a reply that names none of their words reads as the first.
#include <cstdint>
#include <string_view>
#include <vector>

#include "driver/core/KorProperty.h"
#include "driver/core/KorStandardRows.h"
#include "driver/core/KorTypes.h"

namespace vel::driver {
namespace types {

// The echo pattern's scales.
enum KorEchoPatternScales : int32_t { korMicroSec = 0, korKilometres = 1, korMiles = 2 };
// The eye monitor's intervals.
enum KorEmIntervals : int32_t {
  kor20sec = 0,
  kor40sec = 1,
  kor1min = 2,
  kor2min = 3,
  kor4min = 4,
  kor10min = 5,
  kor20min = 6,
  kor40min = 7,
  kor1hrs = 8,
  kor2hrs = 9,
  kor4hrs = 10,
  kor12hrs = 11,
  kor1days = 12,
  kor2days = 13,
  kor4days = 14,
  kor10days = 15,
  kor20days = 16,
  kor50days = 17,
  kor100days = 18,
  kor200days = 19,
  kor500days = 20,
  kor1000days = 21,
};

}  // namespace types

class EchoPatternRows : public StandardRows {
 public:
  // `standard`: the header word ("ATSC"); `mode`: the family's echo-pattern measurement
  // mode; `ranges`: the range words the family's receiver knows, the first the one a
  // reply of no known word reads as; `firstInterval`, `lastInterval`: the eye-monitor
  // intervals the receiver takes.
  EchoPatternRows(std::string_view standard, int32_t mode, std::vector<Word> ranges, KorEmIntervals firstInterval,
                  KorEmIntervals lastInterval)
      : StandardRows(standard) {
    const std::string_view expect = Joined(ranges);
    range = Setting("MeasureTdEchoPatRange", "MeasureTdEchoPatRange value out of range", Text("SENS", "EPAT:RANG "),
                    Text("SENS", "EPAT:RANG?"), std::move(ranges), expect, mode);
    numValues = Setting("MeasureTdEchoPatNumValues", "MeasureTdEchoPatNumValues value out of range",
                        Text("SENS", "EPAT:NUMV "), Text("SENS", "EPAT:NUMV?"), {{korOff, "OFF"}, {korOn, "ON"}},
                        "0,OFF,1,ON", mode);
    numValues.replies = {{korOff, "OFF"}, {korOff, "0"}, {korOn, "ON"}, {korOn, "1"}};
    scale = Setting("MeasureTdEchoPatScale", "MeasureTdEchoPatScale value out of range", Text("SENS", "EPAT:SCAL "),
                    Text("SENS", "EPAT:SCAL?"), {{korMicroSec, "EP1"}, {korKilometres, "EP2"}, {korMiles, "EP3"}},
                    "EP1,EP2,EP3", mode);
    // The number follows the header's blank.
    emInterval.name = "MeasureTdEmInterval";
    emInterval.header = Text("SENS", "EYEM:INT ");
    emInterval.form = NumberForm::Plain;
    emInterval.min = firstInterval;
    emInterval.max = lastInterval;
    emInterval.query = Text("SENS", "EYEM:INT?");
  }

 private:
  static PropertySpec Setting(std::string_view name, std::string_view invalid, std::string_view header,
                              std::string_view query, std::vector<Word> words, std::string_view expect, int32_t mode) {
    PropertySpec p;
    p.name = name;
    p.header = header;
    p.words = std::move(words);
    p.invalid = invalid;
    p.query = query;
    p.expect = expect;
    p.unknown = Unrecognised::Zero;
    p.modes = {mode};
    p.stopFirst = true;
    p.guardFirst = true;
    return p;
  }

 public:
  PropertySpec range, numValues, scale, emInterval;
};

}  // namespace vel::driver
