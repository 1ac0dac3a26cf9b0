#pragma once
// The Cx setup measuring through its own clsKorCx over a fake port that answers from the
// simulator's receiver model. Every transfer but the error-queue reads moves the virtual
// clock on by 0.25 s, so that the lock waits, which poll without pausing, spend settling
// time as they would on the wire; the receiver's statistics count on the same clock.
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
#include "tests/driver/DriverFixture.h"
#include "tests/process/CallLog.h"
#include "tests/process/ScriptedReceiver.h"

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

// Option bits of "READ:INFO:DATA?".
constexpr uint32_t kP8 = 0x1, kEamod = 0x2, kRb = 0x4, kS7 = 0x4000, kExtRef = 0x2000000;

inline size_t Count(const Commands& sent, const std::string& command) {
  return static_cast<size_t>(std::count(sent.begin(), sent.end(), command));
}
inline bool StartsWithAny(const Commands& sent, const std::string& head) {
  return std::any_of(sent.begin(), sent.end(), [&](const std::string& c) { return c.rfind(head, 0) == 0; });
}

class CxMeasure : public DriverTest {
 public:
  static constexpr double kQuerySeconds = 0.25;

 protected:
  CxMeasure() {
    setup.setParent(parent);
    setup.setFrequency(1, 473.25);
    setup.setSymbolRate(1, 10.7622378);
    setup.setMaxSettlingTime(10);
  }

  void Connect(uint32_t mask = kP8 | kEamod | kRb | kS7 | kExtRef) {
    sim::FamilyProfile p = sim::FamilyProfile::ForFamily("Cx");
    p.optionMask = mask;
    p.sawFilters = sawFilters;
    script.Reset(std::move(p));
    script.everyCommand = [this](const std::string& command) {
      if (command != "SYST:ERR?") clock->Advance(kQuerySeconds);
    };
    script.rx->setClock([] { return GetClock().Monotonic(); });
    if (setup.Online()) setup.setOnline(false);
    setup.Kor();
    port = std::make_shared<FakePort>(script.Rule(), PortKind::Gpib);
    farm.Next("Trasso.clsGPIB", port);
    setup.setOnline(true);
    ASSERT_TRUE(setup.Online());
    setup.InstalledHardware();
    mark = port->calls().size();
  }

  // Queries and commands since the last Mark, without the error-queue reads.
  Commands Sent() const {
    Commands out;
    const auto& calls = port->calls();
    for (size_t i = mark; i < calls.size(); ++i)
      if (calls[i].command && *calls[i].command != "SYST:ERR?") out.push_back(*calls[i].command);
    return out;
  }
  void Mark() {
    mark = port->calls().size();
    parent->calls.clear();
    parent->bars.clear();
    parent->shown.clear();
    parent->grid.clear();
  }

  void Answer(const std::string& command, std::deque<std::string> replies) { script.Answer(command, std::move(replies)); }
  void When(const std::string& command, std::function<void()> action) { script.When(command, std::move(action)); }

  std::string Prefix(int16_t type) { return setup.Result(rfPrefix, type, 1); }
  std::string Value(int16_t type) { return setup.Result(rfValue, type, 1); }
  // Prefix and value of a cell, joined by "|".
  std::string Cell(int16_t type) { return Prefix(type) + "|" + Value(type); }

  // Only these measured types are selected.
  void Select(std::initializer_list<int16_t> types) {
    for (int16_t t = MP_RFLEV; t <= MP_LAST; ++t) setup.setParameter(MP_MEASURE, t, false);
    for (int16_t t : types) setup.setParameter(MP_MEASURE, t, true);
  }

  MeasureSetup setup;
  std::shared_ptr<Recorder> parent = std::make_shared<Recorder>(setup);
  ScriptedReceiver script;
  std::unique_ptr<sim::Receiver>& rx = script.rx;
  std::shared_ptr<FakePort> port;
  size_t mark = 0;
  std::vector<int> sawFilters = {6, 8};  // fitted in the receiver Connect makes
};


}  // namespace vel::test
