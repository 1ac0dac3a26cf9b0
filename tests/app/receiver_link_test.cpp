// The family plug-ins against the simulated receiver while its link comes and goes: the
// driver, its error service and the event log as the program has them. Going off-line with
// no link held records nothing anywhere; a link lost with the receiver in remote, also in the
// second after SYST:REM, is said once on stderr and in the fault log; a link lost while the
// receiver is being checked is a communication fault, never a verdict on its hardware.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <QComboBox>
#include <QLineEdit>

#include "app/frmMain.h"
#include "app/frmOptions.h"
#include "interfaces/IDriver.h"
#include "platform/com/ComObject.h"
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"
#include "platform/trasso/Trasso.h"
#include "sim/Receiver.h"
#include "sim/Server.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ScopedEnv.h"
#include "tests/common/PtyComPort.h"

namespace vel {
namespace {

constexpr const char* kLeftInRemote = "Receiver may be left in remote: SYST:LOC not sent (";
constexpr const char* kNotFound = "Kor not found on selected communication channel";

// The boxes' texts, one a line, for a failure's message.
std::string Texts(const std::vector<test::Box>& boxes) {
  std::string all;
  for (const auto& box : boxes) all += box.caption + ": " + box.text + "\n";
  return all;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The test's clock, which waits no real time. Once armed, it holds the driver's second after
// going on-line (its first wait of a second or more) until the receiver has taken a further
// SYST:REM and its end has closed the link: that second, in which the link is lost, takes
// as long as the loss takes to show.
class LossSettlingClock : public VirtualClock {
 public:
  LossSettlingClock(const sim::Receiver& rx, const sim::Server& server) : mRx(rx), mServer(server) {}
  void Arm() {
    mRemotes = mRx.Count("SYST:REM");
    mArmed = true;
  }
  void Sleep(double seconds) override {
    if (mArmed && seconds >= 1) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      auto taken = [&] { return mRx.Count("SYST:REM") > mRemotes; };
      while (!taken() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      // A wait before SYST:REM would leave the loss to chance: the test says so.
      if (!taken()) ADD_FAILURE() << "the first wait came before the receiver went to remote";
      EXPECT_TRUE(mServer.AllDisconnected(std::chrono::seconds(20))) << "the receiver's end did not close the link";
      mArmed = false;
    }
    VirtualClock::Sleep(seconds);
  }

 private:
  const sim::Receiver& mRx;
  const sim::Server& mServer;
  int mRemotes = 0;
  bool mArmed = false;
};

// A real port with every time-out at a fifth of what is asked: a dead line's reads, a reply
// held past the time-out, and the driver's repeats of them, take a fifth of the time; all
// else is the port's own.
class PortAtAFifth : public ComObject,
                     public ITrassoPort,
                     public ITrassoText,
                     public ITrassoBinary,
                     public ITrassoWritten {
 public:
  explicit PortAtAFifth(ComPtr real)
      : mReal(std::move(real)),
        mLink(QueryInterface<ITrassoPort>(mReal)),
        mText(QueryInterface<ITrassoText>(mReal)),
        mBinary(QueryInterface<ITrassoBinary>(mReal)),
        mWritten(QueryInterface<ITrassoWritten>(mReal)) {}
  void setOnWritten(std::function<void()> hook) override { mWritten->setOnWritten(std::move(hook)); }
  std::shared_ptr<IOmnivalNode> Settings() override { return mLink->Settings(); }
  void setName(const std::string& name) override { mLink->setName(name); }
  std::string Name() override { return mLink->Name(); }
  void setOpen(bool open) override { mLink->setOpen(open); }
  bool Open() override { return mLink->Open(); }
  float Timeout() override { return mAsked; }
  void setTimeout(float seconds) override {
    mText->setTimeout(seconds / 5);
    mAsked = seconds;
  }
  void Send(const std::string& command, std::string* answer) override { mText->Send(command, answer); }
  void Write(const std::string& command) override { mText->Write(command); }
  std::string Query(const std::optional<std::string>& command) override { return mText->Query(command); }
  ByteArray ReadBytes(int16_t count, const std::optional<std::string>& command) override {
    return mBinary->ReadBytes(count, command);
  }
  void WriteBytes(int16_t count, const ByteArray& data, const std::string& command) override {
    mBinary->WriteBytes(count, data, command);
  }

 private:
  ComPtr mReal;
  std::shared_ptr<ITrassoPort> mLink;
  std::shared_ptr<ITrassoText> mText;
  std::shared_ptr<ITrassoBinary> mBinary;
  std::shared_ptr<ITrassoWritten> mWritten;
  float mAsked = trasso::kDefaultTimeout;
};

// Where the program creates a port of the class, for the life of the object: the real one at
// a fifth of its time-outs.
class TimeoutsAtAFifth {
 public:
  explicit TimeoutsAtAFifth(std::string progId) : mProgId(std::move(progId)) { Register(mProgId); }
  ~TimeoutsAtAFifth() { RegisterFactory(mProgId, nullptr); }
  TimeoutsAtAFifth(const TimeoutsAtAFifth&) = delete;
  TimeoutsAtAFifth& operator=(const TimeoutsAtAFifth&) = delete;

 private:
  static void Register(const std::string& progId) {
    RegisterFactory(progId, [progId] {
      // CreateObject runs a copy of this maker: with none registered meanwhile, it makes
      // the library's own port.
      RegisterFactory(progId, nullptr);
      ComPtr real;
      try {
        real = CreateObject(progId);
      } catch (...) {
        Register(progId);
        throw;
      }
      Register(progId);
      return std::make_shared<PortAtAFifth>(real);
    });
  }
  std::string mProgId;
};

class ReceiverLink : public test::AppFixture {
 protected:
  explicit ReceiverLink(std::string family = "Cx", test::SimRoute route = test::SimRoute::Tcp)
      : family(std::move(family)), route(route) {}
  void SetUp() override {
    if (const std::string notFound = test::PluginsNotFound({family.c_str()}); !notFound.empty())
      GTEST_SKIP() << notFound;
    rx.setClock([] { return GetClock().Monotonic(); });
    if (route == test::SimRoute::Serial) {
      com.emplace(server->OpenPty());
      fifth.emplace("Trasso.clsComm");
    } else {
      port = server->ListenTcp();
    }
    server->Start();
  }
  void TearDown() override {
    SetPumpEvents({});
    SetClock(nullptr);
  }

  // The family's demo opened in a window on the receiver, with a run's period of `period`
  // minutes and the settings file's further `sections`.
  std::unique_ptr<frmMain> Window(int period = 1, const std::string& sections = "") {
    const std::string all = "[Save]\nAuto Name=-1\n[Measurement Loop]\nPeriod=" + std::to_string(period) +
                            "\nUnit (s,m,h,d)=m\n" + sections;
    if (route == test::SimRoute::Serial)
      WriteSerialSettingsAndDemo(family, Standard(), Demo(), all);
    else
      WriteSettingsAndDemo(family, Standard(), port, Demo(), all);
    auto w = std::make_unique<frmMain>();
    setMainWindow(w.get());
    w->Form_Load(home / Demo());
    EXPECT_TRUE(w->HasProcessObjects());
    return w;
  }
  void Close(std::unique_ptr<frmMain>& w) {
    setMainWindow(nullptr);
    w.reset();
  }

  std::string Demo() const { return family == "Cx" ? "demo.vms" : "demo_ax.vms"; }
  int Standard() const { return family == "Cx" ? 14 : 4; }

  // The link closes as soon as the receiver has taken SYST:REM; the clock holds the
  // driver's second after it until the loss has reached this end.
  void DropTheLinkWithItsRemote() {
    rx.Query("SIM:FAULT DROP SYST:REM,1");
    auto clock = std::make_shared<LossSettlingClock>(rx, *server);
    clock->Arm();
    SetClock(clock);
  }

  // Tools > Options over the fixture's route to the receiver, on the family's own setup
  // object; its connection test is that of page TestPage().
  std::unique_ptr<frmOptions> OptionsOnTheReceiver(std::shared_ptr<IDriver>& driver, clsOptions& record) {
    ComPtr object = CreateObject("Velproc" + family + ".clsSetup");
    driver = QueryInterface<IDriver>(object);
    auto d = std::make_unique<frmOptions>();
    d->Options = &record;
    d->Driver = driver;
    d->Form_Activate();
    if (route == test::SimRoute::Serial) {
      d->cmbRemoteControl->setCurrentIndex(d->cmbRemoteControl->findText("RS232"));
      d->cmbCommPort->setCurrentIndex(d->cmbCommPort->findData(1));
      return d;
    }
    d->cmbRemoteControl->setCurrentIndex(d->cmbRemoteControl->findText("TCP/IP"));
    d->txtRemoteHost->setText("127.0.0.1");
    d->txtRemotePort->setText(QString::number(port));
    return d;
  }
  int TestPage() const { return route == test::SimRoute::Serial ? 0 : 2; }

  void ExpectLeftInRemoteSaidOnce(const std::string& err) {
    const std::string said = std::string(kLeftInRemote) + "the link to the receiver was lost)";
    EXPECT_EQ(Count(err, "velmar: " + said + "\n"), 1u) << err;
    EXPECT_EQ(Count(err, kLeftInRemote), 1u) << err;
    const std::string log = FaultLog();
    EXPECT_EQ(Count(log, said), 1u) << log;
    EXPECT_EQ(Count(log, kLeftInRemote), 1u) << log;
    EXPECT_TRUE(rx.Remote()) << "no SYST:LOC could reach the receiver";
  }

  const std::string family;
  const test::SimRoute route;
  // A run's resume entry goes into the test's own folder.
  test::ScopedEnv config{"XDG_CONFIG_HOME", home / "config"};
  sim::Receiver rx{family};
  std::unique_ptr<sim::Server> server = std::make_unique<sim::Server>(rx);
  uint16_t port = 0;
  // Over RS-232 the pty is COM1, the only serial port the program finds.
  std::optional<test::PtyAsCom1> com;
  std::optional<TimeoutsAtAFifth> fifth;
};

// korsim gone mid-pass, three reconnections refused, then back: the run goes on, the
// lost link in remote is said once, and no going off-line of a driver that holds no link
// leaves a line anywhere.
TEST_F(ReceiverLink, ARunsOutageOfThreeRefusedCyclesRecordsNoFalseError) {
  ScopedVirtualClock clock;
  auto w = Window(60);
  int reopenings = 0;
  bool lost = false, restored = false, stopped = false;
  std::string last;
  SetPumpEvents([&] {
    const std::string status = w->StatusPanel(1);
    if (!lost && w->Measure() && w->Measure()->Measured(1)) {
      lost = true;
      server.reset();  // the receiver switched off: its link closes, connections are refused
    }
    if (status != last && status == "Communication fault, re-opening channel") ++reopenings;
    if (reopenings == 3 && !restored && status.rfind("Communication fault, retry in ", 0) == 0) {
      restored = true;
      server = std::make_unique<sim::Server>(rx);
      server->ListenTcp(port);
      server->Start();
    }
    // Stopped as the automation's ScanStop asks, once a pass after the outage has ended (or
    // when the outage goes on past its three cycles, so that a failure ends too).
    if (!stopped && ((restored && status.rfind("Next measurement in ", 0) == 0) || reopenings > 5)) {
      stopped = true;
      IPaceletState().Stop();
    }
    last = status;
  });
  ::testing::internal::CaptureStderr();
  w->Run();
  const std::string err = ::testing::internal::GetCapturedStderr();
  SetPumpEvents({});
  EXPECT_TRUE(stopped) << w->StatusPanel(1) << "\n" << err;
  EXPECT_EQ(reopenings, 4);
  Close(w);

  const std::string events = EventLog();
  EXPECT_EQ(Count(events, "Driver already off-line"), 0u) << events;
  EXPECT_EQ(Count(events, "\"2003\""), 0u) << events;
  // What did happen is there: the receiver left in remote by the lost link, once.
  EXPECT_EQ(Count(events, kLeftInRemote), 1u) << events;
  EXPECT_EQ(Count(err, "already off-line"), 0u) << err;
  EXPECT_EQ(Count(err, kLeftInRemote), 1u) << err;
  const std::string log = FaultLog();
  EXPECT_EQ(Count(log, "Remote control interrupted"), 1u) << log;
  EXPECT_EQ(Count(log, "Remote control restored"), 1u) << log;
  EXPECT_EQ(Count(log, kLeftInRemote), 1u) << log;
  EXPECT_EQ(Count(log, "already off-line"), 0u) << log;
}

// No receiver at all: the snapshot and the run find none, and going off-line has nothing
// to say.
TEST_F(ReceiverLink, AReceiverNotThereRecordsNoFalseError) {
  ScopedVirtualClock clock;
  server.reset();
  auto w = Window();
  ::testing::internal::CaptureStderr();
  w->Snapshot();
  w->Run();
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text.rfind(kNotFound, 0), 0u) << boxes[0].text;
  EXPECT_EQ(boxes[1].text.rfind(kNotFound, 0), 0u) << boxes[1].text;
  Close(w);
  const std::string events = EventLog();
  EXPECT_EQ(Count(events, "Driver already off-line"), 0u) << events;
  EXPECT_EQ(err, "");
  EXPECT_EQ(Count(FaultLog(), "off-line"), 0u);
}

// The link lost in the second after SYST:REM: the snapshot and the run end as for a
// receiver not found, with their box and status, and the receiver left in remote is said.
TEST_F(ReceiverLink, ALinkLostRightAfterRemoteIsSaidBySnapshotAndRun) {
  for (const bool run : {false, true}) {
    SCOPED_TRACE(run ? "run" : "snapshot");
    auto w = Window();
    if (std::filesystem::exists(home / "Velmar.log")) std::filesystem::remove(home / "Velmar.log");
    boxes.clear();
    DropTheLinkWithItsRemote();
    ::testing::internal::CaptureStderr();
    run ? w->Run() : w->Snapshot();
    const std::string err = ::testing::internal::GetCapturedStderr();
    SetClock(nullptr);
    EXPECT_EQ(w->StatusPanel(1), kNotFound);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string(kNotFound) + ".\n\nPlease check Option settings and " +
                                 (run ? "cables" : "connections") + " and try again.");
    ExpectLeftInRemoteSaidOnce(err);
    Close(w);
    rx.Query("SYST:LOC");
    std::filesystem::remove(home / "demo.vms");
  }
}

// The same loss in Tools > Options' connection test: "Failed", and the line said once.
TEST_F(ReceiverLink, ALinkLostRightAfterRemoteIsSaidByTheConnectionTest) {
  std::shared_ptr<IDriver> driver;
  clsOptions record{"Cx", 14};
  auto d = OptionsOnTheReceiver(driver, record);
  ASSERT_TRUE(driver);
  DropTheLinkWithItsRemote();
  ::testing::internal::CaptureStderr();
  d->cmdTest_Click(2);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(d->txtTestResult[2]->text().toStdString(), "Failed");
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  ExpectLeftInRemoteSaidOnce(err);
  // The lost link was let go of.
  EXPECT_FALSE(driver->HoldsLink());
}

// Going off-line with no link held: the program never asks it (its connection test and the
// window's snapshot, neither of which finds a receiver), and the real error service and event
// log of a program window record nothing of it, nor is anything said. A driver told so
// directly (created by identifier, as the benchmarks do, or through the plug-in's IDriver)
// raises its 2003, which the same event log takes.
TEST_F(ReceiverLink, GoingOffLineWithNoLinkIsNeverAskedByTheProgramAndRaises2003WhenAsked) {
  ScopedVirtualClock clock;
  auto w = Window();
  auto kor = CreateObjectAs<IDriverSetup>("KordrvCx.clsKorCx");
  auto driver = QueryInterface<IDriver>(CreateObject("VelprocCx.clsSetup"));
  ASSERT_TRUE(driver);
  const std::string events = EventLog();
  const std::string log = FaultLog();
  ::testing::internal::CaptureStderr();
  server.reset();  // no receiver: the connection test and the snapshot open no link
  std::string identity, hardware;
  VmModes mode = vmATSC;
  EXPECT_FALSE(driver->Test(identity, hardware, mode));
  EXPECT_EQ(driver->TestOfflineError(), "");
  w->Snapshot();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind(kNotFound, 0), 0u) << boxes[0].text;
  EXPECT_EQ(EventLog(), events);
  EXPECT_EQ(Count(FaultLog(), "off-line"), Count(log, "off-line"));

