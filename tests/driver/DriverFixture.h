#pragma once
// Fixtures of the driver tests: the transport classes a driver creates by identifier,
// replaced by fakes, and a clsKorCx whose private machinery the tests can reach.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "driver/Cx/clsKorCx.h"
#include "platform/com/ComObject.h"
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"
#include "support/FakePort.h"

namespace vel::test {

// Driver tests speak of the core's classes (KorDriver, PropertySpec, kordrv) by their own names.
using namespace vel::driver;

inline const char* kNoErrorText() { return "0,\"No error\""; }
inline const FakePort::Exchange kErrOk{"SYST:ERR?", kNoErrorText()};

// The four transport classes, answered by fakes for as long as the object lives. A
// driver's creation gets throw-away ports (the RS-232 one opens only for `comPorts`);
// Next() hands the port that the next creation of that class returns (going on-line).
class PortFarm {
 public:
  explicit PortFarm(std::set<int> comPorts = {1}) : mComPorts(std::move(comPorts)) {
    Register("Trasso.clsGPIB", trasso::PortKind::Gpib);
    Register("Trasso.clsComm", trasso::PortKind::Comm);
    Register("Trasso.clsEthernet", trasso::PortKind::Ethernet);
    Register("Trasso.clsGUI", trasso::PortKind::Gui);
  }
  ~PortFarm() {
    for (const auto& [id, kind] : kKinds) RegisterFactory(id, nullptr);
  }
  PortFarm(const PortFarm&) = delete;
  PortFarm& operator=(const PortFarm&) = delete;

  void Next(const std::string& progId, std::shared_ptr<FakePort> port) { mNext[progId] = std::move(port); }
  int Created(const std::string& progId) const {
    auto it = mCreated.find(progId);
    return it == mCreated.end() ? 0 : it->second;
  }
  // COM numbers whose open was attempted during listings, in order.
  const std::vector<int>& ComOpenAttempts() const { return mComAttempts; }
  // The throw-away port last made for a class.
  std::shared_ptr<FakePort> LastMade(const std::string& progId) const {
    auto it = mLast.find(progId);
    return it == mLast.end() ? nullptr : it->second;
  }

 private:
  void Register(const std::string& progId, trasso::PortKind kind) {
    kKinds[progId] = kind;
    RegisterFactory(progId, [this, progId, kind]() -> ComPtr {
      ++mCreated[progId];
      if (auto it = mNext.find(progId); it != mNext.end() && it->second) {
        auto port = it->second;
        it->second.reset();
        return port;
      }
      auto port = std::make_shared<FakePort>(FakePort::Rule([](const std::string&) { return std::nullopt; }), kind);
      if (kind == trasso::PortKind::Comm) {
        port->OnOpen([this](IOmnivalNode& group) {
          const int n = group.Item("Comm Port")->Value().ToLong();
          mComAttempts.push_back(n);
          return mComPorts.count(n) > 0;
        });
      }
      mLast[progId] = port;
      return port;
    });
  }

  std::set<int> mComPorts;
  std::map<std::string, trasso::PortKind> kKinds;
  std::map<std::string, std::shared_ptr<FakePort>> mNext;
  std::map<std::string, int> mCreated;
  std::vector<int> mComAttempts;
  std::map<std::string, std::shared_ptr<FakePort>> mLast;
};

// A family's driver class with the core's private operations and state opened for the tests.
template <class Driver>
class DriverProbe : public Driver {
 public:
  using KorDriver::Asked;
  using KorDriver::Verdict;
  using KorDriver::ClearErrorQueue;
  using KorDriver::HasPort;
  using KorDriver::LogMessage;
  using KorDriver::ParseResponse;
  using KorDriver::ParseValuePair;
  using KorDriver::QueryBinary;
  using KorDriver::QueryString;
  using KorDriver::ReadErrorQueue;
  using KorDriver::SendCommand;
  using KorDriver::WriteBinary;
  using KorDriver::WriteCommand;
  using KorDriver::mblnIdentityValid;
  using KorDriver::mblnInstalledHardwareValid;
  using KorDriver::mblnMeasureModeValid;
  using KorDriver::mdblPairValue1;
  using KorDriver::mdblPairValue2;
  using KorDriver::mintRetryLimit;
  using KorDriver::mstrPrefix;

  // Hands the port over as if going on-line had succeeded, with the on-line retry limit.
  void Attach(const std::shared_ptr<FakePort>& port, int16_t retryLimit = 10) {
    port->setOpenNow();
    this->HoldPort(port);
    this->mintRetryLimit = retryLimit;
  }
  void setRoute(const std::string& display) { this->Settings()->Item("Remote Control")->setValue(Variant(display)); }
};

// clsKorCx with its private operations and state opened for the tests.
class CxProbe : public DriverProbe<driver::cx::clsKorCx> {
 public:
  using driver::cx::clsKorCx::mblnGhostPatternValid;
};

// A virtual clock, a reset run state and the fakes, for every driver test.
class DriverTest : public ::testing::Test {
 protected:
  DriverTest() { run.Reset(); }
  ~DriverTest() override { run.Reset(); }

  ScopedVirtualClock clock;
  IPaceletState run;
  PortFarm farm;
};

}  // namespace vel::test
