// The classes of KordrvBx, creatable by identifier ("KordrvBx.clsKorBx").
#include "driver/Bx/clsKorBx.h"
#include "driver/Bx/clsRegister.h"

VELMAR_EXPORT_FACTORY({"clsKorBx", [] { return std::make_shared<vel::driver::bx::clsKorBx>(); }},
                      {"clsRegister", [] { return std::make_shared<vel::driver::bx::clsRegister>(); }})