  const int32_t state = IPaceletState().State();
  clock->ResetWaited();
  for (const auto& offline : std::vector<std::function<void()>>{[&] { kor->setOnLine(false); },
                                                                [&] { driver->setOnline(false); }}) {
    try {
      offline();
      ADD_FAILURE() << "no 2003";
    } catch (const VelError& e) {
      EXPECT_EQ(e.Number(), kDriverAlreadyOffline);
      EXPECT_EQ(e.Description(), "Driver already off-line");
    }
  }
  EXPECT_DOUBLE_EQ(clock->Waited(), 0);
  EXPECT_EQ(IPaceletState().State(), state);
  EXPECT_EQ(Count(EventLog(), "Driver already off-line"), 2u) << EventLog();

  // The event log is live: going on-line twice is recorded there with its 2002.
  server = std::make_unique<sim::Server>(rx);
  server->ListenTcp(port);
  server->Start();
  kor->Settings()->Item("Remote Control")->setValue(Variant("TCP/IP"));
  kor->Settings()->Item("General.TCP/IP.Remote Host")->setValue(Variant("127.0.0.1"));
  kor->Settings()->Item("General.TCP/IP.Remote Port")->setValue(Variant(int32_t{port}));
  kor->setOnLine(true);
  ASSERT_TRUE(kor->OnLine());
  try {
    kor->setOnLine(true);
    ADD_FAILURE() << "no 2002";
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), kDriverAlreadyOnline);
  }
  kor->setOnLine(false);
  const std::string after = EventLog();
  EXPECT_EQ(Count(after, "Driver already on-line"), 1u) << after;
  EXPECT_EQ(Count(after, "off-line"), 2u) << after;
  Close(w);
}

