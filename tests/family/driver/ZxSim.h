#pragma once
// The simulator's profile of the test family: the common commands of the simulator's
// core and the few of its own.
#include "sim/FamilyProfile.h"

namespace vel::test::zx {

sim::FamilyProfile ZxProfile();

}  // namespace vel::test::zx
