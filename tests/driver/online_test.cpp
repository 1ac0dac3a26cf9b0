// Going on-line and off-line: the exact exchanges on every route, the waits, the state.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/eventlog/ChronelLog.h"
#include "tests/common/TempFolder.h"
#include "tests/driver/CxSettingsFixture.h"
#include "tests/driver/DriverFixture.h"

namespace vel::test {
namespace {

using trasso::PortKind;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Route {
  const char* display;  // "Remote Control" as the user picks it
  const char* progId;
  PortKind kind;
};

const Route kRoutes[] = {
    {"TCP/IP", "Trasso.clsEthernet", PortKind::Ethernet},
    {"RS232", "Trasso.clsComm", PortKind::Comm},
    {"GPIB", "Trasso.clsGPIB", PortKind::Gpib},
    {"GUI", "Trasso.clsGUI", PortKind::Gui},
};

FakePort::Script StartUp(bool gui) {
  if (gui) return {{"*CLS;*SRE 0;*ESE 0", std::nullopt}, {"SYST:REM", std::nullopt}};
  return {kErrOk, {"*CLS;*SRE 0;*ESE 0", std::nullopt}, kErrOk, {"SYST:REM", std::nullopt}};
}

FakePort::Script StartUpAndClose(bool gui) {
  FakePort::Script s = StartUp(gui);
  if (!gui) s.push_back(kErrOk);
  s.push_back({"SYST:LOC", std::nullopt});
  return s;
}

class OnOffLine : public DriverTest {
 protected:
  std::shared_ptr<FakePort> Online(const Route& r, FakePort::Script script) {
    auto port = std::make_shared<FakePort>(std::move(script), r.kind);
    farm.Next(r.progId, port);
    driver.setRoute(r.display);
    driver.setOnLine(true);
    return port;
  }
  CxProbe driver;
};

TEST_F(OnOffLine, ExactSequencesOnEveryRoute) {
  for (const Route& r : kRoutes) {
    SCOPED_TRACE(r.display);
    const FakePort::Script script = StartUpAndClose(std::string(r.display) == "GUI");

    driver.setName("Rack 1");
    driver.mblnIdentityValid = driver.mblnInstalledHardwareValid = driver.mblnMeasureModeValid = true;
    driver.mblnGhostPatternValid = true;
    clock->ResetWaited();
    auto port = Online(r, script);
    EXPECT_TRUE(driver.OnLine());
    EXPECT_EQ(driver.mintRetryLimit, 10);
    EXPECT_EQ(port->name(), "Rack 1");
    EXPECT_FLOAT_EQ(port->Timeout(), 5);
    for (float t : port->timeouts()) EXPECT_FLOAT_EQ(t, 5);
    EXPECT_DOUBLE_EQ(clock->Waited(), 1);
    EXPECT_FALSE(driver.mblnIdentityValid);
    EXPECT_FALSE(driver.mblnInstalledHardwareValid);
    EXPECT_FALSE(driver.mblnMeasureModeValid);
    EXPECT_FALSE(driver.mblnGhostPatternValid);

    clock->ResetWaited();
    driver.setOnLine(false);
    EXPECT_FALSE(driver.OnLine());
    EXPECT_EQ(driver.mintRetryLimit, 0);
    EXPECT_EQ(port->closes(), 1);
    EXPECT_DOUBLE_EQ(clock->Waited(), 1);
    EXPECT_TRUE(port->done());
  }
}

TEST_F(OnOffLine, PortTakesTheDriversParameters) {
  driver.Settings()->Item("General.TCP/IP.Remote Host")->setValue(Variant("127.0.0.1"));
  driver.Settings()->Item("General.TCP/IP.Remote Port")->setValue(Variant(int32_t{5025}));
  auto port = Online(kRoutes[0], StartUp(false));
  auto group = port->Settings();
  EXPECT_EQ(group->Item("Remote Host")->Value().ToString(), "127.0.0.1");
  EXPECT_EQ(group->Item("Remote Host")->List(), "127.0.0.1");
  EXPECT_EQ(group->Item("Remote Port")->Value().ToLong(), 5025);
  EXPECT_TRUE(port->done());
}

// Told the state it is in, the driver raises 2002 or 2003 and nothing else happens: no
// port, no traffic, no wait, the run state as it was. It holds no link on a new object, after
// a port that did not open, after a start-up the receiver did not answer, and after going
// off-line.
TEST_F(OnOffLine, OnLineWhileOnLineRaises2002AndOffLineWithNoLinkRaises2003) {
  const auto offLineAlready = [&](const char* when) {
    SCOPED_TRACE(when);
    const int32_t state = run.State();
    const int created = farm.Created("Trasso.clsEthernet") + farm.Created("Trasso.clsGPIB");
    clock->ResetWaited();
    for (int again = 0; again < 2; ++again)
      ExpectRaises([&] { driver.setOnLine(false); }, 2003, "clsKorCx.OnLine", "Driver already off-line");
    EXPECT_DOUBLE_EQ(clock->Waited(), 0);
    EXPECT_EQ(run.State(), state);
    EXPECT_EQ(farm.Created("Trasso.clsEthernet") + farm.Created("Trasso.clsGPIB"), created);
  };
  offLineAlready("a new object");

  auto closed = std::make_shared<FakePort>(FakePort::Script{}, PortKind::Gpib);
  closed->OnOpen([](IOmnivalNode&) { return false; });
  farm.Next("Trasso.clsGPIB", closed);
  driver.setRoute("GPIB");
  driver.setOnLine(true);
  offLineAlready("a port that did not open");

  auto silent = Online(kRoutes[0], {FakePort::Raise("SYST:ERR?", FakePort::TimedOut()),
                                    FakePort::Raise("SYST:ERR?", FakePort::TimedOut()), {"SYST:LOC", std::nullopt}});
  offLineAlready("a start-up not answered");
  EXPECT_TRUE(silent->done());

  auto port = Online(kRoutes[0], StartUpAndClose(false));
  clock->ResetWaited();
  ExpectRaises([&] { driver.setOnLine(true); }, 2002, "clsKorCx.OnLine", "Driver already on-line");
  EXPECT_DOUBLE_EQ(clock->Waited(), 0);
  EXPECT_TRUE(driver.OnLine());
  driver.setOnLine(false);
  offLineAlready("going off-line");
  EXPECT_TRUE(port->done());
}

TEST_F(OnOffLine, APortThatDoesNotOpenLeavesTheDriverOffLineQuietly) {
  auto port = std::make_shared<FakePort>(FakePort::Script{}, PortKind::Gpib);
  port->OnOpen([](IOmnivalNode&) -> bool { throw FakePort::Error(trasso::kErrOpenFailed, "no listener"); });
  farm.Next("Trasso.clsGPIB", port);
  driver.setOnLine(true);
  EXPECT_FALSE(driver.OnLine());
  EXPECT_DOUBLE_EQ(clock->Waited(), 1);
  EXPECT_TRUE(port->done());  // nothing sent
}

TEST_F(OnOffLine, AReceiverThatNeverAnswersEndsOffLineWithoutAnError) {
  // The start-up's queue read times out; the off-line sequence's own queue read fails
  // too, and "SYST:LOC", which needs no reply, goes out all the same before the close.
  auto port = Online(kRoutes[0], {FakePort::Raise("SYST:ERR?", FakePort::TimedOut()),
                                  FakePort::Raise("SYST:ERR?", FakePort::TimedOut()), {"SYST:LOC", std::nullopt}});
  EXPECT_FALSE(driver.OnLine());
  EXPECT_EQ(driver.mintRetryLimit, 0);
  EXPECT_EQ(port->closes(), 1);
  EXPECT_DOUBLE_EQ(clock->Waited(), 1);  // the off-line wait, no second one
  EXPECT_TRUE(port->done());
}

// The event log takes the command as sent only once it has been written.
TEST_F(OnOffLine, ALocalCommandThatCannotGoOutIsSaidOnceTheLinkIsClosed) {
  TempFolder logs;
  IChronelLog log;
  log.setLogFolder(logs.Path());
  const auto events = [&] {
    std::string all;
    for (const auto& file : std::filesystem::directory_iterator(logs.Path())) all += logs.Read(file.path().filename().string());
    return all;
  };
  for (const Route& r : {kRoutes[0], kRoutes[1]}) {
    SCOPED_TRACE(r.display);
    FakePort::Script script = StartUp(false);
    script.push_back(FakePort::Raise("SYST:ERR?", FakePort::TimedOut()));
    script.push_back(FakePort::Raise("SYST:LOC", FakePort::SendTimedOut()));
    auto port = Online(r, script);
    ASSERT_TRUE(driver.OnLine());
    VelError e(0, "", "");
    try {
      driver.setOnLine(false);
      ADD_FAILURE() << "going off-line said nothing";
    } catch (const VelError& raised) {
      e = raised;
    }
    EXPECT_EQ(e.Number(), driver::kordrv::Raised(driver::kordrv::kCommandFailed));
    EXPECT_EQ(e.Description(), "Receiver may be left in remote: SYST:LOC not sent (" +
                                   FakePort::SendTimedOut().Description() + ")");
    EXPECT_FALSE(driver.OnLine());
    EXPECT_EQ(port->closes(), 1);
    EXPECT_TRUE(port->done());
  }
  const std::string written = events();
  log.setLogFolder("");
  EXPECT_EQ(Count(written, "\"Kor\",\"SYST:REM\""), 2u) << written;
  EXPECT_EQ(Count(written, "\"Kor\",\"SYST:LOC\""), 0u) << written;
}

TEST_F(OnOffLine, ARejectedStartUpCommandIsNotRepeated) {
  auto port = Online(kRoutes[0], {kErrOk, FakePort::Raise("*CLS;*SRE 0;*ESE 0", FakePort::TimedOut()), kErrOk,
                                  {"SYST:LOC", std::nullopt}});
  EXPECT_FALSE(driver.OnLine());
  EXPECT_TRUE(port->done());
}

TEST_F(OnOffLine, GoingOffLineWhileStoppingSendsItsLastCommandsAndLeavesTheStateAlone) {
  // The error queue answers twice before it is empty: a stop honoured here would end
  // the queue read after its first reply.
  auto port = Online(kRoutes[0], {kErrOk, {"*CLS;*SRE 0;*ESE 0", std::nullopt}, kErrOk, {"SYST:REM", std::nullopt},
                                  {"SYST:ERR?", "-113,\"Undefined header\""}, kErrOk, {"SYST:LOC", std::nullopt}});
  run.Start();
  run.Stop();
  // What a watcher of the run state sees: a stopping run goes from 8 to 1, nothing between.
  std::vector<int32_t> seen;
  IPaceletState watcher;
  watcher.setChangedHandler([&] { seen.push_back(watcher.State()); });
  driver.setOnLine(false);
  EXPECT_TRUE(port->done());
  EXPECT_TRUE(seen.empty()) << "announced " << ::testing::PrintToString(seen);
  EXPECT_EQ(run.State(), psStopping);
  EXPECT_TRUE(run.StopRequested());
}

TEST_F(OnOffLine, GoingOffLineFromAnotherStateLeavesItRunning) {
  auto port = Online(kRoutes[3], StartUpAndClose(true));
  run.Reset();
  driver.setOnLine(false);
  EXPECT_EQ(run.State(), psRunning);
  EXPECT_TRUE(port->done());
}

TEST_F(OnOffLine, ADroppedLinkReadsOffLineAndANewPortReplacesTheOld) {
  auto first = Online(kRoutes[0], StartUp(false));
  first->Drop();
  EXPECT_FALSE(driver.OnLine());
  auto second = Online(kRoutes[0], StartUp(false));
  EXPECT_TRUE(driver.OnLine());
  EXPECT_TRUE(second->done());
}

// A link lost while the receiver is in remote: the next going off-line lets go of the port,
// sends nothing, and says once that SYST:LOC could not go out, with the loss as the
// transport reported it; then the driver holds no link, and is off-line already (2003).
TEST_F(OnOffLine, ALinkLostInRemoteIsSaidAtTheNextGoingOffLineOnce) {
  const std::string leftInRemote = "Receiver may be left in remote: SYST:LOC not sent (";
  const int32_t left = driver::kordrv::Raised(driver::kordrv::kCommandFailed);
  struct Case {
    const char* what;
    bool transfer;       // a transfer finds the loss, else only OnLine does
    const char* reason;
  } cases[] = {
      {"found by a transfer", true, "The link was closed by the receiver"},
      {"found by OnLine", false, "the link to the receiver was lost"},
  };
  for (const Route& r : {kRoutes[0], kRoutes[1]}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(r.display) + ", " + c.what);
      FakePort::Script script = StartUp(false);
      if (c.transfer) script.push_back(FakePort::Raise("SYST:ERR?", FakePort::Dropped()));
      auto port = Online(r, script);
      if (c.transfer) {
        EXPECT_THROW(driver.SendCommand("*IDN?"), VelError);
      }
      port->Drop();
      // Asked again before going off-line: the report waits for it.
      EXPECT_FALSE(driver.OnLine());
      EXPECT_FALSE(driver.OnLine());
      const size_t transfers = port->calls().size();
      ExpectRaises([&] { driver.setOnLine(false); }, left, "clsKorCx.OnLine", leftInRemote + c.reason + ")");
      EXPECT_EQ(port->calls().size(), transfers) << "nothing sent on the lost link";
      EXPECT_FALSE(driver.HasPort()) << "the lost link let go of";
      ExpectRaises([&] { driver.setOnLine(false); }, 2003, "clsKorCx.OnLine", "Driver already off-line");
      EXPECT_TRUE(port->done());
    }
  }