// The link lost in going off-line's own error-queue read (the receiver closes it on
// SYST:ERR?): the left-in-remote line gives the loss the transport reported, and with the
// remote-control messages logged, SYST:LOC, never written, is not logged as sent.
TEST_F(ReceiverLink, ALinkLostInGoingOfflinesQueueReadIsSaidWithItsLossAndSystLocIsNotLoggedAsSent) {
  ScopedVirtualClock clock;
  auto w = Window(1, "[Event Log]\nRemote Control Messages=True\n");
  auto driver = QueryInterface<IDriver>(CreateObject("VelprocCx.clsSetup"));
  ASSERT_TRUE(driver);
  driver->Settings()->Item("Remote Control")->setValue(Variant("TCP/IP"));
  driver->Settings()->Item("General.TCP/IP.Remote Host")->setValue(Variant("127.0.0.1"));
  driver->Settings()->Item("General.TCP/IP.Remote Port")->setValue(Variant(int32_t{port}));
  driver->setOnline(true);
  ASSERT_TRUE(driver->Online());
  rx.Query("SIM:FAULT DROP SYST:ERR?,1");
  std::string said;
  try {
    driver->setOnline(false);
    ADD_FAILURE() << "going off-line said nothing";
  } catch (const VelError& e) {
    said = e.Description();
  }
  EXPECT_EQ(said.rfind(std::string(kLeftInRemote) + "The link to ", 0), 0u) << said;
  EXPECT_NE(said.find("was closed by the receiver"), std::string::npos) << said;
  EXPECT_EQ(said.find("is not open"), std::string::npos) << said;
  EXPECT_FALSE(driver->Online());
  EXPECT_TRUE(rx.Remote()) << "no SYST:LOC reached the receiver";

  const std::string events = EventLog();
  EXPECT_EQ(Count(events, "\"Kor\",\"SYST:REM\""), 1u) << "the traffic is logged\n" << events;
  EXPECT_EQ(Count(events, "\"Kor\",\"SYST:LOC\""), 0u) << events;
  EXPECT_EQ(Count(events, "SYST:LOC not sent"), 1u) << events;
  EXPECT_EQ(Count(events, "is not open"), 0u) << events;
  Close(w);
}

