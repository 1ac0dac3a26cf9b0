// The classes of KordrvDx, creatable by identifier ("KordrvDx.clsKorDx").
#include "driver/Dx/clsKorDx.h"
#include "driver/Dx/clsRegister.h"

VELMAR_EXPORT_FACTORY({"clsKorDx", [] { return std::make_shared<vel::driver::dx::clsKorDx>(); }},
                      {"clsRegister", [] { return std::make_shared<vel::driver::dx::clsRegister>(); }})