  // Each going on-line is its own: lost again after a reconnection, it is said again; put
  // back to local, then lost, nothing is.
  auto first = Online(kRoutes[0], StartUp(false));
  first->Drop();
  auto second = Online(kRoutes[0], StartUp(false));
  second->Drop();
  ExpectRaises([&] { driver.setOnLine(false); }, left, "clsKorCx.OnLine",
               leftInRemote + "the link to the receiver was lost)");
  auto third = Online(kRoutes[0], StartUpAndClose(false));
  driver.setOnLine(false);
  third->Drop();
  ExpectRaises([&] { driver.setOnLine(false); }, 2003, "clsKorCx.OnLine", "Driver already off-line");
  EXPECT_TRUE(third->done());
}

// A family whose receivers take the remote and local commands over RS-232 and TCP/IP only.
class SerialAndLanOnly : public KorDriver {
 public:
  SerialAndLanOnly() : KorDriver("clsKorAx") {}
  using KorDriver::HasPort;

 protected:
  bool UsesRemoteLocal(const std::string& portClass) const override {
    return portClass == "clsComm" || portClass == "clsEthernet";
  }
};

TEST_F(OnOffLine, AFamilyMayLeaveOutTheRemoteAndLocalCommands) {
  SerialAndLanOnly ax;
  auto gpib = std::make_shared<FakePort>(FakePort::Script{kErrOk, {"*CLS;*SRE 0;*ESE 0", std::nullopt}}, PortKind::Gpib);
  farm.Next("Trasso.clsGPIB", gpib);
  ax.setOnLine(true);
  EXPECT_TRUE(ax.OnLine());
  ax.setOnLine(false);
  EXPECT_TRUE(gpib->done());

  ax.Settings()->Item("Remote Control")->setValue(Variant("TCP/IP"));
  auto lan = std::make_shared<FakePort>(StartUpAndClose(false), PortKind::Ethernet);
  farm.Next("Trasso.clsEthernet", lan);
  ax.setOnLine(true);
  ax.setOnLine(false);
  EXPECT_TRUE(lan->done());

  // Never put in remote over GPIB, a receiver whose link is lost is not said left in it:
  // going off-line lets go of the lost link without a word.
  auto lost = std::make_shared<FakePort>(FakePort::Script{kErrOk, {"*CLS;*SRE 0;*ESE 0", std::nullopt}}, PortKind::Gpib);
  ax.Settings()->Item("Remote Control")->setValue(Variant("GPIB"));
  farm.Next("Trasso.clsGPIB", lost);
  ax.setOnLine(true);
  lost->Drop();
  EXPECT_FALSE(ax.OnLine());
  EXPECT_TRUE(ax.HasPort()) << "the lost link is still held";
  EXPECT_NO_THROW(ax.setOnLine(false));
  EXPECT_FALSE(ax.HasPort()) << "the lost link let go of";
}

TEST(OnLineRs232, WithoutSerialPortsGoingOnLineSaysSo) {
  ScopedVirtualClock clock;
  PortFarm farm(std::set<int>{});
  CxProbe driver;
  driver.setRoute("RS232");
  try {
    driver.setOnLine(true);
    ADD_FAILURE() << "no error";
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), trasso::kErrSettings);
    EXPECT_EQ(e.Source(), "clsKorCx.OnLine");
    EXPECT_NE(e.Description().find("COM1 to COM16"), std::string::npos) << e.Description();
  }
  EXPECT_FALSE(driver.OnLine());
  EXPECT_EQ(farm.Created("Trasso.clsComm"), 1);  // only the creation's
}

}  // namespace
}  // namespace vel::test
