// A tiny plug-in for the creation-by-identifier tests.
#include "platform/com/ComObject.h"
#include "tests/platform/TestThing.h"

namespace {
class clsThing : public vel::ComObject, public ITestThing {
 public:
  std::string Hello() override { return "hello from clsThing"; }
};
}  // namespace

VELMAR_EXPORT_FACTORY({"clsThing", [] { return std::make_shared<clsThing>(); }})
