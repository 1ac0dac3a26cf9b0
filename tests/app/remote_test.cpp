// The automation class on a private session bus: clients on connections of their own call
// the service as another program would, while the main window runs on the virtual clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/Main.h"
#include "app/ModalDialogs.h"
#include "app/QtMessageBox.h"
#include "app/RemoteControlAdaptor.h"
#include "app/frmMain.h"
#include "app/frmNotes.h"
#include "app/modBackup.h"
#include "app/modRecent.h"
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"
#include "platform/win/MessageBox.h"
#include "sim/Receiver.h"
#include "sim/Server.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ResultsLines.h"
#include "tests/app/ScopedEnv.h"

namespace vel {
namespace {

class ChangeSink : public QObject {
  Q_OBJECT
 public:
  std::vector<std::pair<double, QVariant>> seen;
 public Q_SLOTS:
  void Change(double f, const QDBusVariant& v) { seen.emplace_back(f, v.variant()); }
};

class PropertiesSink : public QObject {
  Q_OBJECT
 public:
  std::vector<QVariantMap> seen;
  // The values one property took, in the order announced.
  std::vector<QVariant> Of(const QString& name) const {
    std::vector<QVariant> values;
    for (const auto& changed : seen)
      if (changed.contains(name)) values.push_back(changed.value(name));
    return values;
  }
 public Q_SLOTS:
  void Changed(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface == QLatin1String(kRemoteControlInterface)) seen.push_back(changed);
  }
};

// Lets events run until `done`, or 60 seconds of real time: the bound only ends a wait that
// would never end, wide enough for a loaded machine, where the bus may take seconds to
// report a client's departure.
bool PumpUntil(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// Tests run in parallel processes on one bus: each takes a name of its own.
QString ServiceName() {
  return QString::fromLatin1(kRemoteControlService) + QStringLiteral(".t") +
         QString::number(QCoreApplication::applicationPid());
}

class Client {
 public:
  explicit Client(const QString& name)
      : mName(name), mBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {}
  ~Client() { Leave(); }
  void Leave() {
    if (mLeft) return;
    mLeft = true;
    // The connection closes with its last handle.
    mBus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(mName);
  }
  QDBusConnection& Bus() { return mBus; }
  // The call, answered while this thread serves the main window.
  QDBusMessage Call(const QString& method, const QVariantList& args = {}) {
    return Wait(Send(method, args));
  }
  QDBusPendingCall Send(const QString& method, const QVariantList& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(ServiceName(), kRemoteControlPath,
                                                    kRemoteControlInterface, method);
    m.setArguments(args);
    std::erase_if(mSent, [](const QDBusPendingCall& sent) { return sent.isFinished(); });
    mSent.push_back(mBus.asyncCall(m));
    return mSent.back();
  }
  // True once every call sent has its answer, false when one has none within the bound of
  // PumpUntil.
  bool Answered() {
    return PumpUntil([this] {
      return std::all_of(mSent.begin(), mSent.end(), [](const QDBusPendingCall& sent) { return sent.isFinished(); });
    });
  }
  // Leaves once its calls have been answered, as a one-shot call leaves with its answer.
  // The window starts the scan a ScanSnapshot or ScanRun schedules on its timer, which may
  // fire while the test still waits for the answer (that wait runs the window's events):
  // then a script of the scan makes the client leave, and waits for an answer the program
  // sent before the scan started, never for the test's own wait to return.
  void LeaveOnceAnswered() {
    if (!mLeft) Answered();
    Leave();
  }
  static QDBusMessage Wait(QDBusPendingCall call) {
    PumpUntil([&] { return call.isFinished(); });
    return call.reply();
  }
  QVariant Get(const QString& property) {
    QDBusMessage m = QDBusMessage::createMethodCall(ServiceName(), kRemoteControlPath,
                                                    "org.freedesktop.DBus.Properties", "Get");
    m << QString(kRemoteControlInterface) << property;
    QDBusMessage r = Wait(mBus.asyncCall(m));
    return r.arguments().isEmpty() ? QVariant() : r.arguments().first().value<QDBusVariant>().variant();
  }
  void Set(const QString& property, const QVariant& value) {
    QDBusMessage m = QDBusMessage::createMethodCall(ServiceName(), kRemoteControlPath,
                                                    "org.freedesktop.DBus.Properties", "Set");
    m << QString(kRemoteControlInterface) << property << QVariant::fromValue(QDBusVariant(value));
    Wait(mBus.asyncCall(m));
  }
  void ListenProperties(PropertiesSink& sink) {
    // From this test's service only: other test processes on the bus announce theirs.
    EXPECT_TRUE(mBus.connect(ServiceName(), kRemoteControlPath, "org.freedesktop.DBus.Properties",
                             "PropertiesChanged", &sink, SLOT(Changed(QString, QVariantMap, QStringList))));
  }
  void Listen(ChangeSink& sink) {
    qRegisterMetaType<QDBusVariant>();
    EXPECT_TRUE(mBus.connect(QString(), kRemoteControlPath, kRemoteControlInterface, "Change", &sink,
                 SLOT(Change(double, QDBusVariant))));
  }

 private:
  QString mName;
  QDBusConnection mBus;
  bool mLeft = false;
  std::vector<QDBusPendingCall> mSent;  // those not known to be answered
};

int Int(const QDBusMessage& reply) {
  EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  return reply.arguments().isEmpty() ? -99 : reply.arguments().first().toInt();
}

// The clients of a test and the automation class they call.
struct OnTheBus {
  // The adaptor as the program sets it up: the last client's departure unloads the window
  // of an automation start.
  void ProgramAdaptor() {
    adaptor.reset();
    adaptor = std::make_unique<RemoteControlAdaptor>(QDBusConnection::sessionBus(), [] { UnloadIfAutomation(); },
                                                     ServiceName());
    ASSERT_TRUE(adaptor->Register());
  }
  Client& NewClient(const QString& name) {
    clients.push_back(std::make_unique<Client>(name));
    return *clients.back();
  }
  // `client`, the last to hold an object, leaves once its calls have been answered, and the
  // program has seen it go.
  void LastClientLeaves(Client& client) {
    client.LeaveOnceAnswered();
    EXPECT_TRUE(PumpUntil([&] { return adaptor->ClientCount() == 0; })) << "the client has left";
  }

  std::unique_ptr<RemoteControlAdaptor> adaptor;
  std::vector<std::unique_ptr<Client>> clients;
};

class Remote : public test::AppFixture, public OnTheBus {
 protected:
  Remote() : clock(DateSerial(2001, 2, 1) + TimeSerial(10, 35, 0)) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) mOldConfig = old;
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    // Every setup object reaches a receiver of the right kind, also those of a file opened.
    UseStandIn("Cx", [](test::ITestSetupControl& c) {
      c.setReachable(true);
      c.setCheck(CR_Match, true);
    });
    SetPumpEvents([] { QCoreApplication::processEvents(); });
  }
  ~Remote() override {
    clients.clear();
    adaptor.reset();
    SetRemoteControl(nullptr);
    setMainWindow(nullptr);
    window.reset();
    SetPumpEvents(nullptr);
    if (mOldConfig.empty())
      ::unsetenv("XDG_CONFIG_HOME");
    else
      ::setenv("XDG_CONFIG_HOME", mOldConfig.c_str(), 1);
  }

