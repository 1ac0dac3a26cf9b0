#include "platform/error/ErrorService.h"

namespace vel {
namespace {
struct SharedErrorState {
  bool sw = true;
  bool enabled = false;
};
SharedErrorState& Shared() {
  static SharedErrorState state;
  return state;
}
}  // namespace

void ErrorService::Raise(int32_t number, const std::string& source, const std::string& description,
                         std::optional<std::string> helpFile, std::optional<int32_t> helpContext) const {
  throw VelError(number, source, description, helpFile.value_or(std::string{}), helpContext.value_or(0));
}

bool ErrorService::Switch() const { return Shared().sw; }
void ErrorService::setSwitch(bool value) { Shared().sw = value; }
bool ErrorService::Enabled() const { return Shared().enabled; }
void ErrorService::setEnabled(bool value) { Shared().enabled = value; }

}  // namespace vel
