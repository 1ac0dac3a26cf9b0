// The ghost pattern: the receiver's echo peaks (attenuation and delay of up to ten
// echoes), fetched with one query and kept until the signal or the receiver's set-up
// changes; the echo-pattern settings; the eye-monitor interval.
#include "driver/Cx/clsKorCx.h"

#include "driver/core/KorWholeNumber.h"

namespace vel::driver::cx {
namespace {

using driver::NumberForm;
using driver::PropertySpec;
using driver::Unrecognised;

const PropertySpec kMeasureTdGhostPattern{
    .name = "MeasureTdGhostPattern",
    .query = "READ:ATSC:EPATTERN:PEAK?",
    .modes = {korEPAT},
    .stopFirst = true,
};

const PropertySpec kMeasureTdEchoPatRange{
    .name = "MeasureTdEchoPatRange",
    .header = "SENS:ATSC:EPAT:RANG ",
    .words = {{korFULL, "FULL"}, {korRG1, "RG1"}, {korRG2, "RG2"}, {korRG3, "RG3"}, {korZOOM1, "SP_1"},
              {korZOOM2, "SP_2"}},
    .invalid = "MeasureTdEchoPatRange value out of range",
    .query = "SENS:ATSC:EPAT:RANG?",
    .expect = "FULL,RG1,RG2,RG3,SP_1,SP_2",
    .unknown = Unrecognised::Zero,
    .modes = {korEPAT},
    .stopFirst = true,
    .guardFirst = true,
};

const PropertySpec kMeasureTdEchoPatNumValues{
    .name = "MeasureTdEchoPatNumValues",
    .header = "SENS:ATSC:EPAT:NUMV ",
    .words = {{korOff, "OFF"}, {korOn, "ON"}},
    .invalid = "MeasureTdEchoPatNumValues value out of range",
    .query = "SENS:ATSC:EPAT:NUMV?",
    .expect = "0,OFF,1,ON",
    .replies = {{korOff, "OFF"}, {korOff, "0"}, {korOn, "ON"}, {korOn, "1"}},
    .unknown = Unrecognised::Zero,
    .modes = {korEPAT},
    .stopFirst = true,
    .guardFirst = true,
};

const PropertySpec kMeasureTdEchoPatScale{
    .name = "MeasureTdEchoPatScale",
    .header = "SENS:ATSC:EPAT:SCAL ",
    .words = {{korMicroSec, "EP1"}, {korKilometres, "EP2"}, {korMiles, "EP3"}},
    .invalid = "MeasureTdEchoPatScale value out of range",
    .query = "SENS:ATSC:EPAT:SCAL?",
    .expect = "EP1,EP2,EP3",
    .unknown = Unrecognised::Zero,
    .modes = {korEPAT},
    .stopFirst = true,
    .guardFirst = true,
};

// kor20sec (0) is refused with the values outside the list: the receiver's interval
// starts at 40 s.
const PropertySpec kMeasureTdEmInterval{
    .name = "MeasureTdEmInterval",
    .header = "SENS:ATSC:EYEM:INT ",
    .form = NumberForm::Plain,
    .min = kor40sec,
    .max = kor1000days,
    .query = "SENS:ATSC:EYEM:INT?",
};

}  // namespace

// The pattern query goes out once (FetchTable): a pattern with fewer than ten echoes
// holds "---" fields.
void clsKorCx::MeasureTdGhostPattern() {
  const auto& row = kMeasureTdGhostPattern;
  mstrPrefix = "---";
  GuardMode(row);
  // The echo peaks are measured behind the adaptive equaliser; off or frozen it shows
  // no echoes that mean anything.
  const bool blnStop = mobjPacelet.StopRequested();
  if (SpecFuncEqualizer() != korEqualizerOn && !blnStop)
    Raise(std::string(row.name), kordrv::Raised(kordrvBadMeasureMode), "Wrong equalizer mode selected");
  FetchTable(row, mobjGhostPattern, mblnGhostPatternValid);
}

double clsKorCx::GhostPatternAtten(int16_t intNumber) {
  return TableCell("GhostPatternAtten", mobjGhostPattern, mblnGhostPatternValid,
                   [&] { MeasureTdGhostPattern(); }, intNumber, 0, true);
}

double clsKorCx::GhostPatternDelay(int16_t intNumber) {
  return TableCell("GhostPatternDelay", mobjGhostPattern, mblnGhostPatternValid,
                   [&] { MeasureTdGhostPattern(); }, intNumber, 1, true);
}

// The zoomed ranges came with firmware 5.0; the firmware is read for every range that
// passes the bounds, so that its failure is reported before anything is sent.
void clsKorCx::setMeasureTdEchoPatRange(KorEchoPatternRanges value) {
  Let(kMeasureTdEchoPatRange, value, {.guard = [&] {
        if (value < korFULL || value > korZOOM2) return;  // the bounds refuse it next
        const double dblFirmware = driver::ReadNumber(FirmwareVersion());
        if (dblFirmware < 5.0 && (value == korZOOM1 || value == korZOOM2))
          Raise("MeasureTdEchoPatRange", kordrv::Raised(kordrvFuntionNotAvailable),
                "Ghost Pattern Ranges ZOOM1 and ZOOM2 are not supported by current firmware.");
      }});
}
KorEchoPatternRanges clsKorCx::MeasureTdEchoPatRange() {
  return static_cast<KorEchoPatternRanges>(GetWord(kMeasureTdEchoPatRange));
}

void clsKorCx::setMeasureTdEchoPatNumValues(KorSwitchStates value) { Let(kMeasureTdEchoPatNumValues, value); }
KorSwitchStates clsKorCx::MeasureTdEchoPatNumValues() {
  return static_cast<KorSwitchStates>(GetWord(kMeasureTdEchoPatNumValues));
}

void clsKorCx::setMeasureTdEchoPatScale(KorEchoPatternScales value) { Let(kMeasureTdEchoPatScale, value); }
KorEchoPatternScales clsKorCx::MeasureTdEchoPatScale() {
  return static_cast<KorEchoPatternScales>(GetWord(kMeasureTdEchoPatScale));
}

void clsKorCx::setMeasureTdEmInterval(KorEmIntervals value) { Let(kMeasureTdEmInterval, value); }
// Whatever number the receiver reports, rounded, without a check against the list.
KorEmIntervals clsKorCx::MeasureTdEmInterval() {
  int32_t lngInterval = 0;
  GetNumber(kMeasureTdEmInterval, driver::WholeNumber32(lngInterval));
  return static_cast<KorEmIntervals>(lngInterval);
}

}  // namespace vel::driver::cx
