#pragma once
// The driver-interface contracts that every receiver driver implements.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/omnival/OmnivalNode.h"

namespace vel {

class IRegister {
 public:
  virtual ~IRegister() = default;
  virtual std::string GetClassDescription() = 0;
  virtual std::string GetClassName() = 0;
};

// What a driver raises, as plain numbers, when told to go to the state it is in.
constexpr int32_t kDriverAlreadyOnline = 2002;
constexpr int32_t kDriverAlreadyOffline = 2003;

class IDriverSetup {
 public:
  virtual ~IDriverSetup() = default;
  // True opens the link, and raises kDriverAlreadyOnline while it is open. False puts the
  // receiver back to local and lets go of the link the driver holds, open or lost since it
  // opened; with none held it raises kDriverAlreadyOffline and does nothing else.
  virtual void setOnLine(bool value) = 0;
  // True while the link is held and open.
  virtual bool OnLine() = 0;
  virtual std::shared_ptr<IOmnivalNode> Settings() = 0;
  virtual std::string Name() = 0;
  virtual void setName(const std::string& value) = 0;
};

class IDriverIdentify {
 public:
  virtual ~IDriverIdentify() = default;
  virtual std::string FirmwareVersion() = 0;
  virtual std::string SerialNumber() = 0;
  virtual std::string ModelNumber() = 0;
  virtual std::string Manufacturer() = 0;
  virtual std::string InstalledHardware() = 0;
};

}  // namespace vel
