// The input route (RF input at 50 or 75 ohm with option KOR-P8, demodulator input, IF
// input) and the high adjacent-channel-power filter. No copy is kept: every get asks
// the receiver.
#include "driver/Cx/clsKorCx.h"

#include "platform/runtime/Runtime.h"

namespace vel::driver::cx {
namespace {

using driver::PropertySpec;
using driver::Unrecognised;

// The route words; the three RF routes differ only in the impedance command that follows
// on a receiver with the switchable input. The get maps the route word alone.
const PropertySpec kInputPort{
    .name = "InputPort",
    .header = "ROUT:ISEL ",
    .words = {{korReceiver, "RF"},
              {korDemod, "DEM"},
              {korIF, "IF"},
              {korReceiver50ohm, "RF"},
              {korReceiver75ohm, "RF"}},
    .query = "ROUTE:ISELECT?",
    .expect = "RF,DEM,IF",
    .replies = {{korDemod, "DEM"}, {korIF, "IF"}, {korReceiver, "RF"}},
    .unknownText = "Invalid Property Value  (InputPort = %r)",
};

// The impedance of the RF input, asked for only on a receiver with option KOR-P8.
const PropertySpec kInputImpedance{
    .name = "InputPort",
    .query = "INPUT:ATTENUATION:IMP?",
    .expect = "O50,O75",
    .replies = {{korReceiver50ohm, "O50"}, {korReceiver75ohm, "O75"}},
    .unknownText = "Invalid Property Value  (InputPort = %r)",
};

// The receiver switches relays for a new route.
constexpr float kRouteSettle = 1;

const PropertySpec kInputAttenHighAdjChanPower{
    .name = "InputAttenHighAdjChanPower",
    .header = "INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER ",
    .words = {{korOff, "OFF"}, {korOn, "ON"}},
    .invalid = "InputAttenHighAdjChanPower value out of range",
    .query = "INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER?",
    .expect = "0,OFF,1,ON",
    .replies = {{korOff, "0"}, {korOff, "OFF"}, {korOn, "1"}, {korOn, "ON"}},
    // Any other state reads as off.
    .unknown = Unrecognised::Zero,
};

}  // namespace

bool clsKorCx::HasSwitchableImpedance() { return rt::InStr(InstalledHardware(), "KOR-P8") > 0; }

void clsKorCx::setInputPort(KorInputPorts value) {
  std::string route;
  for (const auto& w : kInputPort.words)
    if (w.value == value) route = std::string(w.word);
  if (route.empty())
    Raise("InputPort", kordrv::Raised(kordrvInvalidPropertyValue),
          "Invalid Property Value (InputPort = " + driver::GeneralNumberText(value) + ")");

  Armed(kInputPort, driver::Direction::Let, [&] {
    // Without the option the 50 and 75 ohm routes select the RF input alone.
    std::string impedance;
    if ((value == korReceiver50ohm || value == korReceiver75ohm) && HasSwitchableImpedance())
      impedance = value == korReceiver50ohm ? "O50" : "O75";
    SendCommand(std::string(kInputPort.header) + route);
    // Another input brings another echo pattern.
    mblnGhostPatternValid = false;
    mobjPacelet.Wait(kRouteSettle);
    if (!impedance.empty()) SendCommand("INP:ATT:IMP " + impedance);
  });
}

// 0 (no route) on a stop. With option KOR-P8 the RF input always reads as one of its two
// impedances, without it as korReceiver.
KorInputPorts clsKorCx::InputPort() {
  const int32_t route = GetWord(kInputPort);
  if (route != korReceiver) return static_cast<KorInputPorts>(route);
  bool impedance = false;
  Armed(kInputPort, driver::Direction::Get, [&] { impedance = HasSwitchableImpedance(); });
  if (!impedance) return korReceiver;
  return static_cast<KorInputPorts>(GetWord(kInputImpedance));
}

KorSwitchStates clsKorCx::InputAttenHighAdjChanPower() {
  return static_cast<KorSwitchStates>(GetWord(kInputAttenHighAdjChanPower));
}
void clsKorCx::setInputAttenHighAdjChanPower(KorSwitchStates value) { Let(kInputAttenHighAdjChanPower, value); }

}  // namespace vel::driver::cx
