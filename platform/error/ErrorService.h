#pragma once
// The error-raising component. Each library holds its own ErrorService object; all of
// them share one state in the process (the on switch and the Boolean setting).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/error/VelError.h"

namespace vel {

class ErrorService {
 public:
  // Raises the error in the caller with exactly these values; never returns. While the
  // service is switched on and the Boolean setting is True, the error is also written to
  // event-log category 4 (source, description, and the number as the detail).
  [[noreturn]] void Raise(int32_t number, const std::string& source, const std::string& description,
                          std::optional<std::string> helpFile = std::nullopt,
                          std::optional<int32_t> helpContext = std::nullopt) const;

  // The Boolean setting that a driver clears around attempts expected to fail and restores.
  // It changes nothing about the errors raised; while it is False they are not logged.
  bool Switch() const;
  void setSwitch(bool value);

  // The switch the main program turns on at start; while it is off, no error is logged.
  bool Enabled() const;
  void setEnabled(bool value);
};

}  // namespace vel