  void SetUp() override {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    home.Write("Velmar.ini", "[Hardware]\nModel=Cx\nMode=14\n[Save]\nAuto Name=-1\n");
    window = std::make_unique<frmMain>();
    window->Form_Load(SetupFile("site.vms", "Cx", 14, "Velmar", "2.01", 3));
    setMainWindow(window.get());
    control = test::ControlOf(window->Setup());
    control->setReachable(true);
    control->setCheck(CR_Match, true);
    control->Calls().clear();
    boxes.clear();
    adaptor = std::make_unique<RemoteControlAdaptor>(QDBusConnection::sessionBus(), [this] { ++gone; }, ServiceName());
    ASSERT_TRUE(adaptor->Register());
  }

  // The answer to `client`'s `method` (ScanSnapshot or ScanRun), once `script` is what the
  // stand-in does at each channel. The window starts the scan on its timer, which may fire
  // while the call waits for the answer: a script set after the call would come too late,
  // and one that waits for the test to go on past the call would wait for ever.
  int ScheduleScan(Client& client, const QString& method, std::function<bool(int32_t)> script) {
    control->setMeasureScript(std::move(script));
    return Int(client.Call(method, {QString()}));
  }

  // A snapshot that `client` asks for, and leaves at its channel 2 as the last client to
  // hold an object; the plug-in then reports a fault, whose answer goes to `answer`.
  void SnapshotReportingAFaultOnceLeft(Client& client, int& answer) {
    EXPECT_EQ(ScheduleScan(client, "ScanSnapshot",
                           [&](int32_t i) {
                             if (i == 2 && answer == -1) {
                               LastClientLeaves(client);
                               answer = window->ErrInfo("Link lost", false);
                             }
                             return true;
                           }),
              RCAR_SUCCESS);
    client.Leave();
  }

  int Measures() {
    int n = 0;
    for (const auto& c : control->Calls()) n += c.rfind("Measure ", 0) == 0;
    return n;
  }

  ScopedVirtualClock clock;
  std::unique_ptr<frmMain> window;
  std::shared_ptr<test::ITestSetupControl> control;
  IPaceletState runState;
  int gone = 0;

 private:
  std::string mOldConfig;
};

TEST_F(Remote, SnapshotIsScheduledReturnsFirstAndRefusesASecondRequestUntilItHasEnded) {
  Client& a = NewClient("rc-a");
  int duringSnapshot = 99;
  bool repliedBeforeMeasure = false;
  const int first = ScheduleScan(a, "ScanSnapshot", [&](int32_t i) {
    if (i == 1) {
      // Sent before the snapshot started, the answer reaches the client while it measures.
      repliedBeforeMeasure = a.Answered();
      duringSnapshot = Int(a.Call("ScanSnapshot", {QString()}));
    }
    return true;
  });
  EXPECT_EQ(first, RCAR_SUCCESS);
  ASSERT_TRUE(PumpUntil([&] { return Measures() == 3 && window->PendingRCActionValue() == 0; }));
  EXPECT_TRUE(repliedBeforeMeasure);
  EXPECT_EQ(duringSnapshot, RCAR_FAILURE);
  EXPECT_EQ(a.Get("Status").toString().toStdString(), "Measurement complete");
  // Ended: the next request is accepted again; the file name is not used.
  EXPECT_EQ(Int(a.Call("ScanSnapshot", {QString("/etc/passwd")})), RCAR_SUCCESS);
  ASSERT_TRUE(PumpUntil([&] { return Measures() == 6 && window->PendingRCActionValue() == 0; }));
}

TEST_F(Remote, RunThenSnapshotFailsAndAStopOnlyRequestsTheStop) {
  Client& a = NewClient("rc-a");
  EXPECT_EQ(Int(a.Call("ScanStop")), RCAR_FAILURE);  // nothing runs
  EXPECT_EQ(a.Get("ScanState").toInt(), RCRS_STOPPED);
  int stop = 99, stateAfterStop = 0, stateBefore = 0;
  control->setMeasureScript([&](int32_t i) {
    if (i == 2 && stop == 99) {
      stateBefore = a.Get("ScanState").toInt();
      stop = Int(a.Call("ScanStop"));
      stateAfterStop = a.Get("ScanState").toInt();
    }
    return true;
  });
  QDBusPendingCall run = a.Send("ScanRun", {QString("ignored.csv")});
  QDBusPendingCall snapshot = a.Send("ScanSnapshot", {QString()});
  EXPECT_EQ(Int(Client::Wait(run)), RCAR_SUCCESS);
  EXPECT_EQ(Int(Client::Wait(snapshot)), RCAR_FAILURE);
  ASSERT_TRUE(PumpUntil([&] { return stop != 99 && window->PendingRCActionValue() == 0; }));
  EXPECT_EQ(stateBefore, RCRS_RUNNING);
  EXPECT_EQ(stop, RCAR_SUCCESS);
  EXPECT_EQ(stateAfterStop, RCRS_STOPPING);
  EXPECT_EQ(a.Get("ScanState").toInt(), RCRS_STOPPED);
  // Neither stop mode nor suffix: the run ends as a completed one.
  EXPECT_NE(window->Stopping(), frmMain::StopMode::Immediate);  // not the "&Immediate" mode
  EXPECT_EQ(a.Get("Status").toString().toStdString(), window->StatusPanel(1));
  EXPECT_EQ(window->StatusPanel(1), "Measurement complete");
}

