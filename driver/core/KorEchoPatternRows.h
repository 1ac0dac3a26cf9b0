#pragma once
// The echo pattern's settings as the receivers of families Cx and Dx word them under
// their standard's header ("SENS:ATSC:EPAT:RANG ", "SENS:QAM:EPAT:RANG "): the range,
// the numbered values, the scale and the eye-monitor interval. The first three are
// set and read in the family's echo-pattern mode only, the mode checked before the
// value; a reply that names none of their words reads as the first.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/core/KorProperty.h"
#include "driver/core/KorTypes.h"

namespace vel::driver {

class EchoPatternRows {
 public:
  // `standard`: the header word ("ATSC"); `mode`: the family's echo-pattern measurement
  // mode; `ranges`: the range words the family's receiver knows, the first the one a
  // reply of no known word reads as; `firstInterval`, `lastInterval`: the eye-monitor
  // intervals the receiver takes.
  EchoPatternRows(std::string_view standard, int32_t mode, std::vector<Word> ranges, int32_t firstInterval,
                  int32_t lastInterval)
      : mRangeHeader(Header(standard, "EPAT:RANG ")),
        mRangeQuery(Header(standard, "EPAT:RANG?")),
        mRangeExpect(Joined(ranges)),
        mNumValuesHeader(Header(standard, "EPAT:NUMV ")),
        mNumValuesQuery(Header(standard, "EPAT:NUMV?")),
        mScaleHeader(Header(standard, "EPAT:SCAL ")),
        mScaleQuery(Header(standard, "EPAT:SCAL?")),
        mIntervalHeader(Header(standard, "EYEM:INT ")),
        mIntervalQuery(Header(standard, "EYEM:INT?")) {
    range = Setting("MeasureTdEchoPatRange", "MeasureTdEchoPatRange value out of range", mRangeHeader, mRangeQuery,
                    std::move(ranges), mRangeExpect, mode);
    numValues = Setting("MeasureTdEchoPatNumValues", "MeasureTdEchoPatNumValues value out of range",
                        mNumValuesHeader, mNumValuesQuery, {{korOff, "OFF"}, {korOn, "ON"}}, "0,OFF,1,ON", mode);
    numValues.replies = {{korOff, "OFF"}, {korOff, "0"}, {korOn, "ON"}, {korOn, "1"}};
    // The scales: microseconds, kilometres, miles.
    scale = Setting("MeasureTdEchoPatScale", "MeasureTdEchoPatScale value out of range", mScaleHeader, mScaleQuery,
                    {{0, "EP1"}, {1, "EP2"}, {2, "EP3"}}, "EP1,EP2,EP3", mode);
    // The number follows the header's blank.
    emInterval.name = "MeasureTdEmInterval";
    emInterval.header = mIntervalHeader;
    emInterval.form = NumberForm::Plain;
    emInterval.min = firstInterval;
    emInterval.max = lastInterval;
    emInterval.query = mIntervalQuery;
  }
  // The rows view the texts held here.
  EchoPatternRows(const EchoPatternRows&) = delete;
  EchoPatternRows& operator=(const EchoPatternRows&) = delete;

 private:
  static std::string Header(std::string_view standard, std::string_view tail) {
    return "SENS:" + std::string(standard) + ":" + std::string(tail);
  }
  static std::string Joined(const std::vector<Word>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : ",") + std::string(w.word);
    return out;
  }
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

  const std::string mRangeHeader, mRangeQuery, mRangeExpect, mNumValuesHeader, mNumValuesQuery, mScaleHeader,
      mScaleQuery, mIntervalHeader, mIntervalQuery;

 public:
  PropertySpec range, numValues, scale, emInterval;
};

}  // namespace vel::driver
