// The OFDM carrier window: start and stop carrier, set and reported by the receiver in
// one command and one reply. Nothing is kept: each end is read from the receiver when
// the other is set.
#include <string>
#include <vector>

#include "driver/Bx/clsKorBx.h"
#include "platform/runtime/Runtime.h"

namespace vel::driver::bx {
namespace {

using driver::PropertySpec;

constexpr const char* kWindowCommand = "SENSE:DVBT:CARRIER:START_STOP ";
constexpr const char* kWindowQuery = "SENSE:DVBT:CARRIER:START_STOP?";

const PropertySpec kMeasureOfdmStartCarrier{.name = "MeasureOfdmStartCarrier"};
const PropertySpec kMeasureOfdmStopCarrier{.name = "MeasureOfdmStopCarrier"};
// Every failure of the command, 40006 included, is reported as the method's own.
const PropertySpec kMeasureOfdmCarrierRange{
    .name = "MeasureOfdmCarrierRange",
    .failText = "MeasureOfdmCarrierRange method failed",
    .pass40006 = false,
};

// The highest carrier number of an FFT mode; an unknown mode gives `unknown`.
int32_t LastCarrier(KorStatusFftModes mode, int32_t unknown) {
  if (mode == kor2k) return 1704;
  if (mode == kor8k) return 6816;
  return unknown;
}

// Each number with a blank in the place of its sign: "SENSE:DVBT:CARRIER:START_STOP  0, 1704".
std::string WindowCommand(int16_t intStart, int16_t intStop) {
  return kWindowCommand + driver::PlainNumberText(intStart) + "," + driver::PlainNumberText(intStop);
}

}  // namespace

bool clsKorBx::CarrierWindowGuard(const std::string& member) {
  const int32_t mode = MeasureMode();
  if ((mode >= korCDI && mode <= korPOL) || mode == korPAR) return true;
  // A stop ends the member quietly.
  if (mobjPacelet.StopRequested()) return false;
  Raise(member, kordrv::Raised(kordrvBadMeasureMode), "Wrong measurement mode selected");
}

int16_t clsKorBx::CarrierWindowEnd(const driver::PropertySpec& p, bool blnStop) {
  mstrPrefix = "---";
  if (!CarrierWindowGuard(std::string(p.name))) return 0;
  // The end in a reply's value text: a reply without it is refused in the member's words,
  // a field that is no number or outside 16 bits could not be read; either is asked for
  // again, and the last reply refused fails the get.
  const auto end = [&](const std::string& value) {
    const std::vector<std::string> fields = value.empty() ? std::vector<std::string>{} : rt::Split(value, ",");
    if (!blnStop && fields.empty())
      RaiseDirect(std::string(p.name), kordrv::Raised(kordrvInvalidPropertyValue),
                  "Device did not report a start carrier (" + mstrResponseString + ")");
    if (blnStop && fields.size() < 2)
      RaiseDirect(std::string(p.name), kordrv::Raised(kordrvInvalidPropertyValue),
                  "Device did  not report a stop carrier (" + mstrResponseString + ")");
    return rt::CInt(driver::FieldNumber(fields[blnStop ? 1 : 0]));
  };
  driver::PropertySpec row = p;
  row.query = kWindowQuery;
  // The end the check read of the reply the get took is the member's value.
  int16_t carrier = 0;
  GetText(row, {.check = [&](double, const std::string& text) { carrier = end(text); }});
  // A stop leaves the reply unread.
  if (mobjPacelet.StopRequested()) return 0;
  return carrier;
}

int16_t clsKorBx::MeasureOfdmStartCarrier() { return CarrierWindowEnd(kMeasureOfdmStartCarrier, false); }
int16_t clsKorBx::MeasureOfdmStopCarrier() { return CarrierWindowEnd(kMeasureOfdmStopCarrier, true); }

void clsKorBx::setCarrierWindowEnd(const driver::PropertySpec& p, bool blnStop, int16_t value) {
  const std::string member(p.name);
  if (!CarrierWindowGuard(member)) return;
  const std::string refusal = member + " value out of range";
  // The measured FFT mode bounds the carrier; an unknown mode is not checked.
  const int32_t last = LastCarrier(MeasureFftMode(), -1);
  if (last >= 0 && (value < 0 || value > last))
    Raise(member, kordrv::Raised(kordrvInvalidPropertyValue), refusal);
  const int16_t other = blnStop ? MeasureOfdmStartCarrier() : MeasureOfdmStopCarrier();
  // A read that a stop cut short reads 0, not the receiver's end: sending it would
  // overwrite the receiver's window.
  if (mobjPacelet.StopRequested()) return;
  if (blnStop ? value < other : value > other) Raise(member, kordrv::Raised(kordrvInvalidPropertyValue), refusal);
  Armed(p, driver::Direction::Let,
        [&] { SendCommand(blnStop ? WindowCommand(other, value) : WindowCommand(value, other)); });
}

void clsKorBx::setMeasureOfdmStartCarrier(int16_t value) { setCarrierWindowEnd(kMeasureOfdmStartCarrier, false, value); }
void clsKorBx::setMeasureOfdmStopCarrier(int16_t value) { setCarrierWindowEnd(kMeasureOfdmStopCarrier, true, value); }

void clsKorBx::MeasureOfdmCarrierRange(int16_t intStart, int16_t intStop) {
  const std::string member(kMeasureOfdmCarrierRange.name);
  if (!CarrierWindowGuard(member)) return;
  // The FFT mode signalled in the TPS bounds both ends; an unknown mode allows 8K's.
  const int32_t last = LastCarrier(MeasureFftModeTps(), 6816);
  if (intStart < 0 || intStart > last) Raise(member, kordrv::Raised(kordrvInvalidPropertyValue), "intStart value out of range");
  if (intStop < 0 || intStop > last) Raise(member, kordrv::Raised(kordrvInvalidPropertyValue), "intStop value out of range");
  if (intStart > intStop)
    Raise(member, kordrv::Raised(kordrvInvalidPropertyValue), "intStart value greater than intStop value");
  Armed(kMeasureOfdmCarrierRange, driver::Direction::Method, [&] { SendCommand(WindowCommand(intStart, intStop)); });
}

}  // namespace vel::driver::bx
