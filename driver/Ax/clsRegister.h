#pragma once
// The registration class of KordrvAx: names the driver class for a registry of drivers.
#include <string>

#include "platform/com/ComObject.h"
#include "platform/hublink/Hublink.h"

namespace vel::driver::ax {

class clsRegister : public ComObject, public IRegister {
 public:
  std::string GetClassDescription() override { return "KorAx"; }
  std::string GetClassName() override { return "clsKorAx"; }
};

}  // namespace vel::driver::ax
