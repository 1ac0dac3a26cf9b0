#pragma once
// The transport port contracts. Four port classes are created by identifier from
// libTrasso.so: "Trasso.clsGPIB", "Trasso.clsComm" (RS-232), "Trasso.clsEthernet"
// (TCP/IP) and "Trasso.clsGUI" (a local socket to a receiver front end). One port object
// offers all three views; ask for another view with QueryInterface (dynamic_cast).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/com/Variant.h"
#include "platform/omnival/OmnivalNode.h"

namespace vel {

// Transport failures are VelErrors with these numbers (vbObjectError + offset).
namespace trasso {
constexpr int32_t kErrBase = vbObjectError;
constexpr int32_t kErrDeviceError = kErrBase + 2010;   // the receiver signalled an error
constexpr int32_t kErrIoError = kErrBase + 2011;       // read or write failed on an open link
constexpr int32_t kErrNotOpen = kErrBase + 2012;       // transfer on a closed port / dropped link
constexpr int32_t kErrTimeout = kErrBase + 2013;       // no reply (or send) within the time-out
constexpr int32_t kErrBusy = kErrBase + 2015;          // link busy, try again
constexpr int32_t kErrOpenFailed = kErrBase + 2020;    // the link could not be opened
constexpr int32_t kErrSettings = kErrBase + 2021;      // a settings value the port cannot use
}  // namespace trasso

class ITrassoPort {
 public:
  virtual ~ITrassoPort() = default;
  // The port's own settings group; its Name is the group key ("GPIB", "RS232", "TCP/IP",
  // "GUI"). The group outlives the port object.
  virtual std::shared_ptr<IOmnivalNode> Settings() = 0;
  virtual void setName(const std::string& name) = 0;
  virtual std::string Name() = 0;
  // True opens with the group's current values (raising on failure); False closes.
  virtual void setOpen(bool open) = 0;
  // True exactly while the link is open.
  virtual bool Open() = 0;
};

class ITrassoText {
 public:
  virtual ~ITrassoText() = default;
  // Seconds; governs every later transfer.
  virtual float Timeout() = 0;
  virtual void setTimeout(float seconds) = 0;
  // Writes the command; with an answer, reads one reply into it.
  virtual void Send(const std::string& command, std::string* answer = nullptr) = 0;
  // Writes; reads nothing.
  virtual void Write(const std::string& command) = 0;
  // Writes the command if given, then returns one reply.
  virtual std::string Query(const std::optional<std::string>& command = std::nullopt) = 0;
};

class ITrassoBinary {
 public:
  virtual ~ITrassoBinary() = default;
  // Sends the command if given, then returns exactly `count` bytes.
  virtual ByteArray ReadBytes(int16_t count, const std::optional<std::string>& command = std::nullopt) = 0;
  virtual void WriteBytes(int16_t count, const ByteArray& data, const std::string& command) = 0;
};

}  // namespace vel