// ---- a link lost at each point of going on-line, the hardware check and the first reading

// Where the drop takes the link: while going on-line (the receiver is not found), while the
// receiver is being checked, or at the first reading of a pass.
enum class LostIn { GoingOnline, Check, Reading };
// What the receiver does at the header's line.
enum class Fault {
  Drop,           // carries the line out, then closes the link
  LateQueueRead,  // answers the error-queue read just before the line past the time-out, once
  Held,           // answers the header past the time-out every time, until the next fault wait
};
struct DropPoint {
  const char* family;
  const char* header;  // the line korsim carries out before it closes the link
  LostIn where;
  // Over RS-232 the line cannot be closed: it goes dead after the header's line, unanswered
  // until the faults are cleared, and the port stays open.
  test::SimRoute route = test::SimRoute::Tcp;
  Fault fault = Fault::Drop;
};
// Family Cx reads the identity as it goes on-line; family Ax first in the check.
constexpr DropPoint kDropPoints[] = {
    {"Cx", "SYST:REM", LostIn::GoingOnline},       {"Cx", "*IDN?", LostIn::GoingOnline},
    {"Cx", "READ:INFO:DATA?", LostIn::Check},      {"Cx", "SYST:MODE?", LostIn::Check},
    {"Cx", "READ:SIGN:RF?", LostIn::Reading},      {"Ax", "SYST:REM", LostIn::GoingOnline},
    {"Ax", "*IDN?", LostIn::Check},                {"Ax", "READ:INFO:DATA?", LostIn::Check},
    {"Ax", "SYST:MODE?", LostIn::Check},           {"Ax", "READ:SIGNAL:RF?", LostIn::Reading},
};
// The reads of the check over RS-232, where the read times out with the link still on-line.
constexpr DropPoint kSerialDropPoints[] = {
    {"Cx", "READ:INFO:DATA?", LostIn::Check, test::SimRoute::Serial},
    {"Cx", "SYST:MODE?", LostIn::Check, test::SimRoute::Serial},
    {"Ax", "*IDN?", LostIn::Check, test::SimRoute::Serial},
    {"Ax", "READ:INFO:DATA?", LostIn::Check, test::SimRoute::Serial},
    {"Ax", "SYST:MODE?", LostIn::Check, test::SimRoute::Serial},
};
// Replies that come late with the link up, over TCP/IP: the error-queue read before the
// options, the SAW filter probe's first read, the standard and the identity; a reply that
// never comes in time.
constexpr DropPoint kLatePoints[] = {
    {"Cx", "READ:INFO:DATA?", LostIn::Check, test::SimRoute::Tcp, Fault::LateQueueRead},
    {"Cx", "SENSE:ATSC:FILTER:SAW?", LostIn::Check, test::SimRoute::Tcp, Fault::LateQueueRead},
    {"Cx", "SYST:MODE?", LostIn::Check, test::SimRoute::Tcp, Fault::LateQueueRead},
    {"Ax", "*IDN?", LostIn::Check, test::SimRoute::Tcp, Fault::LateQueueRead},
    {"Ax", "SYST:MODE?", LostIn::Check, test::SimRoute::Tcp, Fault::LateQueueRead},
};
constexpr DropPoint kAxIdentityHeld{"Ax", "*IDN?", LostIn::Check, test::SimRoute::Tcp, Fault::Held};
constexpr DropPoint kCxModeHeld{"Cx", "SYST:MODE?", LostIn::Check, test::SimRoute::Tcp, Fault::Held};
// Past the time-out of the port at a fifth (1 s), well before the next try's.
constexpr int kLateMs = 2500;
// What meets the drop: a snapshot, a new run's first connection cycle, a run's reconnection
// after a link lost mid-pass, Tools > Options' connection test.
enum class Meets { Snapshot, FirstCycle, Reconnection, ConnectionTest };
const char* const kMeets[] = {"Snapshot", "FirstCycle", "Reconnection", "ConnectionTest"};
const char* const kFaults[] = {"", "LateQueueRead", "Held"};
void PrintTo(const DropPoint& d, std::ostream* os) {
  *os << d.family << " " << d.header << (d.route == test::SimRoute::Serial ? " over RS-232" : "");
  if (d.fault != Fault::Drop) *os << " " << kFaults[static_cast<int>(d.fault)];
}
void PrintTo(Meets m, std::ostream* os) { *os << kMeets[static_cast<int>(m)]; }

