// The interfaces' destructors are defined here, out of line, so that their vtables and type
// information live once, in libVelface.so. The main program and every plug-in library then
// share one identity for each interface, and asking an object for another of its
// interfaces (a dynamic_cast) works across libraries loaded with dlopen. The type of a placed
// failure, which the plug-ins raise and the main program catches, lives here for the same
// reason, with its reader.
#include "interfaces/ICallBack.h"
#include "interfaces/ICheckHardware.h"
#include "interfaces/IDriver.h"
#include "interfaces/IFailureCause.h"
#include "interfaces/IMeasure.h"
#include "interfaces/ISetup.h"
#include "interfaces/ISupport.h"
#include "platform/com/PluginContract.h"

// Every plug-in brings in libVelface.so.
VELMAR_CONTRACT_STAMP()

namespace vel {

ISetup::~ISetup() = default;
IMeasure::~IMeasure() = default;
ICallBack::~ICallBack() = default;
IDriver::~IDriver() = default;
ICheckHardware::~ICheckHardware() = default;
ISupport::~ISupport() = default;
IFailureCause::~IFailureCause() = default;
PlacedFailure::~PlacedFailure() = default;

FailurePlaces PlaceOf(const std::exception_ptr& failure) {
  if (!failure) return fpNone;
  try {
    std::rethrow_exception(failure);
  } catch (const PlacedFailure& placed) {
    return placed.Place();
  } catch (...) {
  }
  return fpNone;
}

}  // namespace vel
