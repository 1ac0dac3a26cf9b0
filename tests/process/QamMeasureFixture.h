#pragma once
// A family Dx setup measuring through its clsKorDx over a fake port that answers from
// the simulator's Dx receiver model, on the virtual clock: every transfer but the
// error-queue reads moves the clock on by 0.25 s, so the lock waits, which poll without
// pausing, spend settling time as on the wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "process/Dx/clsSetup.h"
#include "process/qam/QamMeasure.h"
#include "sim/Receiver.h"
#include "tests/driver/DriverFixture.h"
#include "tests/process/CallLog.h"
#include "tests/process/ScriptedReceiver.h"

namespace vel::test {

using namespace process::qam;

// A family's setup with the measuring side's memory in reach.
template <class Setup>
class Measuring : public Setup {
 public:
  using Setup::mdblLastFrequency;
  using Setup::mintPendingSaw;
  process::ResultsTable& Results() { return this->mobjResults; }
};
using QamMeasureSetup = Measuring<process::dx::clsSetup>;

using QamCommands = std::vector<std::string>;

class QamMeasure : public DriverTest {
 public:
  static constexpr double kQuerySeconds = 0.25;

 protected:
  QamMeasure() {
    setup.setParent(parent);
    setup.setFrequency(1, 474.25);
    setup.setMaxSettlingTime(10);
  }

  // A Dx receiver with these SAW filters fitted (and their options listed) on-line.
  void Connect(std::vector<int> sawFilters = {8}, std::string firmware = "5.05") {
    sim::FamilyProfile p = sim::FamilyProfile::ForFamily("Dx");
    p.sawFilters = std::move(sawFilters);
    p.firmware = std::move(firmware);
    script.Reset(std::move(p));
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
    Mark();
  }

  // Queries and commands since the last Mark, without the error-queue reads.
  QamCommands Sent() const {
    QamCommands out;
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
  size_t Count(const std::string& head) const {
    const QamCommands sent = Sent();
    return static_cast<size_t>(
        std::count_if(sent.begin(), sent.end(), [&](const std::string& c) { return c.rfind(head, 0) == 0; }));
  }

  // Only these measured types are selected.
  void Select(std::initializer_list<int16_t> types) {
    for (int16_t t = MP_STATUS; t <= MP_LAST; ++t) setup.setParameter(MP_MEASURE, t, false);
    for (int16_t t : types) setup.setParameter(MP_MEASURE, t, true);
  }
  void SelectAll() {
    for (int16_t t = MP_STATUS; t <= MP_LAST; ++t) setup.setParameter(MP_MEASURE, t, true);
  }

  std::string Cell(int16_t type) { return setup.Result(rfPrefix, type, 1) + "|" + setup.Result(rfValue, type, 1); }
  std::string Status() { return setup.Result(rfValue, MP_STATUS, 1); }

  QamMeasureSetup setup;
  std::shared_ptr<CallLog<QamMeasureSetup, MP_STATUS>> parent =
      std::make_shared<CallLog<QamMeasureSetup, MP_STATUS>>(setup);
  ScriptedReceiver script;
  std::shared_ptr<FakePort> port;
  size_t mark = 0;
};

}  // namespace vel::test