// Every TCP/IP drop point against all that can meet it; over RS-232, the snapshot, a run's
// reconnection and the connection test.
std::vector<std::tuple<DropPoint, Meets>> DropRows() {
  std::vector<std::tuple<DropPoint, Meets>> rows;
  for (const DropPoint& d : kDropPoints)
    for (Meets m : {Meets::Snapshot, Meets::FirstCycle, Meets::Reconnection, Meets::ConnectionTest})
      rows.emplace_back(d, m);
  for (const DropPoint& d : kSerialDropPoints)
    for (Meets m : {Meets::Snapshot, Meets::Reconnection, Meets::ConnectionTest}) rows.emplace_back(d, m);
  for (const DropPoint& d : kLatePoints)
    for (Meets m : {Meets::Snapshot, Meets::Reconnection, Meets::ConnectionTest}) rows.emplace_back(d, m);
  rows.emplace_back(kAxIdentityHeld, Meets::Snapshot);
  rows.emplace_back(kCxModeHeld, Meets::Reconnection);
  return rows;
}

class LinkLostInTheCheck : public ReceiverLink,
                           public ::testing::WithParamInterface<std::tuple<DropPoint, Meets>> {
 protected:
  LinkLostInTheCheck() : ReceiverLink(std::get<0>(GetParam()).family, std::get<0>(GetParam()).route) {}
  const DropPoint& drop() const { return std::get<0>(GetParam()); }
  Meets meets() const { return std::get<1>(GetParam()); }
  void SetUp() override {
    ReceiverLink::SetUp();
    if (drop().fault != Fault::Drop) fifth.emplace("Trasso.clsEthernet");
  }

  // The lines the receiver takes from the point where the fault is armed, in a run of the
  // same exchange without it: they tell which error-queue read goes just before the header.
  void RecordTheLeadIn(const std::function<void()>& clean) {
    rx.ClearHistory();
    if (clean) clean();
    // Once the program's end of the link has closed, the receiver has taken what it sent.
    EXPECT_TRUE(server->AllDisconnected(std::chrono::seconds(20)));
    leadIn = rx.History();
    boxes.clear();
  }
  // How many error-queue reads come before the one just before the first line with the header.
  int QueueReadsBefore() const {
    int reads = 0;
    for (const std::string& line : leadIn) {
      if (line == "SYST:ERR?") {
        ++reads;
      } else if (line.find(drop().header) != std::string::npos) {
        EXPECT_GT(reads, 0) << "no error-queue read before " << drop().header;
        return reads - 1;
      }
    }
    ADD_FAILURE() << drop().header << " is not in the exchange";
    return 0;
  }
  // The lines since the fault was armed show it where it was meant to be: up to the late
  // error-queue read they are those of the lead-in (the values they write may differ: a
  // setting the lead-in left), where the header's line came next.
  void ExpectTheLateReadBeforeTheHeader() const {
    const auto headerOf = [](const std::string& line) { return line.substr(0, line.find(' ')); };
    if (drop().fault != Fault::LateQueueRead) return;
    const std::vector<std::string> history = rx.History();
    const std::vector<std::string> since(history.begin() + static_cast<std::ptrdiff_t>(armedAt), history.end());
    int reads = 0;
    for (size_t i = 0; i < leadIn.size() && i < since.size(); ++i) {
      ASSERT_EQ(headerOf(since[i]), headerOf(leadIn[i])) << "line " << i << " since the fault was armed";
      if (since[i] != "SYST:ERR?" || reads++ != armedReads) continue;
      ASSERT_LT(i + 1, leadIn.size());
      EXPECT_NE(leadIn[i + 1].find(drop().header), std::string::npos) << leadIn[i + 1];
      return;
    }
    ADD_FAILURE() << "the late error-queue read never came";
  }

  // The fault, once: korsim carries out the next line that holds the header, then closes; or
  // the error-queue read before that line comes late; or every reply to the header does.
  void ArmTheDrop() {
    switch (drop().fault) {
      case Fault::Drop:
        rx.Query(std::string("SIM:FAULT DROP ") + drop().header + ",1");
        if (std::string(drop().header) == "SYST:REM") clock->Arm();
        break;
      case Fault::LateQueueRead:
        armedAt = rx.History().size();
        armedReads = QueueReadsBefore();
        rx.setDelay("SYST:ERR?", kLateMs, armedReads, 1);
        break;
      case Fault::Held:
        rx.setDelay(drop().header, kLateMs);
        break;
    }
  }
  bool BackupAndEntryThere() const {
    bool backup = false;
    for (const auto& file : std::filesystem::directory_iterator(home.Path()))
      backup = backup || file.path().filename().string().rfind("BACKUP_", 0) == 0;
    return backup && !test::ResumeEntryText(home.Path()).empty();
  }

  std::shared_ptr<LossSettlingClock> clock = std::make_shared<LossSettlingClock>(rx, *server);
  std::vector<std::string> leadIn;
  size_t armedAt = 0;
  int armedReads = 0;
};

