#pragma once
// The registration class of KordrvEx: names the driver class for a registry of drivers.
#include <string>

#include "platform/com/ComObject.h"
#include "platform/hublink/Hublink.h"

namespace vel::driver::ex {

class clsRegister : public ComObject, public IRegister {
 public:
  std::string GetClassDescription() override { return "KorEx"; }
  std::string GetClassName() override { return "clsKorEx"; }
};

}  // namespace vel::driver::ex
