#pragma once
// The driver-interface contracts that every receiver driver implements.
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

class IDriverSetup {
 public:
  virtual ~IDriverSetup() = default;
  virtual void setOnLine(bool value) = 0;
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
