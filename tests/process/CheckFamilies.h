#pragma once
// The five families' setups over their own drivers, as the tests of the hardware check and of
// the reads after it take them: each with the standard the setup asks for and another that
// the receiver is in, so that the setup switches the receiver (family Dx: the J.83/C switch),
// and a SAW filter that needs its option.
#include <gtest/gtest.h>

#include <cstdint>

#include "interfaces/Velface.h"
#include "process/Ax/clsSetup.h"
#include "process/Bx/clsSetup.h"
#include "process/Cx/clsSetup.h"
#include "process/Dx/clsSetup.h"
#include "process/Ex/clsSetup.h"

namespace vel::test::families {

struct Family {
  const char* name;
  VmModes standard;
  const char* receiverMode;
  int32_t sawBw;
};

struct Ax {
  using Setup = process::ax::clsSetup;
  static constexpr Family kFamily{"Ax", vmQAM, "J83A", 8};
};
struct Bx {
  using Setup = process::bx::clsSetup;
  static constexpr Family kFamily{"Bx", vmDVBT, "ATSC", 8};
};
struct Cx {
  using Setup = process::cx::clsSetup;
  static constexpr Family kFamily{"Cx", vmATSC, "DVBT", 6};
};
struct Dx {
  using Setup = process::dx::clsSetup;
  static constexpr Family kFamily{"Dx", vmJ83C, "J83A", 8};
};
struct Ex {
  using Setup = process::ex::clsSetup;
  static constexpr Family kFamily{"Ex", vmJ83B, "J83A", 6};
};
using All = ::testing::Types<Ax, Bx, Cx, Dx, Ex>;

}  // namespace vel::test::families
