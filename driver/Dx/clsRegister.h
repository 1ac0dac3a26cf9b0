#pragma once
// The registration class of KordrvDx: names the driver class for a registry of drivers.
#include <string>

#include "platform/com/ComObject.h"
#include "platform/hublink/Hublink.h"

namespace vel::driver::dx {

class clsRegister : public ComObject, public IRegister {
 public:
  std::string GetClassDescription() override { return "KorDx"; }
  std::string GetClassName() override { return "clsKorDx"; }
};

}  // namespace vel::driver::dx
