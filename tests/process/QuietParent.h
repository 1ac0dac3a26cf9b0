#pragma once
// The main window's call-backs, which a configuration or a channel needs and a test does not
// look at.
#include <cstdint>
#include <optional>
#include <string>

#include "interfaces/ICallBack.h"
#include "platform/com/Variant.h"

namespace vel::test {

class QuietParent : public ICallBack {
 public:
  void SetStatusText(const std::string&) override {}
  void SetProgressBar(double, const std::optional<Variant>&) override {}
  int32_t ErrInfo(const std::string&, bool) override { return 6; }
  void UpdateGrid(int32_t, int16_t) override {}
  void Notify(double, const Variant&) override {}
};

}  // namespace vel::test
