#pragma once
// The receiver configuration tests of every family: the call-backs recorded as lines, and
// a setup on-line over a fake port that the simulator's receiver model answers. The
// exchange is the assertion: the commands and queries that went out after the driver came
// on-line and read its options (as the main program's hardware check does before it
// configures), the error-queue reads left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/ICallBack.h"
#include "platform/error/VelError.h"
#include "platform/runtime/Runtime.h"
#include "sim/FamilyProfile.h"
#include "tests/driver/DriverFixture.h"
#include "tests/process/ScriptedReceiver.h"

namespace vel::test {

using Commands = std::vector<std::string>;

inline std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

inline bool Has(const Commands& sent, const std::string& command) {
  return std::find(sent.begin(), sent.end(), command) != sent.end();
}

// The call-backs, as one line each: "status Configuring Kor", "bar 1 of 14", "bar 2".
class ConfigRecorder : public ICallBack {
 public:
  void SetStatusText(const std::string& strStatus) override {
    calls.push_back("status " + strStatus);
    if (failStatus) throw VelError(rt::InvalidProcedureCall, "frmMain", "the status bar is gone");
  }
  void SetProgressBar(double dValue, const std::optional<Variant>& vMax) override {
    std::string line = "bar " + std::to_string(static_cast<int>(dValue));
    if (vMax) line += " of " + vMax->ToString();
    calls.push_back(line);
  }
  int32_t ErrInfo(const std::string&, bool) override {
    calls.push_back("ErrInfo");
    return 6;
  }
  void UpdateGrid(int32_t, int16_t) override { calls.push_back("UpdateGrid"); }
  void Notify(double, const Variant&) override { calls.push_back("Notify"); }

  // The progress values reported, in order.
  std::vector<int> Bars() const {
    std::vector<int> v;
    for (const auto& c : calls)
      if (c.rfind("bar ", 0) == 0) v.push_back(std::stoi(c.substr(4)));
    return v;
  }

  std::vector<std::string> calls;
  bool failStatus = false;
};

template <class SetupClass>
class ConfigTest : public DriverTest {
 protected:
  ConfigTest() { setup.setParent(parent); }

  // A receiver of `family` with these options and SAW filters, in this standard,
  // on-line with its options read. `mark` then stands after everything sent so far.
  void ConnectFamily(const std::string& family, uint32_t mask, std::vector<int> saw, const std::string& mode) {
    sim::FamilyProfile p = sim::FamilyProfile::ForFamily(family);
    p.optionMask = mask;
    p.sawFilters = std::move(saw);
    p.mode = mode;
    script.Reset(std::move(p));
    setup.Kor();  // its creation takes throw-away ports of its own
    port = std::make_shared<FakePort>(script.Rule(), trasso::PortKind::Gpib);
    farm.Next("Trasso.clsGPIB", port);
    setup.setOnline(true);
    ASSERT_TRUE(setup.Online());
    setup.InstalledHardware();
    rx->ClearHistory();
    mark = port->calls().size();
    setup.SetDirty(false);
    clock->ResetWaited();
  }

  // The commands and queries since Connect, without the error-queue reads and those a
  // test leaves to the driver (`ignored`).
  Commands Sent() const {
    Commands out;
    for (auto& command : port->sentSince(mark, "SYST:ERR?"))
      if (!Has(ignored, command)) out.push_back(std::move(command));
    return out;
  }
  // The commands sent after `first` (which must have gone out) and before `last`.
  Commands Between(const std::string& first, const std::string& last) const {
    const Commands all = Sent();
    auto from = std::find(all.begin(), all.end(), first);
    EXPECT_NE(from, all.end()) << first << " was not sent";
    if (from == all.end()) return {};
    auto to = std::find(from + 1, all.end(), last);
    return Commands(from + 1, to);
  }

  // The receiver answers `command` with these replies first, then from its model.
  void Answer(const std::string& command, std::deque<std::string> replies) { script.Answer(command, std::move(replies)); }
  // Runs when `command` goes out, before the receiver handles it; may throw the
  // transfer's error.
  void When(const std::string& command, std::function<void()> action) { script.When(command, std::move(action)); }

  SetupClass setup;
  std::shared_ptr<ConfigRecorder> parent = std::make_shared<ConfigRecorder>();
  ScriptedReceiver script;
  std::unique_ptr<sim::Receiver>& rx = script.rx;
  std::shared_ptr<FakePort> port;
  size_t mark = 0;
  Commands ignored;
};

}  // namespace vel::test
