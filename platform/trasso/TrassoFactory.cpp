// The classes libTrasso.so hands out by identifier.
#include "platform/com/ComObject.h"
#include "platform/trasso/clsComm.h"
#include "platform/trasso/clsEthernet.h"
#include "platform/trasso/clsGPIB.h"
#include "platform/trasso/clsGUI.h"

using namespace vel::trasso;

// Pairs four class identifiers with functions that each build a new port object in a shared_ptr,
// so separate calls yield separate port objects.
VELMAR_EXPORT_FACTORY({"clsGPIB", [] { return std::make_shared<clsGPIB>(); }},
                      {"clsComm", [] { return std::make_shared<clsComm>(); }},
                      {"clsEthernet", [] { return std::make_shared<clsEthernet>(); }},
                      {"clsGUI", [] { return std::make_shared<clsGUI>(); }})