TEST_F(Remote, ChangeReachesOnlyTheClientThatOpenedTheInterface) {
  Client& a = NewClient("rc-a");
  Client& b = NewClient("rc-b");
  ChangeSink sinkA, sinkB;
  a.Listen(sinkA);
  b.Listen(sinkB);
  // Before any client opened the interface nothing is sent.
  window->Notify(474e6, Variant(6.9e6));
  ASSERT_TRUE(a.Call("OpenInterface").arguments().value(0).toBool());
  window->Notify(474e6, Variant(6.9e6));
  window->Notify(482e6, Variant(std::string("x")));
  ASSERT_TRUE(PumpUntil([&] { return sinkA.seen.size() >= 2; }));
  b.Get("Status");  // a round trip for B
  ASSERT_EQ(sinkA.seen.size(), 2u);
  EXPECT_EQ(sinkA.seen[0].first, 474e6);
  EXPECT_EQ(sinkA.seen[0].second.toDouble(), 6.9e6);
  EXPECT_EQ(sinkA.seen[1].second.toString(), "x");
  EXPECT_TRUE(sinkB.seen.empty());

  // B takes the reference, A's close clears it whoever holds it: nobody receives any more.
  b.Call("OpenInterface");
  a.Call("CloseInterface");
  EXPECT_EQ(HeldRemoteControl(), nullptr);
  window->Notify(490e6, Variant(6.9e6));
  a.Get("Status");
  b.Get("Status");
  EXPECT_EQ(sinkA.seen.size(), 2u);
  EXPECT_TRUE(sinkB.seen.empty());
  // B's close does nothing now that the reference is gone; a second open works.
  b.Call("CloseInterface");
  EXPECT_TRUE(a.Call("OpenInterface").arguments().value(0).toBool());
  EXPECT_NE(HeldRemoteControl(), nullptr);
}

TEST_F(Remote, ClientsLeavingTheBusReleaseTheirObjectsAndTheLastEndsTheAutomationStart) {
  Client& a = NewClient("rc-a");
  Client& b = NewClient("rc-b");
  a.Call("OpenInterface");
  b.Get("Visible");
  b.Call("ScanStop");
  ASSERT_EQ(adaptor->ClientCount(), 2);
  // A leaves without closing the interface: it can receive nothing, so its reference goes.
  a.Leave();
  ASSERT_TRUE(PumpUntil([&] { return adaptor->ClientCount() == 1; }));
  EXPECT_EQ(HeldRemoteControl(), nullptr);
  EXPECT_EQ(gone, 0);
  b.Leave();
  ASSERT_TRUE(PumpUntil([&] { return adaptor->ClientCount() == 0; }));
  EXPECT_EQ(gone, 1);
}

TEST_F(Remote, StatusVisibleAndFileOpen) {
  Client& a = NewClient("rc-a");
  window->ShowStatus("Ready");
  EXPECT_EQ(a.Get("Status").toString(), "Ready");
  EXPECT_FALSE(a.Get("Visible").toBool());
  a.Set("Visible", true);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(a.Get("Visible").toBool());
  a.Set("Visible", false);
  EXPECT_FALSE(window->isVisible());

  const std::string other = SetupFile("other.vms", "Cx", 14);
  EXPECT_EQ(Int(a.Call("FileOpen", {QString::fromStdString(other)})), RCAR_SUCCESS);
  EXPECT_EQ(window->Setup()->FullPath(), other);
  control = test::ControlOf(window->Setup());
  // Under automation a file that cannot be read fails without a message box.
  setStartMode(1);
  boxes.clear();
  EXPECT_EQ(Int(a.Call("FileOpen", {QString::fromStdString(home / "missing.vms")})), RCAR_FAILURE);
  EXPECT_EQ(Int(a.Call("FileOpen", {QString()})), RCAR_FAILURE);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(window->Setup()->FullPath(), other);
  // A scheduled snapshot keeps the setup it was asked for.
  const std::string site = home / "site.vms";
  int opened = 99;
  EXPECT_EQ(ScheduleScan(a, "ScanSnapshot",
                         [&](int32_t i) {
                           if (i == 1) opened = Int(a.Call("FileOpen", {QString::fromStdString(site)}));
                           return true;
                         }),
            RCAR_SUCCESS);
  ASSERT_TRUE(PumpUntil([&] { return opened != 99 && window->PendingRCActionValue() == 0; }));
  EXPECT_EQ(opened, RCAR_FAILURE);
  EXPECT_EQ(window->Setup()->FullPath(), other);
}

TEST_F(Remote, ScanStateStatusAndVisibleAnnounceEachChange) {
  Client& a = NewClient("rc-a");
  PropertiesSink sink;
  a.ListenProperties(sink);
  window->ShowStatus("Opening");
  window->ShowStatus("Opening");  // no change, no announcement
  a.Set("Visible", true);
  EXPECT_EQ(Int(a.Call("ScanSnapshot", {QString()})), RCAR_SUCCESS);
  ASSERT_TRUE(PumpUntil([&] { return Measures() == 3 && window->PendingRCActionValue() == 0; }));
  ASSERT_TRUE(PumpUntil([&] {
    const auto states = sink.Of("ScanState");
    return !states.empty() && states.back().toInt() == RCRS_STOPPED;
  }));
  a.Set("Visible", false);
  ASSERT_TRUE(PumpUntil([&] { return sink.Of("Visible").size() == 2; }));

  std::vector<int> states;
  for (const QVariant& v : sink.Of("ScanState")) states.push_back(v.toInt());
  EXPECT_EQ(states, (std::vector<int>{RCRS_RUNNING, RCRS_STOPPED}));
  const auto status = sink.Of("Status");
  ASSERT_GE(status.size(), 2u);
  EXPECT_EQ(status.front().toString(), "Opening");
  EXPECT_EQ(status.back().toString(), "Measurement complete");
  for (size_t i = 1; i < status.size(); ++i) EXPECT_NE(status[i], status[i - 1]) << "announced twice";
  const auto visible = sink.Of("Visible");
  EXPECT_TRUE(visible[0].toBool());
  EXPECT_FALSE(visible[1].toBool());
}

TEST_F(Remote, AnAutomationStartThatNoClientHoldsEndsAfterItsGracePeriod) {
  // Nobody took an object: the start ends.
  adaptor->EndUnlessHeldWithin(50);
  EXPECT_TRUE(PumpUntil([&] { return gone == 1; }));

  // A client that only read a property holds an object: the start ends when it leaves.
  adaptor.reset();
  gone = 0;
  adaptor = std::make_unique<RemoteControlAdaptor>(QDBusConnection::sessionBus(), [this] { ++gone; }, ServiceName());
  ASSERT_TRUE(adaptor->Register());
  Client& a = NewClient("rc-a");
  EXPECT_EQ(a.Get("ScanState").toInt(), RCRS_STOPPED);
  EXPECT_EQ(adaptor->ClientCount(), 1);
  adaptor->EndUnlessHeldWithin(50);
  QElapsedTimer t;
  t.start();
  PumpUntil([&] { return t.elapsed() > 300; });
  EXPECT_EQ(gone, 0);
  a.Leave();
  EXPECT_TRUE(PumpUntil([&] { return gone == 1; }));
}

