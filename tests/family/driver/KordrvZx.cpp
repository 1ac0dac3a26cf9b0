// The test family's library, creatable by identifier ("KordrvZx.clsKorZx").
#include "tests/family/driver/clsKorZx.h"

VELMAR_EXPORT_FACTORY({"clsKorZx", [] { return std::make_shared<vel::test::zx::clsKorZx>(); }})
