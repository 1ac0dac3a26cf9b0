// The ghost pattern: the receiver's echo peaks (attenuation and delay of up to ten
// echoes), fetched with one query and kept until the signal or the receiver's set-up
// changes; the echo-pattern settings; the eye-monitor interval.
#include "driver/Cx/clsKorCx.h"

#include "driver/core/KorEchoPatternRows.h"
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

// The echo-pattern settings and the eye-monitor interval (from kor40sec: the receiver's
// interval starts at 40 s).
const driver::EchoPatternRows& EchoRows() {
  static const driver::EchoPatternRows rows("ATSC", korEPAT,
                                            {{korFULL, "FULL"}, {korRG1, "RG1"}, {korRG2, "RG2"}, {korRG3, "RG3"},
                                             {korZOOM1, "SP_1"}, {korZOOM2, "SP_2"}},
                                            kor40sec, kor1000days);
  return rows;
}

}  // namespace

// A pattern with fewer than ten echoes holds "---" fields, which FetchTable takes at once.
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
  Let(EchoRows().range, value, {.guard = [&] {
        if (value < korFULL || value > korZOOM2) return;  // the bounds refuse it next
        const double dblFirmware = driver::ReadNumber(FirmwareVersion());
        if (dblFirmware < 5.0 && (value == korZOOM1 || value == korZOOM2))
          Raise("MeasureTdEchoPatRange", kordrv::Raised(kordrvFuntionNotAvailable),
                "Ghost Pattern Ranges ZOOM1 and ZOOM2 are not supported by current firmware.");
      }});
}
KorEchoPatternRanges clsKorCx::MeasureTdEchoPatRange() {
  return static_cast<KorEchoPatternRanges>(GetWord(EchoRows().range));
}

void clsKorCx::setMeasureTdEchoPatNumValues(KorSwitchStates value) { Let(EchoRows().numValues, value); }
KorSwitchStates clsKorCx::MeasureTdEchoPatNumValues() {
  return static_cast<KorSwitchStates>(GetWord(EchoRows().numValues));
}

void clsKorCx::setMeasureTdEchoPatScale(KorEchoPatternScales value) { Let(EchoRows().scale, value); }
KorEchoPatternScales clsKorCx::MeasureTdEchoPatScale() {
  return static_cast<KorEchoPatternScales>(GetWord(EchoRows().scale));
}

void clsKorCx::setMeasureTdEmInterval(KorEmIntervals value) { Let(EchoRows().emInterval, value); }
// Whatever number the receiver reports, rounded, without a check against the list.
KorEmIntervals clsKorCx::MeasureTdEmInterval() {
  int32_t lngInterval = 0;
  GetNumber(EchoRows().emInterval, driver::WholeNumber32(lngInterval));
  return static_cast<KorEmIntervals>(lngInterval);
}

}  // namespace vel::driver::cx
