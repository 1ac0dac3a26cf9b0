// The classes of KordrvAx, creatable by identifier ("KordrvAx.clsKorAx").
#include "driver/Ax/clsKorAx.h"
#include "driver/Ax/clsRegister.h"

VELMAR_EXPORT_FACTORY({"clsKorAx", [] { return std::make_shared<vel::driver::ax::clsKorAx>(); }},
                      {"clsRegister", [] { return std::make_shared<vel::driver::ax::clsRegister>(); }})
