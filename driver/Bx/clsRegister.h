#pragma once
// The registration class of KordrvBx: names the driver class for a registry of drivers.
#include <string>

#include "platform/com/ComObject.h"
#include "platform/hublink/Hublink.h"

namespace vel::driver::bx {

class clsRegister : public ComObject, public IRegister {
 public:
  std::string GetClassDescription() override { return "KorBx"; }
  std::string GetClassName() override { return "clsKorBx"; }
};

}  // namespace vel::driver::bx
