// Libraries for the tests of creation by identifier, built in several kinds from this file.
// VELMAR_FIXTURE_CONTRACT names the contract version it says it was built with; without it,
// it carries none, as the builds before the stamp. VELMAR_FIXTURE_PROVIDES names a function
// it defines for a library that needs it, VELMAR_FIXTURE_CALLS one of the library it needs
// (called from its factory, so that the link keeps it needed). Any of its code that runs (a
// static initialiser, the factory) leaves its mark in an environment variable for the test
// to read: VELMAR_FOREIGN_PLUGIN_RAN for a library of another contract or of none,
// VELMAR_RIGHT_PLUGIN_RAN for one of this contract. Its factory makes no class. With
// VELMAR_FIXTURE_TRAP, its static initialiser ends the process instead (SIGILL): a stand-in
// for a library that a program started by a test must never load.
#include <cstdint>
#include <cstdlib>

#include "platform/com/ComObject.h"

namespace {
#ifdef VELMAR_FIXTURE_CONTRACT
constexpr bool kRight = VELMAR_FIXTURE_CONTRACT == ::vel::kPluginContractVersion;
#else
constexpr bool kRight = false;
#endif
constexpr const char* kMark = kRight ? "VELMAR_RIGHT_PLUGIN_RAN" : "VELMAR_FOREIGN_PLUGIN_RAN";
bool Loaded() {
#ifdef VELMAR_FIXTURE_TRAP
  __builtin_trap();
#endif
  return ::setenv(kMark, "static initialiser", 1) == 0;
}
const bool kLoaded = Loaded();
}  // namespace

#ifdef VELMAR_FIXTURE_CONTRACT
extern "C" __attribute__((visibility("default"))) const uint32_t VelmarPluginContract = VELMAR_FIXTURE_CONTRACT;
#endif

#ifdef VELMAR_FIXTURE_CALLS
extern "C" int VELMAR_FIXTURE_CALLS();
#endif

#ifdef VELMAR_FIXTURE_PROVIDES
extern "C" __attribute__((visibility("default"))) int VELMAR_FIXTURE_PROVIDES() {
#ifdef VELMAR_FIXTURE_CALLS
  return VELMAR_FIXTURE_CALLS() + 1;
#else
  return 1;
#endif
}
#endif

extern "C" __attribute__((visibility("default"))) bool VelmarCreateObject(const char*, ::vel::ComPtr*) {
#ifdef VELMAR_FIXTURE_CALLS
  if (VELMAR_FIXTURE_CALLS() < 0) return false;
#endif
  ::setenv(kMark, kLoaded ? "factory" : "factory, no initialiser", 1);
  return false;
}
