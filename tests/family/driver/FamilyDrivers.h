#pragma once
// The family drivers over the core's shared members, as traits of typed tests: each
// family's class with its state opened, its class name, the few numbers where it departs,
// and how a test sees that the family dropped the table it keeps of the signal path.
//
//   template <class F> class Shared : public FamilyTest<F> {};
//   TYPED_TEST_SUITE(Shared, AllFamilies);
//   TYPED_TEST(Shared, X) { this->Use(Wire()...); this->driver.setInputPort(...); }
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/driver/ax_fixture.h"
#include "tests/driver/bx_fixture.h"
#include "tests/driver/dx_fixture.h"
#include "tests/driver/ex_fixture.h"
#include "tests/family/driver/clsKorZx.h"

namespace vel::test {

class ZxState : public DriverProbe<zx::clsKorZx> {
 public:
  using KorDriver::mlngMeasureMode;
  using KorDriver::mstrIdentity;
  using KorDriver::mstrInstalledHardware;
  int mark = 0;  // the signal-path changes counted when the table was last marked
};

// Family Ax keeps no table of the signal path: its probe counts the hook the shared
// members call when the path changes, as the test family's driver does.
class AxSharedState : public AxState {
 public:
  int changes = 0;
  int mark = 0;

 protected:
  void SignalPathChanged() override { ++changes; }
};

struct CxFamily {
  using State = CxState;
  static constexpr const char* kClass = "clsKorCx";
  static constexpr int32_t kIdentitySignalled = kCommandFailed;
  // The receiver's attenuator reads the route first.
  static constexpr bool kAttenuatorChecksRoute = true;
  // The queries and commands of the shared members that the family words its own way.
  static constexpr const char* kStateSignalQuery = "READ:SIGN:RF?";
  static constexpr const char* kAlarmReset = "CONF:ALAR:RES";
  // A measurement-mode read: its query, a reply and the mode it reads.
  static constexpr const char* kModeQuery = "SENS:ATSC:MEAS?";
  static constexpr const char* kModeReply = "CCDF";
  static constexpr int32_t kModeValue = driver::cx::korCCDF;
  static int32_t MeasureMode(State& d) { return d.MeasureMode(); }
  // The family's table of the signal path (the ghost pattern) as measured, and whether it still is.
  static void MarkTable(State& d) { d.mblnGhostPatternValid = true; }
  static bool TableKept(State& d) { return d.mblnGhostPatternValid; }
};

struct BxFamily {
  using State = BxState;
  static constexpr const char* kClass = "clsKorBx";
  static constexpr int32_t kIdentitySignalled = kQueryFailed;
  static constexpr bool kAttenuatorChecksRoute = false;
  static constexpr const char* kStateSignalQuery = "READ:SIGN:RF?";
  static constexpr const char* kAlarmReset = "CONF:DVBT:ALAR:RES";
  static constexpr const char* kModeQuery = "SENS:DVBT:MEAS?";
  static constexpr const char* kModeReply = "CCDF";
  static constexpr int32_t kModeValue = driver::bx::korCCDF;
  static int32_t MeasureMode(State& d) { return d.MeasureMode(); }
  static void MarkTable(State& d) { d.mblnImpulseResponseValid = true; }
  static bool TableKept(State& d) { return d.mblnImpulseResponseValid; }
};

// The two QAM families over one driver body: the same words, each its own class.
template <class S>
struct QamFamilyOf {
  using State = S;
  static constexpr int32_t kIdentitySignalled = kCommandFailed;
  static constexpr bool kAttenuatorChecksRoute = true;
  static constexpr const char* kStateSignalQuery = "READ:SIGNAL:RF?";
  static constexpr const char* kAlarmReset = "CONF:ALAR:RES";
  static int32_t MeasureMode(State& d) { return d.MeasureMode(); }
  static void MarkTable(State& d) { d.mblnEchoPatternValid = true; }
  static bool TableKept(State& d) { return d.mblnEchoPatternValid; }
};
struct DxFamily : QamFamilyOf<DxState> {
  static constexpr const char* kClass = "clsKorDx";
};
struct ExFamily : QamFamilyOf<ExState> {
  static constexpr const char* kClass = "clsKorEx";
};

// Where family Ax departs from the shared members, its own tests (tests/driver/ax_*)
// hold the departure and the suites below leave it out by name: its reset takes steps
// of its own, its alarm register is cleared by its own sequence, and remote/local goes
// out only over RS-232 and TCP/IP (ax_class_test.cpp), which no shared suite sends.
struct AxFamily {
  using State = AxSharedState;
  static constexpr const char* kClass = "clsKorAx";
  static constexpr int32_t kIdentitySignalled = kCommandFailed;
  static constexpr bool kAttenuatorChecksRoute = true;
  static constexpr const char* kStateSignalQuery = "READ:SIGNAL:RF?";
  static int32_t MeasureMode(State& d) { return d.MeasureMode(); }
  static void MarkTable(State& d) { d.mark = d.changes; }
  static bool TableKept(State& d) { return d.changes == d.mark; }
};

struct ZxFamily {
  using State = ZxState;
  static constexpr const char* kClass = "clsKorZx";
  static constexpr int32_t kIdentitySignalled = kQueryFailed;
  static constexpr bool kAttenuatorChecksRoute = true;
  static constexpr const char* kStateSignalQuery = "READ:SIGNAL:RF?";
  static constexpr const char* kAlarmReset = "CONF:ALAR:RES";
  static constexpr const char* kModeQuery = "SENS:ZX:MEAS?";
  static constexpr const char* kModeReply = "SPEC";
  static constexpr int32_t kModeValue = zx::korSPEC;
  static int32_t MeasureMode(State& d) { return d.MeasureMode(); }
  static void MarkTable(State& d) { d.mark = d.SignalPathChanges(); }
  static bool TableKept(State& d) { return d.SignalPathChanges() == d.mark; }
};

using AllFamilies = ::testing::Types<AxFamily, BxFamily, CxFamily, DxFamily, ExFamily, ZxFamily>;

// A family's driver over a scripted port, on the virtual clock, with the helpers the
// shared members' tests use.
template <class F>
class FamilyTest : public ScriptedDriverTest<typename F::State> {
 protected:
  using State = typename F::State;
  // "clsKorCx.InputPort" for the family's class.
  static std::string Src(const std::string& member) { return std::string(F::kClass) + "." + member; }
  // The receiver's option list as already read (nothing asked of the receiver).
  void Options(const std::string& list) {
    this->driver.mstrInstalledHardware = list;
    this->driver.mblnInstalledHardwareValid = true;
  }
  void Firmware(const std::string& version) {
    this->driver.mstrIdentity = "QADMON,KOR,100123/004," + version;
    this->driver.mblnIdentityValid = true;
  }
  void MarkTable() { F::MarkTable(this->driver); }
  bool TableKept() { return F::TableKept(this->driver); }
};

}  // namespace vel::test
