// The classes of KordrvCx, creatable by identifier ("KordrvCx.clsKorCx").
#include "driver/Cx/clsKorCx.h"
#include "driver/Cx/clsRegister.h"

VELMAR_EXPORT_FACTORY({"clsKorCx", [] { return std::make_shared<vel::driver::cx::clsKorCx>(); }},
                      {"clsRegister", [] { return std::make_shared<vel::driver::cx::clsRegister>(); }})