TEST_F(Remote, TheIntrospectionOffersOneScanSnapshotAndOneScanRunTakingAText) {
  Client& a = NewClient("rc-a");
  QDBusMessage m = QDBusMessage::createMethodCall(ServiceName(), kRemoteControlPath,
                                                  "org.freedesktop.DBus.Introspectable", "Introspect");
  const QString xml = Client::Wait(a.Bus().asyncCall(m)).arguments().value(0).toString();
  for (const QString& method : {QStringLiteral("ScanSnapshot"), QStringLiteral("ScanRun")}) {
    EXPECT_EQ(xml.count(QStringLiteral("<method name=\"") + method + QStringLiteral("\">")), 1) << xml.toStdString();
    const qsizetype at = xml.indexOf(QStringLiteral("<method name=\"") + method);
    const QString body = xml.mid(at, xml.indexOf(QStringLiteral("</method>"), at) - at);
    EXPECT_TRUE(body.contains(QStringLiteral("<arg name=\"strFileName\" type=\"s\" direction=\"in\"/>")))
        << body.toStdString();
  }
}

// A fault report while nobody is left to answer its question (the only client of a hidden
// program gone during its snapshot): logged, and answered Yes without a box, as if it had
// only been logged; the snapshot goes on to its end.
TEST_F(Remote, AFaultReportWithNobodyToAnswerIsLoggedAndAnsweredYes) {
  setStartMode(1);
  ASSERT_NO_FATAL_FAILURE(ProgramAdaptor());
  const auto plugin = window->Setup();  // its record of calls outlives the unload
  Client& a = NewClient("rc-a");
  int answer = -1;
  SnapshotReportingAFaultOnceLeft(a, answer);
  ASSERT_TRUE(PumpUntil([&] { return window->Unloaded(); })) << "the program ends after the snapshot";
  EXPECT_EQ(answer, vbYes);
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_NE(home.Read("Velmar.log").find("Fault Description:         Link lost"), std::string::npos);
  EXPECT_EQ(Measures(), 3);
  EXPECT_EQ(window->StatusPanel(1), "Measurement complete");
}

// The same departure from a program whose client has shown its window: the window's user is
// there to answer, so the fault report asks, and the close the departure asked for, made at
// the snapshot's end, asks about the unsaved changes as a user's close does; Cancel keeps
// the window.
TEST_F(Remote, AShownProgramWhoseLastClientLeftDuringItsSnapshotAsksAsTheWindowDoes) {
  setStartMode(1);
  ASSERT_NO_FATAL_FAILURE(ProgramAdaptor());
  control->setDirty(true);
  Client& a = NewClient("rc-a");
  a.Set("Visible", true);
  answers = {vbNo, vbCancel};  // the fault report's question, then the save question
  int answer = -1;
  SnapshotReportingAFaultOnceLeft(a, answer);
  ASSERT_TRUE(PumpUntil([&] { return !window->ScanInProgress() && !window->CloseWaiting(); }));
  EXPECT_EQ(answer, vbNo);
  ASSERT_EQ(boxes.size(), 2u) << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_EQ(boxes[0].caption, "Communications Fault");
  EXPECT_EQ(boxes[1].text, "The settings in the site file have changed.\r\n\r\nDo you want to save the changes?");
  EXPECT_FALSE(window->Unloaded());
  EXPECT_TRUE(window->isVisible());
}

// A client that asks for a snapshot and leaves at once, as a one-shot command-line call
// does: the program measures every channel, writes the results file and only then ends.
TEST_F(Remote, ASnapshotForAClientThatLeftAtOnceIsMeasuredAndWrittenBeforeTheProgramEnds) {
  setStartMode(1);
  ASSERT_NO_FATAL_FAILURE(ProgramAdaptor());
  const auto plugin = window->Setup();  // its record of calls outlives the unload
  Client& a = NewClient("rc-a");
  // Gone before the first channel, also when the snapshot started in the wait for the answer.
  EXPECT_EQ(ScheduleScan(a, "ScanSnapshot",
                         [&](int32_t i) {
                           if (i == 1) LastClientLeaves(a);
                           return true;
                         }),
            RCAR_SUCCESS);
  a.Leave();
  ASSERT_TRUE(PumpUntil([&] { return window->Unloaded(); })) << "the program ends after the snapshot";
  std::vector<std::string> scan;
  for (const auto& c : control->Calls())
    if (c.rfind("Measure", 0) == 0 || c.rfind("Save", 0) == 0) scan.push_back(c);
  EXPECT_EQ(scan,
            (std::vector<std::string>{"Save 1 0", "Measure 1", "Measure 2", "Measure 3", "Save 3 3", "Save 5 0"}));
  EXPECT_EQ(window->StatusPanel(1), "Measurement complete");
}

// Client A starts a run and leaves; client B comes to stop it and stays. The close that A's
// departure asked for is decided when the run has ended: B holds an object, so the
// program stays until B leaves.
TEST_F(Remote, AClientThatArrivesWhileTheProgramWaitsToCloseKeepsItUntilItLeaves) {
  setStartMode(1);
  ASSERT_NO_FATAL_FAILURE(ProgramAdaptor());
  const auto plugin = window->Setup();  // its record of calls outlives the unload
  Client& a = NewClient("rc-a");
  Client& b = NewClient("rc-b");
  int stop = 99;
  EXPECT_EQ(ScheduleScan(a, "ScanRun",
                         [&](int32_t i) {
                           if (i == 2 && stop == 99) {
                             LastClientLeaves(a);
                             stop = Int(b.Call("ScanStop"));
                           }
                           return true;
                         }),
            RCAR_SUCCESS);
  a.Leave();
  ASSERT_TRUE(PumpUntil([&] { return stop != 99 && !window->ScanInProgress(); }));
  EXPECT_EQ(stop, RCAR_SUCCESS);
  // The close A's departure asked for is decided once the run's frames have returned.
  ASSERT_TRUE(PumpUntil([&] { return !window->CloseWaiting(); }));
  EXPECT_FALSE(window->Unloaded()) << "B still holds its object";
  EXPECT_EQ(b.Get("ScanState").toInt(), RCRS_STOPPED);
  EXPECT_EQ(b.Get("Status").toString().toStdString(), "Measurement complete");
  b.Leave();
  EXPECT_TRUE(PumpUntil([&] { return window->Unloaded(); })) << "the last client has gone";
}

