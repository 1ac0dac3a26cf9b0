// clsKorAx as an object against the scripted port: creation by identifier, going on-line
// and off-line on each port class, the reset, the standard, the measurement mode and its
// copy, and the option list with the SAW filter probe.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "driver/Ax/clsRegister.h"
#include "platform/error/ErrorService.h"
#include "platform/eventlog/ChronelLog.h"
#include "platform/trasso/Trasso.h"
#include "tests/driver/ax_fixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::ax;

// ---------------------------------------------------------------- creation

TEST_F(AxTest, CreatedByIdentifierWithItsSettingsTreeAndRegistration) {
  auto created = CreateObjectAs<IDriverSetup>("KordrvAx.clsKorAx");
  ASSERT_TRUE(created);
  auto settings = created->Settings();
  EXPECT_EQ(settings->Name(), "General");
  const std::pair<const char*, const char*> items[] = {
      {"General.Remote Control", "Trasso.clsGPIB"},
      {"General.Model Number", "Kor"},
      {"General.GPIB.Primary Address", "6"},
      {"General.RS232.Baud Rate", "19200"},
  };
  for (const auto& [key, value] : items) EXPECT_EQ(settings->Item(key)->Value().ToString(), value) << key;
  EXPECT_FALSE(created->OnLine());
  EXPECT_TRUE(std::dynamic_pointer_cast<IDriverIdentify>(created));
  auto reg = CreateObjectAs<IRegister>("KordrvAx.clsRegister");
  EXPECT_EQ(reg->GetClassName(), "clsKorAx");
  EXPECT_EQ(reg->GetClassDescription(), "KorAx");

  AxState fresh;
  EXPECT_EQ(fresh.Prefix().ToString(), "");
  EXPECT_EQ(fresh.Postfix().ToString(), "");
  EXPECT_EQ(fresh.mintRetryLimit, 0);
}

// ---------------------------------------------------------------- on-line and off-line

// Remote and local control go only over RS-232 and TCP/IP; the GUI route has no error
// queue to empty; GPIB and GUI send nothing going off-line.
TEST_F(AxTest, OnLineAndOffLineSequencesByPortClass) {
  struct Route {
    const char* display;
    const char* progId;
    trasso::PortKind kind;
    FakePort::Script online;
    FakePort::Script offline;
  };
  const FakePort::Exchange clear{"*CLS;*SRE 0;*ESE 0", std::nullopt};
  const FakePort::Exchange remote{"SYST:REM", std::nullopt};
  const FakePort::Exchange local{"SYST:LOC", std::nullopt};
  const Route routes[] = {
      {"GPIB", "Trasso.clsGPIB", trasso::PortKind::Gpib, {kErrOk, clear}, {}},
      {"RS232", "Trasso.clsComm", trasso::PortKind::Comm, {kErrOk, clear, kErrOk, remote}, {kErrOk, local}},
      {"TCP/IP", "Trasso.clsEthernet", trasso::PortKind::Ethernet, {kErrOk, clear, kErrOk, remote}, {kErrOk, local}},
      {"GUI", "Trasso.clsGUI", trasso::PortKind::Gui, {clear}, {}},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(r.display);
    FakePort::Script script = r.online;
    script.insert(script.end(), r.offline.begin(), r.offline.end());
    // Created first: the creation makes one port of each class for its settings.
    AxState d;
    auto link = std::make_shared<FakePort>(script, r.kind);
    farm.Next(r.progId, link);
    d.setRoute(r.display);
    d.setName("Rack 2");
    d.mblnIdentityValid = d.mblnInstalledHardwareValid = d.mblnMeasureModeValid = true;
    clock->ResetWaited();
    d.setOnLine(true);
    ASSERT_TRUE(d.OnLine());
    EXPECT_EQ(link->name(), "Rack 2");
    EXPECT_EQ(d.mintRetryLimit, 10);
    EXPECT_FLOAT_EQ(link->Timeout(), 5);
    EXPECT_EQ(Waited(), 1);
    EXPECT_FALSE(d.mblnIdentityValid || d.mblnInstalledHardwareValid || d.mblnMeasureModeValid);
    EXPECT_EQ(link->sent().size(), r.online.size());
    ExpectRaises([&] { d.setOnLine(true); }, 2002, "clsKorAx.OnLine", "Driver already on-line");

    clock->ResetWaited();
    d.setOnLine(false);
    EXPECT_FALSE(d.OnLine());
    EXPECT_EQ(d.mintRetryLimit, 0);
    EXPECT_EQ(link->closes(), 1);
    EXPECT_EQ(Waited(), 1);
    clock->ResetWaited();
    ExpectRaises([&] { d.setOnLine(false); }, 2003, "clsKorAx.OnLine", "Driver already off-line");
    EXPECT_EQ(Waited(), 0);
    EXPECT_TRUE(link->done());
  }
}