// A link lost in the check fails the snapshot, and the run that has measured, as a
// communication fault does: the run waits, reconnects and measures on with its backup and
// resume entry; the connection test fails. The lost link in remote is said once per loss.
TEST_P(LinkLostInTheCheck, IsACommunicationFault) {
  SetClock(clock);
  const std::string aborted = "The measurement has been aborted due to a communication fault\r\n\r\n"
                              "Please check connections and try again";
  const std::string reopening = "Communication fault, re-opening channel";
  const LostIn where = drop().where;
  // A late reply loses no link.
  const bool dropped = drop().fault == Fault::Drop;
  int losses = dropped ? 1 : 0;
  // A run that reconnects puts the receiver back to local at its end.
  bool endsInRemote = true;
  ::testing::internal::CaptureStderr();

  if (meets() == Meets::ConnectionTest) {
    std::shared_ptr<IDriver> driver;
    clsOptions record{family, Standard()};
    auto d = OptionsOnTheReceiver(driver, record);
    if (!dropped) RecordTheLeadIn([&] { d->cmdTest_Click(TestPage()); });
    ArmTheDrop();
    d->cmdTest_Click(TestPage());
    const std::string result = d->txtTestResult[TestPage()]->text().toStdString();
    if (where == LostIn::Reading) {
      // The test reads nothing of a measurement: the receiver answers it whole.
      losses = 0;
      EXPECT_EQ(result.rfind("QADMON,KOR,", 0), 0u) << result;
    } else {
      EXPECT_EQ(result, "Failed");
    }
    EXPECT_TRUE(boxes.empty()) << Texts(boxes);
  } else if (meets() == Meets::Snapshot) {
    auto w = Window();
    if (!dropped) RecordTheLeadIn([&] { w->Snapshot(); });
    ArmTheDrop();
    w->Snapshot();
    ASSERT_EQ(boxes.size(), 1u) << Texts(boxes);
    if (where == LostIn::GoingOnline) {
      EXPECT_EQ(w->StatusPanel(1), kNotFound);
      EXPECT_EQ(boxes[0].text.rfind(kNotFound, 0), 0u) << boxes[0].text;
    } else {
      EXPECT_EQ(w->StatusPanel(1), "Measurement aborted due to communication fault");
      EXPECT_EQ(boxes[0].text, aborted);
    }
    Close(w);
  } else {
    // A run of an hour's period, whose passes end in a period wait: reconnecting after its
    // first pass when it meets the drop there.
    auto w = Window(60);
    const bool reconnects = meets() == Meets::Reconnection || where == LostIn::Reading;
    endsInRemote = !reconnects;
    const int faults = meets() == Meets::Reconnection ? 2 : 1;
    if (meets() == Meets::Reconnection) ++losses;
    if (meets() == Meets::FirstCycle) ArmTheDrop();
    int reopenings = 0;
    bool cutFirstPass = false, armed = meets() == Meets::FirstCycle, stopped = false, keptAtLaterPass = false;
    bool inFaultWait = false;
    std::string last;
    SetPumpEvents([&] {
      const std::string status = w->StatusPanel(1);
      if (status == last) return;
      last = status;
      if (status == reopening) ++reopenings;
      const bool periodWait = status.rfind("Next measurement in ", 0) == 0;
      if (meets() == Meets::Reconnection && periodWait && !cutFirstPass) {
        // The next pass loses the link at its first reading; the drop meets the reconnection.
        cutFirstPass = true;
        leadIn = rx.History();
        rx.Query(std::string("SIM:FAULT DROP ") + (family == "Cx" ? "READ:SIGN:RF?" : "READ:SIGNAL:RF?") + ",1");
      }
      const bool faultWait = status.rfind("Communication fault, retry in ", 0) == 0;
      // Over RS-232 the dead line comes back at each fault wait, as a cable put back does.
      // So does a reply held past the time-out.
      if (faultWait && !inFaultWait && (route == test::SimRoute::Serial || (armed && drop().fault == Fault::Held)))
        rx.ClearFaults();
      inFaultWait = faultWait;
      if (!armed && faultWait) {
        armed = true;
        ArmTheDrop();
      }
      // Stopped at the period wait of a pass after the outage (or once it goes on too long,
      // so that a failure ends too), as the automation's ScanStop asks.
      if (!stopped && ((periodWait && reopenings == faults) || reopenings > faults + 2)) {
        stopped = true;
        keptAtLaterPass = periodWait && BackupAndEntryThere();
        IPaceletState().Stop();
      }
    });
    rx.ClearHistory();
    w->Run();
    SetPumpEvents({});
    if (!reconnects && where == LostIn::GoingOnline) {
      EXPECT_EQ(w->StatusPanel(1), kNotFound);
      ASSERT_EQ(boxes.size(), 1u) << Texts(boxes);
      EXPECT_EQ(boxes[0].text.rfind(kNotFound, 0), 0u) << boxes[0].text;
    } else if (!reconnects) {
      // Before any pass: the run ends as a snapshot does, and has written no backup.
      EXPECT_EQ(w->StatusPanel(1), "Measurement aborted due to communication fault");
      ASSERT_EQ(boxes.size(), 1u) << Texts(boxes);
      EXPECT_EQ(boxes[0].text, aborted);
      EXPECT_FALSE(BackupAndEntryThere());
    } else {
      EXPECT_TRUE(stopped) << w->StatusPanel(1);
      EXPECT_EQ(reopenings, faults);
      EXPECT_TRUE(keptAtLaterPass) << "the backup and the resume entry at the pass after the outage";
      EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
      ASSERT_EQ(boxes.size(), 1u) << Texts(boxes);
      EXPECT_EQ(boxes[0].caption, "Communications Fault");
      const std::string log = FaultLog();
      EXPECT_GE(Count(log, "Remote control restored"), 1u) << log;
      EXPECT_EQ(Count(log, "Remote control restored"), Count(log, "Remote control interrupted")) << log;
      EXPECT_GT(log.rfind("Remote control restored"), log.rfind("Remote control interrupted")) << log;
    }
    Close(w);
  }

  const std::string err = ::testing::internal::GetCapturedStderr();
  ExpectTheLateReadBeforeTheHeader();
  SetClock(nullptr);
  if (route == test::SimRoute::Serial) {
    // A dead serial line takes SYST:LOC as it takes any write: nothing tells that the
    // receiver stays in remote. A run that reconnects puts it back to local at its end.
    losses = 0;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         rx.Remote() != endsInRemote && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(rx.Remote(), endsInRemote);
  }
  EXPECT_EQ(Count(err, "velmar: " + std::string(kLeftInRemote)), static_cast<size_t>(losses)) << err;
  EXPECT_EQ(Count(err, kLeftInRemote), static_cast<size_t>(losses)) << err;
  EXPECT_EQ(Count(FaultLog(), kLeftInRemote), static_cast<size_t>(losses)) << FaultLog();
  // Once the program's end of the link has closed, the receiver has taken what it sent.
  EXPECT_TRUE(server->AllDisconnected(std::chrono::seconds(20)));
  if (route == test::SimRoute::Tcp) {
    EXPECT_EQ(rx.Remote(), losses > 0 && endsInRemote) << "SYST:LOC reaches the receiver while its link holds";
  }
  EXPECT_EQ(Count(EventLog(), "\"2003\""), 0u) << EventLog();
}