// A program started for a client closes when its last client leaves. Shown by a client, it
// asks about the setup's unsaved changes as a user's close does, and Cancel keeps it;
// hidden, nobody could answer: a FileOpen opens its file and the last client's departure
// closes the program without the question, and nothing is saved.
TEST_F(Remote, AHiddenProgramOpensAndClosesWithoutTheSaveQuestion) {
  setStartMode(1);
  ASSERT_NO_FATAL_FAILURE(ProgramAdaptor());
  const std::string file = home.Read("site.vms");
  control->setDirty(true);

  Client& a = NewClient("rc-a");
  a.Set("Visible", true);
  answers = {vbCancel};
  a.Leave();
  ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); })) << "the shown window asks";
  EXPECT_EQ(boxes[0].text, "The settings in the site file have changed.\r\n\r\nDo you want to save the changes?");
  EXPECT_FALSE(window->Unloaded());

  Client& b = NewClient("rc-b");
  b.Set("Visible", false);
  // Hidden, a FileOpen asks nothing either: the call is answered and the file opened.
  boxes.clear();
  const std::string other = SetupFile("other.vms", "Cx", 14);
  EXPECT_EQ(Int(b.Call("FileOpen", {QString::fromStdString(other)})), RCAR_SUCCESS);
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
  EXPECT_EQ(window->Setup()->FullPath(), other);
  EXPECT_EQ(home.Read("site.vms"), file);
  control = test::ControlOf(window->Setup());
  control->setDirty(true);
  const auto opened = window->Setup();
  boxes.clear();
  b.Leave();
  ASSERT_TRUE(PumpUntil([&] { return window->Unloaded(); })) << "the hidden program ends";
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
  EXPECT_TRUE(opened->Dirty()) << "saved unasked";
  EXPECT_EQ(home.Read("site.vms"), file);
}

// The last client of a hidden program leaves while the program reads the setup file it
// asked for (the read lets window events run): the file is read to its end, and the
// program ends once the command has ended.
TEST_F(Remote, AHiddenProgramWhoseLastClientLeavesDuringItsFileOpenEndsOnceTheFileIsRead) {
  setStartMode(1);
  ASSERT_NO_FATAL_FAILURE(ProgramAdaptor());
  Client& a = NewClient("rc-a");
  a.Get("Visible");
  const std::string other = SetupFile("other.vms", "Cx", 14);
  const auto before = window->Setup();
  bool left = false;
  SetPumpEvents([&] {
    QCoreApplication::processEvents();
    // Once the read has made the objects that take the file.
    if (left || window->Setup() == before) return;
    left = true;
    a.Leave();
    EXPECT_TRUE(PumpUntil([&] { return adaptor->ClientCount() == 0; })) << "A has left";
    EXPECT_FALSE(window->Unloaded()) << "not under the read";
  });
  a.Send("FileOpen", {QString::fromStdString(other)});
  ASSERT_TRUE(PumpUntil([&] { return left; }));
  ASSERT_TRUE(PumpUntil([&] { return window->Unloaded(); })) << "the hidden program ends";
  EXPECT_EQ(RecentFile(1), other) << "the file was read to its end";
}

// The event loop as the program runs it, with its real message boxes: each box is
// answered with its default button as it shows. Ends `settle` ms after the last box has
// gone, with the code 7 when the loop is still running then.
struct ProgramLoop {
  std::vector<std::string> boxes;
  int code = 0;
  static constexpr int kStillRunning = 7;

  void Run(const std::function<void()>& start, int expectedBoxes, int settle = 300) {
    ScopedMessageBoxHandler fixtureBoxesAfter(nullptr);
    PrepareApplication();
    QElapsedTimer sinceLastBox;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes.push_back(box->text().toStdString());
        box->defaultButton()->click();
        sinceLastBox.start();
      } else if (static_cast<int>(boxes.size()) >= expectedBoxes && sinceLastBox.isValid() &&
                 sinceLastBox.elapsed() > settle) {
        QCoreApplication::exit(kStillRunning);
      }
    });
    poll.start(20);
    // Bound to this loop: a later loop of the process must not be ended by it.
    QTimer::singleShot(10000, &poll, [] { QCoreApplication::exit(-1); });
    QTimer::singleShot(0, start);
    code = QApplication::exec();
    QGuiApplication::setQuitOnLastWindowClosed(true);
  }
};

// Hidden by its client or started for one, the program shows its message boxes all the
// same; closing the only window shown must not end it.
TEST_F(Remote, AHiddenProgramOutlivesEachOfItsMessageBoxes) {
  struct Case {
    const char* what;
    int startMode;
    const char* method;
    bool missingFile;
    const char* box;
  } cases[] = {
      {"a file it cannot read, hidden by its client", 0, "FileOpen", true, "Velmar cannot read this file."},
      {"no receiver, started for its client", 1, "ScanSnapshot", false,
       "Kor not found on selected communication channel."},
  };
  ASSERT_NO_FATAL_FAILURE(ProgramAdaptor());
  Client& a = NewClient("rc-a");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setStartMode(c.startMode);
    control->setReachable(false);
    a.Set("Visible", true);
    a.Set("Visible", false);
    ASSERT_FALSE(window->isVisible());
    std::unique_ptr<QDBusPendingCall> call;
    ProgramLoop loop;
    loop.Run(
        [&] {
          const QString argument = c.missingFile ? QString::fromStdString(home / "no-such.vms") : QString();
          call = std::make_unique<QDBusPendingCall>(a.Send(c.method, {argument}));
        },
        1);
    ASSERT_EQ(loop.boxes.size(), 1u);
    EXPECT_NE(loop.boxes[0].find(c.box), std::string::npos) << loop.boxes[0];
    EXPECT_EQ(loop.code, ProgramLoop::kStillRunning) << "the program ended when its box closed";
    EXPECT_FALSE(window->Unloaded());
    ASSERT_TRUE(call);
    EXPECT_EQ(Int(Client::Wait(*call)), c.missingFile ? RCAR_FAILURE : RCAR_SUCCESS);
    EXPECT_EQ(a.Get("ScanState").toInt(), RCRS_STOPPED) << "the client still reaches the program";
    EXPECT_EQ(adaptor->ClientCount(), 1);
  }
}

// A path of four million characters over the bus, with the program's real box: refused at
// once, its box (the path shortened) shown and answered like any other, the program still
// reachable.
TEST_F(Remote, AnEndlessPathIsRefusedAtOnce) {
  Client& a = NewClient("rc-a");
  const QString path = QStringLiteral("/") + QString(4'000'000, QLatin1Char('a')) + QStringLiteral("/end.vms");
  const int loads = control->LoadCalls();
  std::unique_ptr<QDBusPendingCall> call;
  QElapsedTimer sent;
  ProgramLoop loop;
  loop.Run(
      [&] {
        sent.start();
        call = std::make_unique<QDBusPendingCall>(a.Send("FileOpen", {path}));
      },
      1);
  ASSERT_TRUE(call);
  EXPECT_EQ(Int(Client::Wait(*call)), RCAR_FAILURE);
  EXPECT_LT(sent.elapsed(), 9000) << "a few hundred milliseconds on an idle machine";
  EXPECT_EQ(loop.code, ProgramLoop::kStillRunning);
  ASSERT_EQ(loop.boxes.size(), 1u);
  EXPECT_LE(loop.boxes[0].size(), kBoxTextLength);
  EXPECT_NE(loop.boxes[0].find("Velmar cannot read this file."), std::string::npos);
  EXPECT_EQ(control->LoadCalls(), loads) << "the plug-in was not asked to read it";
  EXPECT_EQ(a.Get("ScanState").toInt(), RCRS_STOPPED);
}

