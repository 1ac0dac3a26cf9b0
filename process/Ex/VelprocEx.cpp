// The classes the main program creates from this library by identifier.
#include "common/clsSupport.h"
#include "platform/com/ComObject.h"
#include "process/Ex/clsSetup.h"

VELMAR_EXPORT_FACTORY({"clsSetup", [] { return std::make_shared<vel::process::ex::clsSetup>(); }},
                      {"clsSupport", [] { return std::make_shared<vel::clsSupport>(); }})
