// A plug-in of another build: VELMAR_FIXTURE_CONTRACT names the contract version it says it
// was built with; without it, it carries none, as the builds before the stamp. Any of its
// code that runs (a static initialiser, the factory) leaves its mark in the environment
// variable VELMAR_FOREIGN_PLUGIN_RAN, for the test that refuses it to read.
#include <cstdint>
#include <cstdlib>

#include "platform/com/ComObject.h"

namespace {
const bool kLoaded = ::setenv("VELMAR_FOREIGN_PLUGIN_RAN", "static initialiser", 1) == 0;
}  // namespace

#ifdef VELMAR_FIXTURE_CONTRACT
extern "C" __attribute__((visibility("default"))) const uint32_t VelmarPluginContract = VELMAR_FIXTURE_CONTRACT;
#endif

extern "C" __attribute__((visibility("default"))) bool VelmarCreateObject(const char*, ::vel::ComPtr*) {
  ::setenv("VELMAR_FOREIGN_PLUGIN_RAN", kLoaded ? "factory" : "factory, no initialiser", 1);
  return false;
}