// A second program on the same bus cannot take the name; it says who holds it.
TEST_F(Remote, AProgramThatCannotTakeTheBusNameSaysWhoHoldsIt) {
  const QString connectionName = QStringLiteral("second-program");
  {
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
    ASSERT_TRUE(other.isConnected());
    RemoteControlAdaptor second(other, {}, ServiceName());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(second.Register());
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string expected = "velmar: the bus name " + ServiceName().toStdString() +
                                 " is taken: it is owned by the connection " +
                                 QDBusConnection::sessionBus().baseService().toStdString() + ", process " +
                                 std::to_string(QCoreApplication::applicationPid()) + "\n";
    EXPECT_EQ(err, expected);
  }
  QDBusConnection::disconnectFromBus(connectionName);
}

// A hidden program the bus started whose only client left before its run wrote the first
// backup: the run's resume entry cannot be written, and nobody is left to read a notice of
// it (the fault log says it). A client that comes to stop the run finds no notice either.
TEST_F(Remote, AHiddenProgramWhoseLastClientLeftShowsNoNoticeOfItsResumeEntry) {
  setStartMode(1);
  ASSERT_NO_FATAL_FAILURE(ProgramAdaptor());
  std::filesystem::create_directories(home / "config");
  home.Write("config/autostart", "a file\n");  // the entry's folder cannot be made
  Client& a = NewClient("rc-a");
  Client& b = NewClient("rc-b");
  // A leaves once it has its answer, before the run's link opens.
  bool left = false;
  SetPumpEvents([&] {
    QCoreApplication::processEvents();
    if (left || window->StatusPanel(1) != "Opening channel") return;
    left = true;
    LastClientLeaves(a);
  });
  int notices = 99, stop = 99;
  EXPECT_EQ(ScheduleScan(a, "ScanRun",
                         [&](int32_t i) {
                           if (i == 2 && stop == 99) {
                             notices = 0;
                             for (QMessageBox* box : window->findChildren<QMessageBox*>())
                               notices += box->isVisible();
                             stop = Int(b.Call("ScanStop"));
                           }
                           return true;
                         }),
            RCAR_SUCCESS);
  ASSERT_TRUE(PumpUntil([&] { return stop != 99 && !window->ScanInProgress(); }));
  EXPECT_TRUE(left);
  EXPECT_EQ(stop, RCAR_SUCCESS);
  EXPECT_EQ(notices, 0);
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
  EXPECT_NE(home.Read("Velmar.log").find("The resume entry " + ResumeEntryPath(home.Path()) + " cannot be written"),
            std::string::npos);
  b.Leave();
  EXPECT_TRUE(PumpUntil([&] { return window->Unloaded(); })) << "the last client has gone";
}

// The Cx demo in the test's folder and the program's settings naming the simulated
// receiver that serves it, on the virtual clock.
class CxDemo : public test::AppFixture {
 protected:
  void SetUp() override {
    SKIP_UNLESS_PLUGINS_FOUND("Cx");
    rx.setClock([] { return GetClock().Monotonic(); });
    const uint16_t port = server.ListenTcp();
    server.Start();
    WriteSettingsAndDemo("Cx", 14, port, "demo.vms");
  }
  void TearDown() override { server.Stop(); }

  ScopedVirtualClock clock;
  sim::Receiver rx{"Cx"};
  sim::Server server{rx};
};

// A stop requested while a snapshot or run of the Cx demo measures, against the simulated
// receiver: from the request on, the run state is stopping until the scan has ended and
// then stopped, as every watcher sees it: announced (the change event behind
// PropertiesChanged) or read (at every point where a client's call could be served).
using StopStates = CxDemo;

TEST_F(StopStates, AfterAStopRequestTheStateIsStoppingThenStoppedAndNothingElse) {
  struct Case {
    const char* what;
    bool run;
    bool remote;  // ScanStop of the automation class, else the window's Stop
  } cases[] = {{"snapshot, ScanStop", false, true},
               {"snapshot, Stop", false, false},
               {"run, ScanStop", true, true},
               {"run, Stop", true, false}};
  frmMain w;
  setMainWindow(&w);
  w.Form_Load(home / "demo.vms");
  ASSERT_TRUE(w.HasProcessObjects());
  RemoteControl client;
  IPaceletState watcher;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool stopped = false;
    std::vector<int32_t> announced, read;
    auto note = [](std::vector<int32_t>& seen, int32_t state) {
      if (seen.empty() || seen.back() != state) seen.push_back(state);
    };
    watcher.setChangedHandler([&] {
      if (stopped) note(announced, watcher.State());
    });
    SetPumpEvents([&] {
      QCoreApplication::processEvents();
      if (stopped) {
        note(read, watcher.State());
        return;
      }
      // Once the plug-in measures its first channel.
      const std::string status = w.StatusPanel(1);
      if (watcher.State() != psRunning || status == "Opening channel" || status == "Checking hardware") return;
      stopped = true;
      note(announced, psStopping);
      note(read, psStopping);
      if (c.remote)
        EXPECT_EQ(client.ScanStop(), RCAR_SUCCESS);
      else
        w.Stop(0);
    });
    if (c.run)
      w.Run();
    else
      w.Snapshot();
    SetPumpEvents(nullptr);
    watcher.setChangedHandler({});
    ASSERT_TRUE(stopped) << "the scan ended before it measured";
    note(read, watcher.State());
    EXPECT_EQ(announced, (std::vector<int32_t>{psStopping, psStopped}));
    EXPECT_EQ(read, (std::vector<int32_t>{psStopping, psStopped}));
  }
  setMainWindow(nullptr);
}

