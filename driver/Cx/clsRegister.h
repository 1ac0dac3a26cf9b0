#pragma once
// The registration class of KordrvCx: names the driver class for a registry of drivers.
#include <string>

#include "platform/com/ComObject.h"
#include "platform/hublink/Hublink.h"

namespace vel::driver::cx {

class clsRegister : public ComObject, public IRegister {
 public:
  std::string GetClassDescription() override { return "KorCx"; }
  std::string GetClassName() override { return "clsKorCx"; }
};

}  // namespace vel::driver::cx
