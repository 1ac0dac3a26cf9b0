#include "platform/error/ErrorService.h"

#include "platform/eventlog/ChronelLog.h"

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
  // Event-log category 4 carries the program's error messages (the option "Error
  // Messages" switches it). A driver that provokes errors it expects clears the Boolean
  // setting around them, so those stay out of the log.
  if (Enabled() && Switch()) IChronelLog().LogEvent(4, source, description, std::to_string(number));
  throw VelError(number, source, description, helpFile.value_or(std::string{}), helpContext.value_or(0));
}

bool ErrorService::Switch() const { return Shared().sw; }
void ErrorService::setSwitch(bool value) { Shared().sw = value; }
bool ErrorService::Enabled() const { return Shared().enabled; }
void ErrorService::setEnabled(bool value) { Shared().enabled = value; }

}  // namespace vel
