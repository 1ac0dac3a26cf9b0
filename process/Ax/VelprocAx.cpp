// The classes the main program creates from this library by identifier.
#include "common/clsSupport.h"
#include "platform/com/ComObject.h"
#include "process/Ax/clsSetup.h"

VELMAR_EXPORT_FACTORY({"clsSetup", [] { return std::make_shared<vel::process::ax::clsSetup>(); }},
                      {"clsSupport", [] { return std::make_shared<vel::clsSupport>(); }})
