// The classes of KordrvEx, creatable by identifier ("KordrvEx.clsKorEx").
#include "driver/Ex/clsKorEx.h"
#include "driver/Ex/clsRegister.h"

VELMAR_EXPORT_FACTORY({"clsKorEx", [] { return std::make_shared<vel::driver::ex::clsKorEx>(); }},
                      {"clsRegister", [] { return std::make_shared<vel::driver::ex::clsRegister>(); }})