// A client's ScanStop before the first pass (while the link opens, in the hardware check,
// in the receiver's configuration) leaves the setup as the file has it: nothing was
// changed, so nothing asks to be saved.
TEST_F(CxDemo, AStopBeforeTheFirstPassLeavesTheSetupUnchanged) {
  struct Case {
    const char* what;
    bool run;
    const char* status;  // the scan is stopped at its first pause under this status
  } cases[] = {{"snapshot, opening the link", false, "Opening channel"},
               {"run, opening the link", true, "Opening channel"},
               {"snapshot, hardware check", false, "Checking hardware"},
               {"run, hardware check", true, "Checking hardware"},
               {"snapshot, configuration", false, "Configuring Kor"},
               {"run, configuration", true, "Configuring Kor"}};
  // Captioned by the receiver's firmware whenever the link opens.
  constexpr int16_t kSymbolRateOffset = 21;
  RemoteControl client;
  IPaceletState watcher;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frmMain w;
    setMainWindow(&w);
    w.Form_Load(home / "demo.vms");
    ASSERT_TRUE(w.HasProcessObjects());
    ASSERT_FALSE(w.Setup()->Dirty());
    bool stopped = false;
    SetPumpEvents([&] {
      QCoreApplication::processEvents();
      if (stopped || watcher.State() != psRunning || w.StatusPanel(1) != c.status) return;
      stopped = true;
      EXPECT_EQ(client.ScanStop(), RCAR_SUCCESS);
    });
    if (c.run)
      w.Run();
    else
      w.Snapshot();
    SetPumpEvents(nullptr);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(w.StatusPanel(1), "Measurement complete");
    EXPECT_FALSE(w.Setup()->Dirty());
    EXPECT_EQ(w.Setup()->Caption(kSymbolRateOffset), "Symbol Rate Offset (Hz)");
    setMainWindow(nullptr);
  }
}

// The Ax demo measured against the simulated receiver, with the automation class on the
// bus as the program sets it up.
class AxOnTheBus : public test::AppFixture, public OnTheBus {
 protected:
  static constexpr int16_t kStatus = 13;  // the status cell's type
  void SetUp() override {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    SKIP_UNLESS_PLUGINS_FOUND("Ax");
    Serve();
  }
  // A receiver of its own for each window.
  void Serve() {
    rx = std::make_unique<sim::Receiver>("Ax");
    rx->setClock([] { return GetClock().Monotonic(); });
    server = std::make_unique<sim::Server>(*rx);
    const uint16_t port = server->ListenTcp();
    server->Start();
    std::filesystem::remove(home / "demo_ax.vms");
    WriteSettingsAndDemo("Ax", 4, port, "demo_ax.vms");
  }
  void TearDown() override { End(); }
  void End() {
    SetPumpEvents(nullptr);
    clients.clear();
    adaptor.reset();
    SetRemoteControl(nullptr);
    setMainWindow(nullptr);
    window.reset();
    if (server) server->Stop();
  }
  void Start(int startMode) {
    setStartMode(startMode);
    window = std::make_unique<frmMain>();
    setMainWindow(window.get());
    window->Form_Load(home / "demo_ax.vms");
    ASSERT_TRUE(window->HasProcessObjects());
    ProgramAdaptor();
  }
  // `then` runs once, in the first pump of a snapshot at which `now` holds.
  void When(std::function<bool()> now, std::function<void()> then) {
    SetPumpEvents([now = std::move(now), then = std::move(then), done = false]() mutable {
      QCoreApplication::processEvents();
      if (done || !now()) return;
      done = true;
      then();
    });
  }
  bool MeasuringTheSecondChannel() const {
    return window->Measure() && window->Measure()->Result(rfValue, kStatus, 2) == "Measuring";
  }
  // The status of each channel in the one results file.
  std::vector<std::string> ChannelStates() {
    const auto files = test::ResultsFiles(home.Path());
    EXPECT_EQ(files.size(), 1u);
    if (files.size() != 1) return {};
    // A prefix, the value and a postfix for each channel.
    const auto status = test::FieldsOf(home.Read(files[0]), "Status");
    std::vector<std::string> states;
    for (size_t i = 2; i < status.size(); i += 3) states.push_back(status[i]);
    return states;
  }

  ScopedVirtualClock clock;
  std::unique_ptr<sim::Receiver> rx;
  std::unique_ptr<sim::Server> server;
  std::unique_ptr<frmMain> window;
};

// The user closes the window during a snapshot while a client holds an object: the
// window closes at the snapshot's end all the same.
TEST_F(AxOnTheBus, AUserCloseDuringASnapshotClosesTheWindowWhileAClientHoldsAnObject) {
  ASSERT_NO_FATAL_FAILURE(Start(0));
  window->show();
  Client& a = NewClient("rc-a");
  EXPECT_EQ(a.Get("ScanState").toInt(), RCRS_STOPPED);
  ASSERT_EQ(adaptor->ClientCount(), 1);
  When([this] { return MeasuringTheSecondChannel(); }, [this] { window->close(); });
  window->Snapshot();
  EXPECT_TRUE(window->isHidden());
  EXPECT_TRUE(PumpUntil([&] { return window->Unloaded(); })) << "hidden for good";
  EXPECT_EQ(window->StatusPanel(1), "Measurement terminated by user");
  const auto states = ChannelStates();
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states[0], "Done");
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
}

