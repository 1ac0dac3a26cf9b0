// The receiver as a whole: its reset, and the copy of its screen as a PCX image.
#include <optional>

#include "driver/core/KorFamilyDriver.h"
#include "platform/runtime/Runtime.h"

namespace vel::driver {
namespace {

// Failures: "Reset failed", "Get ScreenShot failed", each with ".  Error : " and the
// receiver's text when the receiver signalled them.
const PropertySpec kReset{.name = "Reset"};
const PropertySpec kScreenShot{.name = "ScreenShot"};

// The receiver takes a long time to acknowledge its reset, and longer to come back.
constexpr float kResetTimeout = 100;
constexpr float kResetSettle = 15;

// The transport reads at most this many bytes at a time.
constexpr int16_t kMaxRead = 32767;
// A screen image is far smaller; a block header announcing more is taken as garbled
// rather than waited for.
constexpr int64_t kMaxScreenBytes = 16 * 1024 * 1024;

// The time-out for reading the block over RS-232: long enough for the image at the
// link's speed. Other rates keep the connection's time-out (nullopt).
std::optional<float> SerialTransferTimeout(double baud) {
  if (baud == 1200) return 60.0f;
  if (baud == 2400) return 34.0f;
  if (baud == 4800) return 22.0f;
  if (baud == 9600) return 15.0f;
  if (baud == 19200) return 12.0f;
  return std::nullopt;
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

void KorFamilyDriver::Reset() {
  // The receiver comes back in its power-on measurement mode with the signal's tables
  // gone; identity and options stay what they were.
  SignalPathChanged();
  mblnMeasureModeValid = false;
  Armed(kReset, Direction::Method, [&] { ResetSteps(); });
}

void KorFamilyDriver::ResetSteps() {
  {
    // The longer time-out only while the command goes out; the wait runs under the
    // connection's own.
    ScopedTimeout timeout(*this, kResetTimeout);
    WriteCommand("SYST:RES");
  }
  mobjPacelet.Wait(kResetSettle);
}

bool KorFamilyDriver::ScreenShot(KorScreenShotModes udtMode, ByteArray& bytBuffer) {
  mstrPrefix = "---";
  bool result = false;
  Armed(kScreenShot, Direction::Get, [&] {
    if (udtMode & korCapture) {
      // The receiver answers "0" once its screen is in the buffer.
      std::string answer;
      SendCommand("READ:SCREEN:BUFFER?", &answer);
      if (mobjPacelet.StopRequested() || ParseResponse(answer) != "0") return;
    }
    if (udtMode & korTransfer) bytBuffer = ReadScreenBuffer((udtMode & korIncludeHeader) != 0);
    result = true;
  });
  return result;
}

// Inside the ScreenShot handler: the screen buffer as an IEEE 488.2 definite-length
// block, "#", one digit n, n digits of the length L, then L bytes of PCX image. Exactly
// these bytes are read. A header that is not of that form, a length of 0 or a block cut
// short fails the shot; the time-out is put back on every way out.
ByteArray KorFamilyDriver::ReadScreenBuffer(bool withHeader) {
  const std::string route = SettingText("Remote Control");
  std::optional<float> seconds;
  if (route == "Trasso.clsGPIB") {
    seconds = 9.0f;
  } else if (route == "Trasso.clsComm") {
    seconds = SerialTransferTimeout(rt::Val(SettingText("RS232.Baud Rate")));
  } else if (route == "Trasso.clsEthernet") {
    seconds = 60.0f;
  } else {
    // The receiver front end behind the GUI route has no screen buffer to hand out.
    RaiseDirect("ScreenShot", kordrv::Raised(kordrv::kBadRemoteControlPort),
                "Remote Control Port does not support operation");
  }
  std::optional<ScopedTimeout> timeout;
  if (seconds) timeout.emplace(*this, *seconds);

  auto failed = [&](const std::string& why) {
    RaiseDirect("ScreenShot", kordrv::Raised(kordrv::kQueryFailed),
                why.empty() ? "Get ScreenShot failed" : "Get ScreenShot failed.  Error : " + why);
  };
  // Exactly `count` bytes, or the shot fails (a stop delivers none).
  auto read = [&](int16_t count, const std::optional<std::string>& command) {
    const Variant bytes = QueryBinary(count, command);
    ByteArray out = bytes.IsEmpty() ? ByteArray() : bytes.ToBytes();
    if (out.size() != static_cast<size_t>(count)) failed("");
    return out;
  };

  ByteArray header = read(1, std::string("READ:BUFFER:PCX?"));
  if (header[0] != '#') failed("");
  const ByteArray digitCount = read(1, std::nullopt);
  // "#0" is the indefinite-length form, which has no length to read by.
  if (!IsDigit(digitCount[0]) || digitCount[0] == '0') failed("");
  header.push_back(digitCount[0]);
  const ByteArray digits = read(static_cast<int16_t>(digitCount[0] - '0'), std::nullopt);
  int64_t length = 0;
  for (uint8_t c : digits) {
    if (!IsDigit(c)) failed("");
    length = length * 10 + (c - '0');
  }
  if (length == 0) failed("");
  if (length > kMaxScreenBytes)
    failed("the block announces " + std::to_string(length) + " bytes, more than a screen image (" +
           std::to_string(kMaxScreenBytes) + ")");
  header.insert(header.end(), digits.begin(), digits.end());

  // The image in slices the transport can count; the buffer grows only by what arrived.
  ByteArray data;
  if (withHeader) data = std::move(header);
  for (int64_t left = length; left > 0;) {
    const auto count = static_cast<int16_t>(left < kMaxRead ? left : kMaxRead);
    const ByteArray slice = read(count, std::nullopt);
    data.insert(data.end(), slice.begin(), slice.end());
    left -= count;
  }
  return data;
}

}  // namespace vel::driver