INSTANTIATE_TEST_SUITE_P(EachDropPoint, LinkLostInTheCheck, ::testing::ValuesIn(DropRows()),
                         [](const ::testing::TestParamInfo<LinkLostInTheCheck::ParamType>& info) {
                           const DropPoint& d = std::get<0>(info.param);
                           std::string name = std::string(d.family) + "_";
                           for (const char* c = d.header; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           name += std::string("_") + kMeets[static_cast<int>(std::get<1>(info.param))];
                           if (d.fault != Fault::Drop) name += std::string("_") + kFaults[static_cast<int>(d.fault)];
                           return d.route == test::SimRoute::Serial ? name + "_Rs232" : name;
                         });

// Line noise in a snapshot's check: the identity or the option mask answered once by a line
// that could not be read (an empty line, garbage), the receiver answering right when asked
// again. Family Cx reads its identity as it goes on-line, family Ax in the check.
struct NoisePoint {
  const char* family;
  const char* header;
  const char* noise;
  test::SimRoute route;
};
constexpr NoisePoint kNoisePoints[] = {
    {"Cx", "*IDN?", "", test::SimRoute::Tcp},
    {"Cx", "READ:INFO:DATA?", "#?x!~", test::SimRoute::Tcp},
    {"Ax", "*IDN?", "", test::SimRoute::Tcp},
    {"Ax", "READ:INFO:DATA?", "#?x!~", test::SimRoute::Tcp},
    {"Cx", "*IDN?", "", test::SimRoute::Serial},
    {"Cx", "READ:INFO:DATA?", "#?x!~", test::SimRoute::Serial},
    {"Ax", "*IDN?", "#?x!~", test::SimRoute::Serial},
};

class LineNoiseInTheCheck : public ReceiverLink, public ::testing::WithParamInterface<NoisePoint> {
 protected:
  LineNoiseInTheCheck() : ReceiverLink(GetParam().family, GetParam().route) {}
};

TEST_P(LineNoiseInTheCheck, IsAskedAgainAndTheSnapshotCompletes) {
  ScopedVirtualClock clock;
  auto w = Window();
  rx.Query(std::string("SIM:ONCE ") + GetParam().header + "," + GetParam().noise);
  w->Snapshot();
  EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
  EXPECT_TRUE(boxes.empty()) << Texts(boxes);
  EXPECT_EQ(rx.Count(GetParam().header), 2) << "the line that could not be read, then the reply";
  Close(w);
}

INSTANTIATE_TEST_SUITE_P(EachRead, LineNoiseInTheCheck, ::testing::ValuesIn(kNoisePoints),
                         [](const ::testing::TestParamInfo<NoisePoint>& info) {
                           std::string name = std::string(info.param.family) + "_";
                           for (const char* c = info.param.header; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return info.param.route == test::SimRoute::Serial ? name + "_Rs232" : name;
                         });

}  // namespace
}  // namespace vel