TEST_F(AxTest, APortThatDoesNotOpenLeavesTheDriverOffLineQuietly) {
  auto link = std::make_shared<FakePort>(FakePort::Script{}, trasso::PortKind::Ethernet);
  link->OnOpen([](IOmnivalNode&) { return false; });
  AxState d;
  farm.Next("Trasso.clsEthernet", link);
  d.setRoute("TCP/IP");
  clock->ResetWaited();
  d.setOnLine(true);
  EXPECT_FALSE(d.OnLine());
  EXPECT_EQ(Waited(), 1);
  EXPECT_TRUE(link->sent().empty());
}

// ---------------------------------------------------------------- reset, standard, mode

TEST_F(AxTest, ResetUnderALongTimeoutThenTenSecondsAndTheTimeoutPutBack) {
  Use(Wire().cmd("SYSTEM:RESET"));
  InMode(korIMP);
  driver.Reset();
  EXPECT_FLOAT_EQ(TimeoutAt("SYSTEM:RESET"), 100);
  EXPECT_FLOAT_EQ(port->Timeout(), 5);
  EXPECT_EQ(Waited(), 10);
  EXPECT_FALSE(driver.mblnMeasureModeValid);
  EXPECT_TRUE(port->done());

  // A refused reset: the time-out is put back before the receiver's text is read.
  Use(Wire().refused("SYSTEM:RESET"));
  ExpectRaises([&] { driver.Reset(); }, kCommandFailed, "clsKorAx.Reset", "Reset failed.  Error : " + kReceiverError);
  EXPECT_FLOAT_EQ(port->Timeout(), 5);
  EXPECT_FLOAT_EQ(port->calls().back().timeout, 5);
  EXPECT_EQ(Waited(), 0);
  EXPECT_TRUE(port->done());
}

TEST_F(AxTest, ModeTakesOnlyQamAndDropsTheCopiesBeforeSending) {
  Use(Wire().cmd("SYST:MODE QAM"));
  InMode(korIMP);
  WithOptions("KOR-P8");
  driver.setMode(korqam);
  EXPECT_FLOAT_EQ(TimeoutAt("SYST:MODE QAM"), 10);
  EXPECT_FLOAT_EQ(port->Timeout(), 5);
  EXPECT_EQ(Waited(), 0);
  EXPECT_FALSE(driver.mblnMeasureModeValid);
  EXPECT_FALSE(driver.mblnInstalledHardwareValid);
  EXPECT_TRUE(port->done());

  const std::pair<int32_t, const char*> refused[] = {{korATSC, "ATSC"}, {korJ83A, "J83A"}, {0, "0"}, {16, "16"}};
  for (const auto& [value, word] : refused) {
    SCOPED_TRACE(value);
    Use(FakePort::Script{});
    InMode(korIMP);
    WithOptions("KOR-P8");
    ExpectRaises([&] { driver.setMode(static_cast<KorModes>(value)); }, kInvalid, "clsKorAx.Mode",
                 std::string("Invalid property value (Mode = ") + word + ")");
    EXPECT_TRUE(driver.mblnMeasureModeValid && driver.mblnInstalledHardwareValid);
    EXPECT_TRUE(port->sent().empty());
  }

  Use(Wire().refused("SYST:MODE QAM"));
  ExpectRaises([&] { driver.setMode(korqam); }, kCommandFailed, "clsKorAx.Mode",
               "Let Mode failed.  Error : " + kReceiverError);
  EXPECT_FLOAT_EQ(port->Timeout(), 5);
  EXPECT_TRUE(port->done());
}

