// The test family's plug-in library, created by identifier as "VelprocTf.clsSetup".
#include "platform/com/ComObject.h"
#include "tests/family/process/TfSetup.h"

VELMAR_EXPORT_FACTORY({"clsSetup", [] { return std::make_shared<vel::test::tf::clsSetup>(); }})
