// The input route: RF input (at 50 or 75 ohm with option KOR-P8), demodulator input, IF
// input. No copy is kept: every get asks the receiver.
#include "driver/core/KorFamilyDriver.h"
#include "platform/runtime/Runtime.h"

namespace vel::driver {
namespace {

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

}  // namespace

bool KorFamilyDriver::HasSwitchableImpedance() { return rt::InStr(InstalledHardware(), "KOR-P8") > 0; }

void KorFamilyDriver::setInputPort(KorInputPorts value) {
  std::string route;
  for (const auto& w : kInputPort.words)
    if (w.value == value) route = std::string(w.word);
  if (route.empty())
    Raise("InputPort", kordrv::Raised(kordrv::kInvalidPropertyValue),
          "Invalid Property Value (InputPort = " + GeneralNumberText(value) + ")");

  Armed(kInputPort, Direction::Let, [&] {
    // Without the option the 50 and 75 ohm routes select the RF input alone.
    std::string impedance;
    if ((value == korReceiver50ohm || value == korReceiver75ohm) && HasSwitchableImpedance())
      impedance = value == korReceiver50ohm ? "O50" : "O75";
    SendCommand(std::string(kInputPort.header) + route);
    // Another input brings another signal.
    SignalPathChanged();
    mobjPacelet.Wait(kRouteSettle);
    if (!impedance.empty()) SendCommand("INP:ATT:IMP " + impedance);
  });
}

// 0 (no route) on a stop. With option KOR-P8 the RF input always reads as one of its two
// impedances, without it as korReceiver.
KorInputPorts KorFamilyDriver::InputPort() {
  const int32_t route = GetWord(kInputPort);
  if (route != korReceiver) return static_cast<KorInputPorts>(route);
  bool impedance = false;
  Armed(kInputPort, Direction::Get, [&] { impedance = HasSwitchableImpedance(); });
  if (!impedance) return korReceiver;
  return static_cast<KorInputPorts>(GetWord(kInputImpedance));
}

int32_t KorFamilyDriver::GuardInputPort(const std::string& member, int32_t routeBits, bool passOnStop) {
  if (passOnStop && mobjPacelet.StopRequested()) return 0;
  // A stop makes the route read 0, which no guard passes.
  const int32_t route = InputPort();
  if ((route & routeBits) == 0) Raise(member, kordrv::Raised(kordrv::kBadInputPort), "Wrong input port selected");
  return route;
}

}  // namespace vel::driver
