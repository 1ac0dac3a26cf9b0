#pragma once
// The Cx setup measuring through its own clsKorCx over a fake port that answers from the
// simulator's receiver model, on the virtual clock (FamilyMeasureFixture).
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "process/Cx/clsSetup.h"
#include "sim/Receiver.h"
#include "tests/process/FamilyMeasureFixture.h"

namespace vel::test {

using trasso::PortKind;
using process::cx::clsSetup;
using namespace process::cx;
using Commands = std::vector<std::string>;

class MeasureSetup : public clsSetup {
 public:
  using clsSetup::mdblLastFrequency;
};

using Recorder = CallLog<MeasureSetup, MP_STATUS>;

// The Cx setup on the simulator's clean channel (473.25 MHz, 10.76 MSym/s, the 6 MHz filter),
// its calls to the main window recorded.
struct CxOnTheCleanChannel {
  CxOnTheCleanChannel() {
    setup.setParent(parent);
    setup.setFrequency(1, 473.25);
    setup.setSymbolRate(1, 10.7622378);
    setup.setSawBw(6);
  }
  MeasureSetup setup;
  std::shared_ptr<Recorder> parent = std::make_shared<Recorder>(setup);
};

// Option bits of "READ:INFO:DATA?".
constexpr uint32_t kP8 = 0x1, kEamod = 0x2, kRb = 0x4, kS7 = 0x4000, kExtRef = 0x2000000;

inline size_t Count(const Commands& sent, const std::string& command) {
  return static_cast<size_t>(std::count(sent.begin(), sent.end(), command));
}
inline bool StartsWithAny(const Commands& sent, const std::string& head) {
  return std::any_of(sent.begin(), sent.end(), [&](const std::string& c) { return c.rfind(head, 0) == 0; });
}

class CxMeasure : public FamilyMeasureFixture<MeasureSetup, MP_STATUS, MP_RFLEV, MP_LAST> {
 protected:
  CxMeasure() {
    setup.setFrequency(1, 473.25);
    setup.setSymbolRate(1, 10.7622378);
  }

  void Connect(uint32_t mask = kP8 | kEamod | kRb | kS7 | kExtRef) {
    sim::FamilyProfile p = sim::FamilyProfile::ForFamily("Cx");
    p.optionMask = mask;
    p.sawFilters = sawFilters;
    ConnectTo(std::move(p));
  }

  std::vector<int> sawFilters = {6, 8};  // fitted in the receiver Connect makes
};

}  // namespace vel::test