TEST_F(AxTest, MeasureModeWordsWaitsAndTheDriversCopy) {
  const std::pair<KorMeasureModes, const char*> lets[] = {
      {korNORM, "NORM"}, {korIMP, "IMP"}, {korCDI, "CDI"}, {korSPEC, "SPEC"}, {korEP, "EP"}};
  for (const auto& [mode, word] : lets) {
    SCOPED_TRACE(word);
    const std::string command = std::string("SENSE:QAM:MEASURE ") + word;
    Use(Wire().cmd(command));
    driver.setMeasureMode(mode);
    EXPECT_FLOAT_EQ(TimeoutAt(command), 100);
    EXPECT_FLOAT_EQ(port->Timeout(), 5);
    EXPECT_EQ(Waited(), 3);
    // Read from the copy: nothing more is sent.
    EXPECT_EQ(driver.MeasureMode(), mode);
    EXPECT_EQ(driver.Prefix().ToString(), "---");
    EXPECT_TRUE(port->done());
  }

  Use(FakePort::Script{});
  ExpectRaises([&] { driver.setMeasureMode(static_cast<KorMeasureModes>(5)); }, kInvalid, "clsKorAx.MeasureMode",
               "Invalid property value (MeasureMode = 5)");
  ExpectRaises([&] { driver.setMeasureMode(korUndefined); }, kInvalid, "clsKorAx.MeasureMode",
               "Invalid property value (MeasureMode = -1)");
  EXPECT_TRUE(port->sent().empty());

  // A failed let leaves no copy.
  Use(Wire().refused("SENSE:QAM:MEASURE IMP"));
  InMode(korNORM);
  ExpectRaises([&] { driver.setMeasureMode(korIMP); }, kCommandFailed, "clsKorAx.MeasureMode",
               "Let MeasureMode failed.  Error : " + kReceiverError);
  EXPECT_FALSE(driver.mblnMeasureModeValid);
  EXPECT_FLOAT_EQ(port->Timeout(), 5);

  // The replies of the get; EPAT is the echo pattern.
  const std::pair<const char*, KorMeasureModes> replies[] = {
      {"NORM", korNORM}, {"IMP", korIMP}, {"CDI", korCDI}, {"SPEC", korSPEC}, {"EPAT", korEP}};
  for (const auto& [reply, mode] : replies) {
    SCOPED_TRACE(reply);
    driver.mblnMeasureModeValid = false;
    Use(Wire().ask("SENSE:QAM:MEASURE?", reply));
    EXPECT_EQ(driver.MeasureMode(), mode);
    EXPECT_TRUE(driver.mblnMeasureModeValid);
    EXPECT_FLOAT_EQ(TimeoutAt("SENSE:QAM:MEASURE?"), 5);
    EXPECT_TRUE(port->done());
  }

  // A reply that holds a word but is none of them.
  driver.mblnMeasureModeValid = false;
  Use(Wire().unread("SENSE:QAM:MEASURE?", "NORMAL"));
  ExpectRaises([&] { driver.MeasureMode(); }, kInvalid, "clsKorAx.MeasureMode",
               "Device reported an unrecognised measurement mode (NORMAL)");
  EXPECT_FALSE(driver.mblnMeasureModeValid);

  // A stop while asking: korNORM, and still no copy.
  Use(Wire().ask("SENSE:QAM:MEASURE?", "IMP"));
  run.Stop();
  EXPECT_EQ(driver.MeasureMode(), korNORM);
  EXPECT_FALSE(driver.mblnMeasureModeValid);
  run.Reset();

  // The reset and the standard make the copy stale.
  Use(Wire().cmd("SYSTEM:RESET").ask("SENSE:QAM:MEASURE?", "NORM").cmd("SYST:MODE QAM").ask("SENSE:QAM:MEASURE?",
                                                                                               "CDI"));
  InMode(korIMP);
  driver.Reset();
  EXPECT_EQ(driver.MeasureMode(), korNORM);
  driver.setMode(korqam);
  EXPECT_EQ(driver.MeasureMode(), korCDI);
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- installed options

// A receiver whose SAW filter takes only the fitted widths: another width is refused with
// the transport's device error, which the filter let does not report.
struct SawReceiver {
  std::string mask;
  std::set<std::string> fitted;
  std::string saw = "OFF";
  std::vector<std::string> traffic{};

  FakePort::Rule Rule() {
    return [this](const std::string& cmd) -> std::optional<std::string> {
      if (cmd == "SYST:ERR?") return "0,\"No error\"";
      traffic.push_back(cmd);
      if (cmd == "READ:INFO:DATA?") return mask;
      if (cmd == "SENSE:QAM:FILTER:SAW?") return saw;
      const std::string header = "SENSE:QAM:FILTER:SAW ";
      if (cmd.rfind(header, 0) == 0) {
        const std::string word = cmd.substr(header.size());
        if (word != "OFF" && !fitted.count(word)) throw FakePort::Error(trasso::kErrDeviceError, "Device error");
        saw = word;
      }
      return std::nullopt;
    };
  }
};

TEST_F(AxTest, OptionListFromTheMaskAndTheProbesWithTheFilterAndTheLogPutBack) {
  const std::tuple<const char*, std::set<std::string>, const char*> cases[] = {
      {"33", {}, "KOR-P8,KOR-P3"},
      {"0", {}, ""},
      {"65536", {}, "EXTMEM"},
      {"8323072", {}, "EXTMEM"},
      {"33554432", {"MHZ7"}, "EXTREF,KOR-P24 (or KOR-P26)"},
      {"1", {"MHZ6", "MHZ8"}, "KOR-P8,KOR-P24 (or KOR-P26),KOR-P27"},
      {"0", {"MHZ2"}, "KOR-P29"},
      // The mask ends at its blank: what follows is no part of it.
      {"32 6", {}, "KOR-P3"},
      {"1 e3", {}, "KOR-P8"},
      {"1 d2", {}, "KOR-P8"},
  };
  // The pair is selected in turn and read back twice after each selection.
  const std::vector<std::string> probes = {
      "READ:INFO:DATA?",           "SENSE:QAM:FILTER:SAW?",     "SENSE:QAM:FILTER:SAW MHZ6",
      "SENSE:QAM:FILTER:SAW?",     "SENSE:QAM:FILTER:SAW?",     "SENSE:QAM:FILTER:SAW MHZ7",
      "SENSE:QAM:FILTER:SAW?",     "SENSE:QAM:FILTER:SAW?",     "SENSE:QAM:FILTER:SAW MHZ8",
      "SENSE:QAM:FILTER:SAW?",     "SENSE:QAM:FILTER:SAW MHZ2", "SENSE:QAM:FILTER:SAW?",
      "SENSE:QAM:FILTER:SAW OFF",
  };
  ErrorService errors;
  for (const bool logged : {true, false}) {
    IChronelLog().setCategoryEnabled(4, logged);
    errors.setSwitch(logged);
    for (const auto& [mask, fitted, list] : cases) {
      SCOPED_TRACE(std::string(mask) + (logged ? " logged" : " not logged"));
      SawReceiver rx{mask, fitted};
      UseRule(rx.Rule());
      driver.mblnInstalledHardwareValid = false;
      EXPECT_EQ(driver.InstalledHardware(), list);
      EXPECT_TRUE(driver.mblnInstalledHardwareValid);
      EXPECT_EQ(rx.traffic, probes);
      EXPECT_EQ(rx.saw, "OFF");
      EXPECT_EQ(IChronelLog().CategoryEnabled(4), logged);
      EXPECT_EQ(errors.Switch(), logged);
      // Kept: a second call sends nothing.
      rx.traffic.clear();
      EXPECT_EQ(driver.InstalledHardware(), list);
      EXPECT_TRUE(rx.traffic.empty());
    }
  }
  IChronelLog().setCategoryEnabled(4, true);
  errors.setSwitch(true);
}

TEST_F(AxTest, OptionListProbeFailuresStopAndFailedQuery) {
  // After the 7 MHz selection the receiver refuses the first read-back, naming its error:
  // that read-back finds nothing, the second still counts.
  SawReceiver rx{"0", {"MHZ7"}};
  auto rule = rx.Rule();
  int reads = 0;
  bool named = false;
  UseRule([&](const std::string& cmd) -> std::optional<std::string> {
    if (cmd == "SYST:ERR?" && named) {
      named = false;
      return "-221,\"Settings conflict\"";
    }
    if (cmd == "SENSE:QAM:FILTER:SAW?" && ++reads == 4) {
      named = true;
      throw FakePort::Error(trasso::kErrDeviceError, "Device error");
    }
    return rule(cmd);
  });
  EXPECT_EQ(driver.InstalledHardware(), "KOR-P24 (or KOR-P26)");
  EXPECT_EQ(reads, 7);

  // The receiver refuses the filter's read, naming its error: nothing is probed, the mask's
  // tokens are kept.
  driver.mblnInstalledHardwareValid = false;
  IChronelLog().setCategoryEnabled(4, false);
  Use(FakePort::Script{kErrOk,
                       {"READ:INFO:DATA?", "1"},
                       kErrOk,
                       FakePort::Raise("SENSE:QAM:FILTER:SAW?", FakePort::Error(trasso::kErrDeviceError, "Device error")),
                       {"SYST:ERR?", "-221,\"Settings conflict\""}});
  EXPECT_EQ(driver.InstalledHardware(), "KOR-P8");
  EXPECT_TRUE(driver.mblnInstalledHardwareValid);
  EXPECT_FALSE(IChronelLog().CategoryEnabled(4));
  EXPECT_TRUE(port->done());

  // A read for which no reply came tells nothing: the options read fails, nothing is kept,
  // the log is put back.
  driver.mblnInstalledHardwareValid = false;
  Use(FakePort::Script{kErrOk,
                       {"READ:INFO:DATA?", "1"},
                       kErrOk,
                       FakePort::Raise("SENSE:QAM:FILTER:SAW?", FakePort::Dropped())});
  ExpectRaises([&] { driver.InstalledHardware(); }, kQueryFailed, "clsKorAx.IDriverIdentify_InstalledHardware",
               "Get InstalledHardware failed");
  EXPECT_FALSE(driver.mblnInstalledHardwareValid);
  EXPECT_FALSE(IChronelLog().CategoryEnabled(4));
  IChronelLog().setCategoryEnabled(4, true);
  EXPECT_TRUE(port->done());

  // A stop during the mask query: nothing kept.
  driver.mblnInstalledHardwareValid = false;
  Use(Wire().ask("READ:INFO:DATA?", "33"));
  run.Stop();
  EXPECT_EQ(driver.InstalledHardware(), "");
  EXPECT_FALSE(driver.mblnInstalledHardwareValid);
  run.Reset();

  // A failed mask query is the member's plain failure, 40006 included.
  Use(FakePort::Script{kErrOk, FakePort::Raise("READ:INFO:DATA?", FakePort::Dropped())});
  ExpectRaises([&] { driver.InstalledHardware(); }, kQueryFailed, "clsKorAx.IDriverIdentify_InstalledHardware",
               "Get InstalledHardware failed");
  EXPECT_FALSE(driver.mblnInstalledHardwareValid);
}

}  // namespace
}  // namespace vel::test