// A program the bus started whose only client asks for a snapshot and leaves: nobody is
// left to answer, so the snapshot shows no box or dialog on its way to its end, writes
// what it measured and the program ends, whatever the snapshot meets: a receiver that
// goes away, one that is not there, the notes due after the measurement.
TEST_F(AxOnTheBus, ASnapshotWhoseClientLeftEndsWithoutABoxWritesItsChannelsAndEndsTheProgram) {
  struct Case {
    const char* what;
    bool receiver;  // there at the start, else the client leaves while the link opens
    bool killed;    // gone once the client has left at channel 2
    bool notesAfter;
    const char* status;
    std::vector<std::string> channels;  // their states in the results file; none: no file
  } cases[] = {
      {"receiver killed", true, true, false, "Measurement aborted due to communication fault", {"Done"}},
      {"notes after the measurement", true, false, true, "Measurement complete", {"Done", "Done", "Done", "Done"}},
      {"no receiver", false, false, false, "Kor not found on selected communication channel", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Serve();
    if (!c.receiver) server->Stop();
    ASSERT_NO_FATAL_FAILURE(Start(1));
    if (c.notesAfter) {
      window->Setup()->setShowNotesAfter(true);
      window->Setup()->setNotes("Site A");
    }
    Client& a = NewClient("rc-a");
    When([&] { return c.receiver ? MeasuringTheSecondChannel() : window->StatusPanel(1) == "Opening channel"; },
         [&] {
           LastClientLeaves(a);
           if (c.killed) server->Stop();
         });
    EXPECT_EQ(Int(a.Call("ScanSnapshot", {QString()})), RCAR_SUCCESS);
    QElapsedTimer t;
    t.start();
    while (!window->Unloaded() && t.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(window->Unloaded()) << "bounded by the driver's time-outs; " << window->StatusPanel(1) << "; "
                                    << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_EQ(window->StatusPanel(1), c.status);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_EQ(dialogs, 0) << "the notes dialog";
    if (c.channels.empty()) {
      EXPECT_TRUE(test::ResultsFiles(home.Path()).empty());
    } else {
      const auto states = ChannelStates();
      ASSERT_GE(states.size(), c.channels.size());
      EXPECT_EQ(std::vector<std::string>(states.begin(), states.begin() + c.channels.size()), c.channels)
          << home.Read(test::ResultsFiles(home.Path())[0]);
    }
    End();
    boxes.clear();
    dialogs = 0;
    for (const auto& f : test::ResultsFiles(home.Path())) std::filesystem::remove(home / f);
  }
}

// A dialog or box opened for the clients of a hidden program the bus started that is open
// when the last of them leaves: nobody is left to answer it, so the program ends it as a
// close does (the notes as they stand, the box with its only button), the scan ends as
// the clients left it, and the program ends.
TEST_F(AxOnTheBus, ADialogOrBoxOpenWhenTheLastClientLeavesIsEndedAndTheProgramEnds) {
  test::ScopedEnv autostart("XDG_CONFIG_HOME", home / "config");  // a run's resume entry
  ScopedModalHandler dialogsShown([](QDialog& dialog) { dialog.exec(); });
  ScopedMessageBoxHandler fixtureBoxesAfter(nullptr);
  InstallQtMessageBoxes();
  struct Case {
    const char* what;
    bool run;     // a run whose client leaves at channel 2 and a second client stops, else a snapshot
    bool killed;  // the receiver gone when the first client leaves; the stop comes in the fault wait
    const char* window;  // the title of the window open when the last client leaves
    int bound;           // seconds from that departure to the program's end
    const char* status;  // nullptr: any
  } cases[] = {
      {"notes before a snapshot", false, false, "Notes", 60, "Measurement complete"},
      {"notes after a run", true, false, "Notes", 90, "Measurement complete"},
      {"the fault box of a run whose receiver was killed", true, true, "Communications Fault", 90, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Serve();
    ASSERT_NO_FATAL_FAILURE(Start(1));
    window->Setup()->setShowNotesBefore(!c.run);
    window->Setup()->setShowNotesAfter(c.run && !c.killed);
    window->Setup()->setNotes("Site A");
    Client& a = NewClient("rc-a");
    Client& b = NewClient("rc-b");
    Client& last = c.run ? b : a;
    int stop = 99;
    if (c.run)
      When([this] { return MeasuringTheSecondChannel(); },
           [&] {
             LastClientLeaves(a);
             if (c.killed)
               server->Stop();
             else
               stop = Int(b.Call("ScanStop"));
           });
    else
      SetPumpEvents([] { QCoreApplication::processEvents(); });
    // The last client leaves once the window is open. One still open at the bound fails the
    // test and is ended, so that the test ends.
    QElapsedTimer sinceLeft;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (c.killed && stop == 99 && window->StatusPanel(1).rfind("Communication fault", 0) == 0)
        stop = Int(b.Call("ScanStop"));
      QWidget* top = QApplication::activeModalWidget();
      if (!top) return;
      if (!sinceLeft.isValid() && top->windowTitle() == QLatin1String(c.window)) {
        // Typed into the notes first, which their Cancel would not take.
        if (auto* notes = qobject_cast<frmNotes*>(top)) {
          notes->txtNotes->moveCursor(QTextCursor::End);
          notes->txtNotes->insertPlainText(", typed");
        }
        last.LeaveOnceAnswered();
        sinceLeft.start();
      } else if (sinceLeft.isValid() && sinceLeft.elapsed() > c.bound * 1000) {
        ADD_FAILURE() << "still open: " << top->windowTitle().toStdString();
        if (auto* dialog = qobject_cast<QDialog*>(top)) dialog->done(QDialog::Rejected);
      }
    });
    poll.start(10);
    EXPECT_EQ(Int(a.Call(c.run ? "ScanRun" : "ScanSnapshot", {QString()})), RCAR_SUCCESS);
    QElapsedTimer t;
    t.start();
    while (!window->Unloaded() && t.elapsed() < 240000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    poll.stop();
    if (c.run) {
      EXPECT_EQ(stop, RCAR_SUCCESS);
    }
    ASSERT_TRUE(sinceLeft.isValid()) << "no window " << c.window << "; " << window->StatusPanel(1);
    ASSERT_TRUE(window->Unloaded()) << window->StatusPanel(1);
    EXPECT_LT(sinceLeft.elapsed(), c.bound * 1000);
    if (c.status) {
      EXPECT_EQ(window->StatusPanel(1), c.status);
    }
    const auto files = test::ResultsFiles(home.Path());
    ASSERT_EQ(files.size(), 1u);
    const std::string results = home.Read(files[0]);
    if (!c.run) {
      EXPECT_EQ(ChannelStates(), std::vector<std::string>(4, "Done"));
    }
    if (!c.killed) {
      EXPECT_NE(results.find("\"Site A, typed\""), std::string::npos) << "the notes as they stand\n" << results;
      EXPECT_TRUE(server->AllDisconnected()) << "what the program sent, all taken in";
      EXPECT_EQ(rx->Query("SIM:REMOTE?"), "0") << "the receiver put back to local";
    }
    if (c.run) {
      // A run that ended: its backup and resume entry go, as at any end of a run.
      for (const auto& e : std::filesystem::directory_iterator(home.Path()))
        EXPECT_NE(e.path().filename().string().rfind("BACKUP_", 0), 0u) << e.path();
      EXPECT_EQ(ReadResumeBackupPath(home.Path()), "");
    }
    End();
    for (const auto& f : files) std::filesystem::remove(home / f);
  }
}

class AutomationStart : public test::AppFixture {};

TEST_F(AutomationStart, OnAComputerWithoutSettingsTakesTheDefaultStandardWithoutTheFirstStartDialog) {
  Missing("Ax");
  UseStandIn("Cx");
  setStartMode(1);
  frmMain w;
  w.Form_Load("");
  EXPECT_EQ(dialogs, 0) << "nobody would see the options dialog";
  EXPECT_TRUE(boxes.empty());
  ASSERT_TRUE(w.HasProcessObjects());
  EXPECT_EQ(w.Options().Model, "Cx");
  EXPECT_EQ(w.Options().Mode, vmATSC);
  EXPECT_EQ(w.StatusPanel(1), "Ready");
}

}  // namespace
}  // namespace vel

#include "remote_test.moc"
