#pragma once
// A family's setup measuring through its own driver over a fake port that answers from the
// simulator's receiver model. Every transfer but the error-queue reads moves the virtual
// clock on by 0.25 s, so that the lock waits, which poll without pausing, spend settling
// time as they would on the wire; the receiver's statistics count on the same clock.
//
//   class BxMeasure : public FamilyMeasureFixture<BxMeasureSetup, MP_STATUS, MP_RFLEV, MP_LAST> { ... };
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/Receiver.h"
#include "tests/driver/DriverFixture.h"
#include "tests/process/CallLog.h"
#include "tests/process/ScriptedReceiver.h"

namespace vel::test {

// The commands of `sent` that begin with one of `heads`, in their order.
inline std::vector<std::string> Only(const std::vector<std::string>& sent, std::initializer_list<const char*> heads) {
  std::vector<std::string> out;
  for (const auto& c : sent)
    for (const char* h : heads)
      if (c.rfind(h, 0) == 0) {
        out.push_back(c);
        break;
      }
  return out;
}

// The grid's texts of one type, in the order the grid was told.
inline std::vector<std::string> GridOf(const std::vector<std::string>& grid, int16_t type) {
  std::vector<std::string> out;
  const std::string head = std::to_string(type) + ":";
  for (const auto& g : grid)
    if (g.rfind(head, 0) == 0) out.push_back(g.substr(head.size()));
  return out;
}

template <class SetupT, int16_t kStatus, int16_t kFirstMeasured, int16_t kLast>
class FamilyMeasureFixture : public DriverTest {
 public:
  static constexpr double kQuerySeconds = 0.25;
  using Commands = std::vector<std::string>;

 protected:
  FamilyMeasureFixture() {
    setup.setParent(parent);
    setup.setMaxSettlingTime(10);
  }

  // The setup's driver on-line over the fake port, against a fresh receiver of `profile`.
  void ConnectTo(sim::FamilyProfile profile) {
    script.Reset(std::move(profile));
    script.everyCommand = [this](const std::string& command) {
      if (command != "SYST:ERR?") clock->Advance(kQuerySeconds);
    };
    script.rx->setClock([] { return GetClock().Monotonic(); });
    if (setup.Online()) setup.setOnline(false);
    setup.Kor();
    port = std::make_shared<FakePort>(script.Rule(), trasso::PortKind::Gpib);
    farm.Next("Trasso.clsGPIB", port);
    setup.setOnline(true);
    ASSERT_TRUE(setup.Online());
    setup.InstalledHardware();
    mark = port->calls().size();
  }

  // Queries and commands since the last Mark, without the error-queue reads.
  Commands Sent() const { return port->sentSince(mark, "SYST:ERR?"); }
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
    for (int16_t t = kFirstMeasured; t <= kLast; ++t) setup.setParameter(MP_MEASURE, t, false);
    for (int16_t t : types) setup.setParameter(MP_MEASURE, t, true);
  }

  SetupT setup;
  std::shared_ptr<CallLog<SetupT, kStatus>> parent = std::make_shared<CallLog<SetupT, kStatus>>(setup);
  ScriptedReceiver script;
  std::unique_ptr<sim::Receiver>& rx = script.rx;
  std::shared_ptr<FakePort> port;
  size_t mark = 0;
};

}  // namespace vel::test
