// An automation client's action while the window is inside a command of its own: a
// dialog open, a setup file being read or written, a snapshot being prepared. FileOpen,
// ScanSnapshot and ScanRun are refused and change nothing; the window's command ends as it
// would have without the client. The other way round, the user's keys pressed while a
// client's FileOpen reads a setup wait until the call has answered, and no command of the
// window starts inside a setup file's read. The real plug-ins against the simulated
// receiver, with the program's real dialogs; the stand-in plug-in where only the
// setup-file commands count.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDevice>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPointingDevice>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if VELMAR_QUEUED_KEYS
#include <qpa/qwindowsysteminterface.h>
#endif

#include "app/RemoteControl.h"
#include "app/frmMain.h"
#include "app/frmOptions.h"
#include "app/modBackup.h"
#include "app/modSignals.h"
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"
#include "sim/Receiver.h"
#include "sim/Server.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ModalSteps.h"
#include "tests/app/ResultsLines.h"
#include "tests/app/ScopedEnv.h"

namespace vel {
namespace {

using test::ModalSteps;

// A test's deadline, below ctest's time-out: a wait that outlasts it, also one held up in a
// loop the test does not run (a modal window's that nothing ends, a call that never returns),
// ends the test program with a failure that names what the test was waiting for.
class Deadline {
 public:
  explicit Deadline(std::chrono::seconds limit) : mWatch([this, limit] { Watch(limit); }) { gNow = this; }
  ~Deadline() {
    {
      const std::lock_guard<std::mutex> lock(mMutex);
      mEnded = true;
    }
    mChanged.notify_all();
    mWatch.join();
    gNow = nullptr;
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  // What the test waits for from here on.
  static void Awaiting(std::string what) {
    if (!gNow) return;
    const std::lock_guard<std::mutex> lock(gNow->mMutex);
    gNow->mWhat = std::move(what);
  }

 private:
  void Watch(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mMutex);
    if (mChanged.wait_for(lock, limit, [this] { return mEnded; })) return;
    std::fprintf(stdout, "%s: failed after %llds, still waiting for %s\n",
                 ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                 static_cast<long long>(limit.count()), mWhat.c_str());
    std::fflush(stdout);
    std::_Exit(1);
  }

  static inline Deadline* gNow = nullptr;
  std::mutex mMutex;
  std::condition_variable mChanged;
  bool mEnded = false;
  std::string mWhat = "the test's start";
  std::thread mWatch;
};

// Lets events run until `done` or `ms` of real time.
bool PumpUntil(const std::function<bool()>& done, qint64 ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// What a client's action must not change: the setup object, its caption and standard.
struct WindowSeen {
  std::shared_ptr<ISetup> setup;
  std::string caption;
  std::string standard;
  std::string model;
  bool operator==(const WindowSeen&) const = default;
};

WindowSeen SeenOf(frmMain& w) {
  return {w.Setup(), w.windowTitle().toStdString(), w.StatusPanel(3), w.Options().Model};
}

void PrintTo(const WindowSeen& s, std::ostream* os) {
  *os << "{" << s.setup << ", \"" << s.caption << "\", \"" << s.standard << "\", " << s.model << "}";
}

// The Cx demo in the program folder with the Ax demo beside it, the program's settings
// naming the simulated Cx receiver, Qt's own file dialogs, on the virtual clock.
class ClientTurn : public test::AppFixture {
 protected:
  void SetUp() override {
    SKIP_UNLESS_PLUGINS_FOUND("Ax", "Cx");
    rx.setClock([] { return GetClock().Monotonic(); });
    const uint16_t port = server.ListenTcp();
    server.Start();
    WriteSettingsAndDemo("Cx", 14, port, "demo.vms", Sections());
    std::filesystem::copy_file(test::DemoFile("demo_ax.vms"), home / "demo_ax.vms");
    clsCommonDialog::SetHandler({});
  }
  void TearDown() override {
    setMainWindow(nullptr);
    window.reset();
    server.Stop();
  }
  virtual std::string Sections() const { return ""; }

  // The window with `file` of the program folder opened, as the command line opens it.
  void Open(const std::string& file) {
    window = std::make_unique<frmMain>();
    setMainWindow(window.get());
    window->Form_Load(home / file);
    ASSERT_TRUE(window->HasProcessObjects());
    ASSERT_EQ(window->Setup()->FullPath(), home / file);
  }
  void CopyDemo(const std::string& name) { std::filesystem::copy_file(home / "demo.vms", home / name); }

  ScopedVirtualClock clock;
  sim::Receiver rx{"Cx"};
  sim::Server server{rx};
  std::unique_ptr<frmMain> window;
  RemoteControl client;
};

// F4 open, a client opens another Cx file and asks for a snapshot: both are refused, the
// dialog edits the setup the window holds, and its OK writes into that one. Once the
// dialog has closed the client's turn has come.
TEST_F(ClientTurn, TheSetupDialogKeepsItsSetupThroughItsOK) {
  CopyDemo("other.vms");
  ASSERT_NO_FATAL_FAILURE(Open("demo.vms"));
  const WindowSeen before = SeenOf(*window);
  int opened = 99, scheduled = 99;
  ModalSteps steps({[&](QWidget* dialog) {
    opened = client.FileOpen(home / "other.vms");
    scheduled = client.ScanSnapshot();
    QAbstractButton* ok = ModalSteps::Button(dialog, "OK");
    ASSERT_TRUE(ok) << dialog->metaObject()->className();
    ok->click();
  }});
  window->mnuViewProperties_Click();
  EXPECT_EQ(steps.Done(), 1u);
  EXPECT_EQ(opened, RCAR_FAILURE);
  EXPECT_EQ(scheduled, RCAR_FAILURE);
  EXPECT_EQ(SeenOf(*window), before);
  EXPECT_EQ(window->StatusPanel(1), "Ready");
  EXPECT_EQ(rx.Count("SYST:REM"), 0);
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;

  EXPECT_EQ(client.FileOpen(home / "other.vms"), RCAR_SUCCESS);
  EXPECT_EQ(window->windowTitle().toStdString(), "other - Velmar");
}

// Save As open on victim.vms, a client opens the Ax demo and asks for a snapshot; Enter
// and Yes to replace the file: victim.vms is written with the user's Cx setup, as it was.
TEST_F(ClientTurn, SaveAsWritesTheSetupTheUserSaves) {
  CopyDemo("victim.vms");
  ASSERT_NO_FATAL_FAILURE(Open("victim.vms"));
  const std::string cx = home.Read("victim.vms");
  const WindowSeen before = SeenOf(*window);
  int opened = 99, scheduled = 99;
  ModalSteps steps({
      [&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_TRUE(files) << dialog->metaObject()->className();
        opened = client.FileOpen(home / "demo_ax.vms");
        scheduled = client.ScanSnapshot();
        static_cast<QDialog*>(files)->accept();  // Enter on the name it offers, victim.vms
      },
      [&](QWidget* question) {
        auto* box = qobject_cast<QMessageBox*>(question);
        ASSERT_TRUE(box) << question->metaObject()->className();
        box->button(QMessageBox::Yes)->click();
      },
  });
  EXPECT_TRUE(window->SaveSetupAs());
  EXPECT_EQ(steps.Done(), 2u);
  EXPECT_EQ(opened, RCAR_FAILURE);
  EXPECT_EQ(scheduled, RCAR_FAILURE);
  EXPECT_EQ(rx.Count("SYST:REM"), 0);
  EXPECT_EQ(SeenOf(*window), before);
  const std::string saved = home.Read("victim.vms");
  EXPECT_NE(saved.find("Model=Cx"), std::string::npos);
  EXPECT_EQ(saved.find("Model=Ax"), std::string::npos);
  EXPECT_TRUE(saved == cx) << "victim.vms is not the user's setup as it was";
}

// Auto Name off: Snapshot asks for the results file, and a client opens the Ax demo and
// asks for a snapshot of its own while the dialog is open (the run state still stopped).
// The snapshot measures and writes the setup it was started with, with the Cx plug-in,
// against the Cx receiver.
class ClientTurnNamed : public ClientTurn {
 protected:
  std::string Sections() const override { return "[Save]\nAuto Name=0\n"; }
};

TEST_F(ClientTurnNamed, TheResultsFileDialogKeepsTheSnapshotsSetup) {
  ASSERT_NO_FATAL_FAILURE(Open("demo.vms"));
  const WindowSeen before = SeenOf(*window);
  const auto channels = window->Setup()->ListSize();
  int opened = 99, scheduled = 99, state = 0;
  ModalSteps steps({[&](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_TRUE(files) << dialog->metaObject()->className();
    state = client.ScanState();
    opened = client.FileOpen(home / "demo_ax.vms");
    scheduled = client.ScanSnapshot();
    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));  // typed, as a user does
    ASSERT_TRUE(name);
    name->setText(QString::fromStdString(home / "first.csv"));
    static_cast<QDialog*>(files)->accept();
  }});
  ASSERT_TRUE(window->SnapshotItem()->isEnabled());
  window->SnapshotItem()->trigger();
  EXPECT_EQ(steps.Done(), 1u);
  EXPECT_EQ(state, RCRS_STOPPED);
  EXPECT_EQ(opened, RCAR_FAILURE);
  EXPECT_EQ(scheduled, RCAR_FAILURE);
  EXPECT_EQ(window->PendingRCActionValue(), 0);
  EXPECT_EQ(SeenOf(*window), before);
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
  EXPECT_EQ(window->StatusPanel(1), "Measurement complete");
  ASSERT_GT(channels, 0);
  for (int32_t c = 1; c <= channels; ++c) EXPECT_TRUE(window->Measure()->Measured(c)) << "channel " << c;
  // The Cx demo's channels, each measured: no row of the Ax demo's layout.
  const std::string results = home.Read("first.csv");
  EXPECT_NE(results.find("\"User Field\",\"\",\"Channel 13 North\""), std::string::npos) << results;
  EXPECT_NE(results.find("\"Pilot Frequency (MHz)\""), std::string::npos) << results;
  EXPECT_EQ(results.find("\"Center Frequency (MHz)\""), std::string::npos) << results;
  size_t done = 0;
  for (size_t at = results.find("\"Done\""); at != std::string::npos; at = results.find("\"Done\"", at + 1)) ++done;
  EXPECT_EQ(done, static_cast<size_t>(channels)) << results;
}

// The Options dialog open, a client opens the Ax demo and asks for a snapshot and a run:
// nothing is opened or measured inside the dialog, whose Cancel then binds the objects it
// opened with. After it the snapshot is
// accepted and measures.
TEST_F(ClientTurn, NoSnapshotRunsInsideTheOptionsDialog) {
  ASSERT_NO_FATAL_FAILURE(Open("demo.vms"));
  const WindowSeen before = SeenOf(*window);
  int opened = 99, scheduled = 99, run = 99, remote = -1;
  ModalSteps steps({[&](QWidget* dialog) {
    auto* options = qobject_cast<frmOptions*>(dialog);
    ASSERT_TRUE(options) << dialog->metaObject()->className();
    opened = client.FileOpen(home / "demo_ax.vms");
    scheduled = client.ScanSnapshot();
    run = client.ScanRun();
    // A snapshot scheduled would start on the window's next timer event, here.
    EXPECT_TRUE(PumpUntil([&] { return window->PendingRCActionValue() == 0; }));
    remote = rx.Count("SYST:REM");
    options->cmdCancel->click();
  }});
  window->mnuToolsOptions_Click();
  EXPECT_EQ(steps.Done(), 1u);
  EXPECT_EQ(opened, RCAR_FAILURE);
  EXPECT_EQ(scheduled, RCAR_FAILURE);
  EXPECT_EQ(run, RCAR_FAILURE);
  EXPECT_EQ(remote, 0) << "the receiver was put into remote";
  EXPECT_EQ(SeenOf(*window), before);
  EXPECT_EQ(window->StatusPanel(1), "Ready");

  EXPECT_EQ(client.ScanSnapshot(), RCAR_SUCCESS);
  ASSERT_TRUE(PumpUntil([&] { return window->PendingRCActionValue() == 0; }));
  EXPECT_EQ(window->StatusPanel(1), "Measurement complete");
  EXPECT_GE(rx.Count("SYST:REM"), 1);
}

// A snapshot scheduled just before the user presses F4 (the client's call answered, the
// window's 10 ms timer not yet fired) starts only once the dialog has closed.
TEST_F(ClientTurn, AScheduledSnapshotWaitsForTheSetupDialogToClose) {
  ASSERT_NO_FATAL_FAILURE(Open("demo.vms"));
  int remote = -1, state = 0;
  ModalSteps steps({[&](QWidget* dialog) {
    // Timers of one interval fire in the order they fell due: the window's timer, started
    // first, has had its turn each time this one fires.
    QTimer later;
    int ticks = 0;
    QObject::connect(&later, &QTimer::timeout, [&] { ++ticks; });
    later.start(10);
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    remote = rx.Count("SYST:REM");
    state = client.ScanState();
    ModalSteps::Button(dialog, "Cancel")->click();
  }});
  ASSERT_EQ(client.ScanSnapshot(), RCAR_SUCCESS);
  window->mnuViewProperties_Click();
  EXPECT_EQ(steps.Done(), 1u);
  EXPECT_EQ(remote, 0) << "the snapshot ran inside the dialog";
  EXPECT_EQ(state, RCRS_STOPPED);
  ASSERT_TRUE(PumpUntil([&] { return window->PendingRCActionValue() == 0; }));
  EXPECT_EQ(window->StatusPanel(1), "Measurement complete");
  EXPECT_GE(rx.Count("SYST:REM"), 1);
}

// The user's Run (Ctrl+F5) just after a client's snapshot was accepted (the call answered,
// the window's 10 ms timer not yet fired) does not take the snapshot's place: the client's
// snapshot measures every channel once and ends by itself, and no run backs itself up.
TEST_F(ClientTurn, TheUsersRunRightAfterAClientsSnapshotLeavesTheClientItsSnapshot) {
  test::ScopedEnv autostart("XDG_CONFIG_HOME", home / "config");  // a run's resume entry
  ASSERT_NO_FATAL_FAILURE(Open("demo.vms"));
  SetPumpEvents(PumpWindowEvents);
  bool backedUp = false;
  QTimer stopper;  // a run would go on until stopped
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    if (ReadResumeBackupPath(home.Path()).empty()) return;
    backedUp = true;
    client.ScanStop();
  });
  stopper.start(20);
  ASSERT_EQ(client.ScanSnapshot(), RCAR_SUCCESS);
  ASSERT_TRUE(window->RunItem()->isEnabled());
  window->RunItem()->trigger();
  EXPECT_TRUE(PumpUntil([&] { return window->PendingRCActionValue() == 0 && !window->ScanInProgress(); }));
  SetPumpEvents(nullptr);
  EXPECT_FALSE(backedUp) << "a run took the place of the client's snapshot";
  EXPECT_EQ(window->StatusPanel(1), "Measurement complete");
  const auto files = test::ResultsFiles(home.Path());
  ASSERT_EQ(files.size(), 1u);
  const std::string results = home.Read(files[0]);
  EXPECT_NE(results.find("\"User Field\",\"\",\"Channel 13 North\""), std::string::npos) << results;
}

// Counts the modal windows shown.
struct ModalCounter : QObject {
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      const auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow() && w->isModal()) ++count;
    }
    return false;
  }
  int count = 0;
};

// A signal while the Options dialog is open: the dialog ends, and the window closes once
// the code after it has returned, which still lets window events run. Nothing starts in
// them, whoever asks: a client's FileOpen or ScanSnapshot, a file dropped on the window,
// or the snapshot a client asked for just before the dialog opened (its notes
// would open before it measures).
TEST_F(ClientTurn, NothingStartsOnceASignalHasDecidedTheClose) {
  CopyDemo("other.vms");
  const std::string other = home / "other.vms";
  struct Case {
    const char* what;
    bool scheduled;  // a client's snapshot asked for just before the dialog opened
    // Asked in the events after the dialog; the answer of a client's call.
    std::function<int(frmMain&, RemoteControl&)> ask;
  } cases[] = {
      {"a client's FileOpen", false, [&](frmMain&, RemoteControl& c) { return c.FileOpen(other); }},
      {"a client's ScanSnapshot", false, [](frmMain&, RemoteControl& c) { return c.ScanSnapshot(); }},
      {"a file dropped on the window", false,
       [&](frmMain& w, RemoteControl&) {
         w.DropFiles({other});
         return RCAR_FAILURE;
       }},
      {"the snapshot a client asked for before", true, [](frmMain&, RemoteControl&) { return RCAR_FAILURE; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Open("demo.vms"));
    if (c.scheduled) window->Setup()->setShowNotesBefore(true);
    CloseSignals closeSignals([w = window.get()] { w->CloseBySignal(); });
    ModalCounter modals;
    QCoreApplication::instance()->installEventFilter(&modals);
    int answer = 99;
    std::string setupAfter;
    SetPumpEvents([&] {
      if (answer == 99 && window->CloseDecided() && !QApplication::activeModalWidget()) {
        answer = c.ask(*window, client);
        setupAfter = window->Setup() ? window->Setup()->FullPath() : "";
        // Long enough for the window's 10 ms timer to fire.
        QTimer later;
        int ticks = 0;
        QObject::connect(&later, &QTimer::timeout, [&] { ++ticks; });
        later.start(10);
        while (ticks < 3) PumpWindowEvents();
      }
      PumpWindowEvents();
    });
    ModalSteps steps({[](QWidget*) { std::raise(SIGTERM); }});
    if (c.scheduled) {
      ASSERT_EQ(client.ScanSnapshot(), RCAR_SUCCESS);
    }
    window->mnuToolsOptions_Click();
    EXPECT_TRUE(PumpUntil([&] { return window->Unloaded(); }));
    SetPumpEvents(nullptr);
    QCoreApplication::instance()->removeEventFilter(&modals);
    EXPECT_EQ(steps.Done(), 1u);
    ASSERT_NE(answer, 99) << "no window events ran after the dialog";
    EXPECT_EQ(answer, RCAR_FAILURE);
    EXPECT_EQ(setupAfter, home / "demo.vms");
    EXPECT_EQ(modals.count, 1) << "a dialog opened after the Options dialog";
    EXPECT_EQ(rx.Count("SYST:REM"), 0);
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
    setMainWindow(nullptr);
    window.reset();
  }
}

#if VELMAR_QUEUED_KEYS
// A key pressed and released as a keyboard reports it: queued by the window system for the
// window that has the focus, and delivered when the event pumps let user input run; or,
// `now`, delivered at once (from the main thread), as the window system does with a key
// that comes while nothing else waits.
void PressKey(int key, Qt::KeyboardModifiers modifiers, const QString& text = {}, bool now = false) {
  using System = QWindowSystemInterface;
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
    if (now)
      System::handleKeyEvent<System::SynchronousDelivery>(nullptr, type, key, modifiers, text);
    else
      System::handleKeyEvent<System::AsynchronousDelivery>(nullptr, type, key, modifiers, text);
}

// The keys that type `typed` (small letters; Escape for "\x1b").
void Type(const std::string& typed, bool now = false) {
  for (const char c : typed)
    if (c == '\x1b')
      PressKey(Qt::Key_Escape, Qt::NoModifier, {}, now);
    else
      PressKey(Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)), now);
}
#endif

// The Cx demo open in the window the user sees, with the program's own event pump; a
// client opens a setup while the user presses a key, the read held until the key has
// reached the window.
class WindowTurn : public ClientTurn {
 protected:
  void SetUp() override {
#if !VELMAR_QUEUED_KEYS
    GTEST_SKIP() << "Qt's platform interface header (qt6-base-private-dev) is not installed";
#endif
    ClientTurn::SetUp();
    if (IsSkipped()) return;
    deadline = std::make_unique<Deadline>(std::chrono::seconds(240));
    // The keyboard the presses come from is made here, with the application as its parent.
    QInputDevice::primaryKeyboard();
    SetPumpEvents(PumpWindowEvents);
    ASSERT_NO_FATAL_FAILURE(Open("demo.vms"));
    window->show();
  }
  void TearDown() override {
    Deadline::Awaiting("the window's end");
    SetPumpEvents(nullptr);
    ClientTurn::TearDown();
    deadline.reset();
  }
  std::unique_ptr<Deadline> deadline;

  // The demo `demo` in the program folder as `name`: the file a client opens.
  std::string ClientFile(const std::string& demo, const std::string& name) {
    std::filesystem::copy_file(test::DemoFile(demo), home / name);
    return home / name;
  }

  // What the window showed during the client's FileOpen of `file`, with `key` pressed
  // inside the read, and then the keys that type `typed` (Escape for "\x1b").
  struct Call {
    int answer = 99;
    qint64 ms = 0;
    bool deliveredInCall = false;       // the input reached the window inside the read
    std::vector<std::string> statuses;  // status texts shown during the call
    std::vector<std::string> captions;  // captions shown during the call
    std::string shownAtAnswer;
  };
  Call OpenWhilePressing(const std::string& file, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                         const std::string& typed = "") {
    return OpenWhile(file, [&] {
#if VELMAR_QUEUED_KEYS
      PressKey(key, modifiers);
      Type(typed);
#endif
    });
  }

  // The same with the user's `input` (from a thread of its own, as the window system's)
  // made inside the read. The read's first turn of window events holds it: the input is
  // made then, and the read goes on once the window system has delivered all of it to the
  // window, however small the file.
  Call OpenWhile(const std::string& file, const std::function<void()>& input) {
    Call call;
    Deadline::Awaiting("the window to be active");
    window->activateWindow();  // the window has the keyboard
    EXPECT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == window.get(); }));
    bool inCall = true;
    const auto status = QObject::connect(window.get(), &frmMain::StatusChanged, [&] {
      if (inCall) call.statuses.push_back(window->StatusPanel(1));
    });
    const auto caption = QObject::connect(window.get(), &QWidget::windowTitleChanged, [&](const QString& title) {
      if (inCall) call.captions.push_back(title.toStdString());
    });
    struct Turn {
      std::mutex mutex;
      std::condition_variable changed;
      bool go = false;    // the input may be made
      bool made = false;  // and has been
    } turn;
    const auto set = [&turn](bool Turn::*flag) {
      {
        const std::lock_guard<std::mutex> lock(turn.mutex);
        turn.*flag = true;
      }
      turn.changed.notify_all();
    };
    bool held = false;
    SetPumpEvents([&] {
      if (!held) {
        held = true;
        set(&Turn::go);
        Deadline::Awaiting("the user's input, made inside the client's read");
        {
          std::unique_lock<std::mutex> lock(turn.mutex);
          turn.changed.wait(lock, [&turn] { return turn.made; });
        }
#if VELMAR_QUEUED_KEYS
        Deadline::Awaiting("the user's input to reach the window inside the client's read");
        // Each turn delivers what the window system has queued by then.
        PumpWindowEvents();
        while (QWindowSystemInterface::windowSystemEventsQueued() > 0) PumpWindowEvents();
#endif
        call.deliveredInCall = true;
        Deadline::Awaiting("the client's FileOpen to answer");
      }
      PumpWindowEvents();
    });
    std::thread user([&] {
      {
        std::unique_lock<std::mutex> lock(turn.mutex);
        turn.changed.wait(lock, [&turn] { return turn.go; });
      }
      input();
      set(&Turn::made);
    });
    QElapsedTimer t;
    t.start();
    Deadline::Awaiting("the client's FileOpen to answer");
    call.answer = client.FileOpen(file);
    call.ms = t.elapsed();
    inCall = false;
    SetPumpEvents(PumpWindowEvents);
    call.shownAtAnswer = window->Setup()->FullPath();
    // A read that let no window events run: the input comes after it.
    set(&Turn::go);
    Deadline::Awaiting("the user's input to have been made");
    user.join();
    QObject::disconnect(status);
    QObject::disconnect(caption);
    return call;
  }

  // A client's call that held nothing of the window's: it answered success within 60 s,
  // the read ran without a scan or the placeholder caption, and the window shows `file`.
  static void ExpectAnsweredAlone(const Call& call, const std::string& file) {
    ASSERT_TRUE(call.deliveredInCall) << "the read let no window events run: the input came after it";
    EXPECT_EQ(call.answer, RCAR_SUCCESS);
    EXPECT_LT(call.ms, 60000);
    EXPECT_EQ(std::count(call.statuses.begin(), call.statuses.end(), "Opening channel"), 0)
        << "a snapshot started inside the call";
    EXPECT_EQ(std::count(call.captions.begin(), call.captions.end(), "Untitled - Velmar"), 0)
        << "the caption showed the read's placeholder setup";
    EXPECT_EQ(call.shownAtAnswer, file);
  }
};

// F5 during the read of a Bx file and of a Cx file: the client's call answers once its file
// has been read, and the key, kept meanwhile, starts the snapshot after the answer on the
// setup the client opened (stopped by the client as soon as it runs, before it asks the
// receiver anything).
TEST_F(WindowTurn, F5DuringAClientsReadStartsTheSnapshotAfterTheAnswer) {
  const std::pair<const char*, const char*> rows[] = {{"demo_bx.vms", "client_bx.vms"}, {"demo.vms", "client_cx.vms"}};
  for (const auto& [demo, name] : rows) {
    SCOPED_TRACE(name);
    const std::string file = ClientFile(demo, name);
    std::string measured;  // the setup a snapshot started on after the answer
    bool answered = false;
    bool stopped = false;
    const auto status = QObject::connect(window.get(), &frmMain::StatusChanged, [&] {
      if (answered && measured.empty() && window->StatusPanel(1) == "Opening channel")
        measured = window->Setup()->FullPath();
      if (answered && !stopped && client.ScanState() == RCRS_RUNNING) stopped = client.ScanStop() == RCAR_SUCCESS;
    });
    const Call call = OpenWhilePressing(file, Qt::Key_F5);
    answered = true;
    ExpectAnsweredAlone(call, file);
    Deadline::Awaiting(std::string("the snapshot of F5 after the read of ") + name);
    EXPECT_TRUE(PumpUntil([&] { return !measured.empty(); }, 60000)) << "the key was lost";
    Deadline::Awaiting(std::string("the snapshot's stop after the read of ") + name);
    EXPECT_TRUE(PumpUntil([&] { return !window->ScanInProgress(); }, 60000));
    QObject::disconnect(status);
    EXPECT_EQ(measured, file);
  }
}

// F4 (Setup...) and Ctrl+O (Open...) during a client's read: neither dialog opens inside
// the call; each opens after the answer, on the setup the client opened.
TEST_F(WindowTurn, NoDialogOpensInsideAClientsRead) {
  const std::string file = ClientFile("demo_bx.vms", "client_bx.vms");
  struct Row {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
  } rows[] = {{"F4", Qt::Key_F4, Qt::NoModifier}, {"Ctrl+O", Qt::Key_O, Qt::ControlModifier}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    bool answered = false, openedInCall = false;
    std::string shownBehind;
    ModalSteps steps({[&](QWidget* dialog) {
      openedInCall = !answered;
      shownBehind = window->Setup()->FullPath();
      static_cast<QDialog*>(dialog)->reject();
    }});
    const Call call = OpenWhilePressing(file, row.key, row.modifiers);
    answered = true;
    ExpectAnsweredAlone(call, file);
    Deadline::Awaiting(std::string("the dialog of ") + row.what + ", opened and answered after the read");
    EXPECT_TRUE(PumpUntil([&] { return steps.Done() == 1 && !QApplication::activeModalWidget(); }, 60000))
        << "the key was lost";
    EXPECT_FALSE(openedInCall) << "the dialog opened inside the client's call";
    EXPECT_EQ(shownBehind, file);
    EXPECT_EQ(window->Setup()->FullPath(), file);
  }
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
}

// Keys pressed during a client's read after Ctrl+O: held with it, they reach the Open dialog
// once it is open, as they do on an idle window: the name typed is in its name field, and
// Escape closes it. A key pressed once the call has answered, while the held ones are still
// being given, comes after them.
TEST_F(WindowTurn, KeysAfterTheKeyOfADialogReachTheDialog) {
  const std::string file = ClientFile("demo_bx.vms", "client_bx.vms");
  struct Row {
    const char* what;
    const char* typed;
    const char* after;  // typed at the answer
    const char* name;   // the dialog's name field once it has taken the keys, or nullptr
    bool closes;        // the keys close the dialog
  } rows[] = {{"a, b, c", "abc", "", "abc", false},
              {"Escape", "\x1b", "", nullptr, true},
              {"a, b, c, and d at the answer", "abc", "d", "abcd", false}};
  // Counts the Open dialogs shown: one the keys close at once may be gone before a step
  // sees it.
  struct Shown : QObject {
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Show && qobject_cast<QFileDialog*>(watched)) ++count;
      return false;
    }
    int count = 0;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Shown shown;
    QCoreApplication::instance()->installEventFilter(&shown);
    std::string name = "(no name field)";
    bool rejected = false;  // by the step, the keys having left the dialog open
    ModalSteps steps({[&](QWidget* window) {
      QPointer<QWidget> dialog(window);
      QPointer<QLineEdit> field = window->findChild<QLineEdit*>("fileNameEdit");
      PumpUntil([&] { return !dialog || !dialog->isVisible() || (field && row.name && field->text() == row.name); },
                20000);
      if (field) name = field->text().toStdString();
      if (dialog && dialog->isVisible()) {
        rejected = true;
        static_cast<QDialog*>(window)->reject();
      }
    }});
    const Call call = OpenWhilePressing(file, Qt::Key_O, Qt::ControlModifier, row.typed);
#if VELMAR_QUEUED_KEYS
    // Before the window has given any of the held keys.
    Type(row.after, true);
#endif
    ExpectAnsweredAlone(call, file);
    Deadline::Awaiting(std::string("the Open dialog of Ctrl+O, opened and closed: ") + row.what);
    EXPECT_TRUE(PumpUntil([&] { return shown.count == 1 && !QApplication::activeModalWidget(); }, 60000))
        << "the Open dialog did not open";
    if (row.name) {
      EXPECT_EQ(name, row.name);
    }
    EXPECT_EQ(rejected, !row.closes);
    EXPECT_EQ(window->Setup()->FullPath(), file);
  }
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
}

// A click on the Setup tool button during a client's read, and the pointer then moved
// away: the click, kept with the moves that follow it, opens the Setup dialog once after
// the answer, as it does when the pointer stays.
TEST_F(WindowTurn, AClickDuringAClientsReadTakesEffectWhereverThePointerGoes) {
  const std::string file = ClientFile("demo_bx.vms", "client_bx.vms");
  QPointingDevice::primaryPointingDevice();  // made here, with the application as its parent
  QWidget* button = window->findChild<QToolBar*>("tbToolBar")->widgetForAction(window->ToolButton("ViewSetup"));
  ASSERT_TRUE(button && button->isVisible());
  QWindow* shown = window->windowHandle();
  const QPoint on = button->mapTo(window.get(), button->rect().center());
  const QPoint grid = window->centralWidget()->geometry().center();
  struct Row {
    const char* what;
    QPoint to;    // where the pointer goes after the click, in the window
    bool leaves;  // and then out of the window
  } rows[] = {{"kept on the button", on, false},
              {"over the grid", grid, false},
              {"out of the window", QPoint(-40, -40), true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    bool answered = false, openedInCall = false;
    ModalSteps steps({[&](QWidget* dialog) {
      openedInCall = !answered;
      static_cast<QDialog*>(dialog)->reject();
    }});
    // The pointer's way, made here: the press and release on the button, then the moves.
    struct Mouse {
      QPoint at;
      Qt::MouseButtons buttons;
      QEvent::Type type;
    };
    std::vector<Mouse> way = {{on, Qt::LeftButton, QEvent::MouseButtonPress},
                              {on, Qt::NoButton, QEvent::MouseButtonRelease}};
    for (int k = 1; k <= 4; ++k) way.push_back({on + (row.to - on) * k / 4, Qt::NoButton, QEvent::MouseMove});
    const QPoint origin = shown->mapToGlobal(QPoint(0, 0));
    const Call call = OpenWhile(file, [&] {
#if VELMAR_QUEUED_KEYS
      using System = QWindowSystemInterface;
      for (const Mouse& m : way)
        System::handleMouseEvent<System::AsynchronousDelivery>(shown, m.at, origin + m.at, m.buttons, Qt::LeftButton,
                                                               m.type);
      if (row.leaves) System::handleLeaveEvent<System::AsynchronousDelivery>(shown);
#endif
    });
    answered = true;
    ExpectAnsweredAlone(call, file);
    Deadline::Awaiting(std::string("the setup dialog of the click ") + row.what + ", opened and answered");
    EXPECT_TRUE(PumpUntil([&] { return steps.Done() == 1 && !QApplication::activeModalWidget(); }, 60000))
        << "the click was lost";
    // A second dialog would be one no step expects.
    Deadline::Awaiting(std::string("a second dialog of the click ") + row.what);
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(openedInCall) << "the dialog opened inside the client's call";
    EXPECT_EQ(window->Setup()->FullPath(), file);
  }
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
}

// A double click on the status bar during a client's read: kept, it reaches the widget as a
// double click does when nothing holds it: one press, the double click and two releases, no
// press more (the window system's second press stands for the double click) and no release
// less (that press tells the window where its release goes).
TEST_F(WindowTurn, ADoubleClickDuringAClientsReadReachesTheWidgetAsOne) {
  const std::string file = ClientFile("demo_bx.vms", "client_bx.vms");
  QPointingDevice::primaryPointingDevice();  // made here, with the application as its parent
  QWidget* panel = window->findChild<QWidget*>(QStringLiteral("stbPanel1"));
  ASSERT_TRUE(panel && panel->isVisible());
  struct Counter : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
      seen[event->type()] += 1;
      if (event->type() >= QEvent::MouseButtonPress && event->type() <= QEvent::MouseMove)
        order += std::to_string(event->type()) + (event->spontaneous() ? "s " : " ");
      return false;
    }
    std::map<QEvent::Type, int> seen;
    std::string order;
  } counter;
  panel->installEventFilter(&counter);
  QWindow* shown = window->windowHandle();
  const QPoint at = panel->mapTo(window.get(), panel->rect().center());
  const QPoint global = shown->mapToGlobal(at);
  const auto doubleClick = [&] {
#if VELMAR_QUEUED_KEYS
    using System = QWindowSystemInterface;
    for (int k = 0; k < 2; ++k) {
      System::handleMouseEvent<System::AsynchronousDelivery>(shown, at, global, Qt::LeftButton, Qt::LeftButton,
                                                             QEvent::MouseButtonPress);
      System::handleMouseEvent<System::AsynchronousDelivery>(shown, at, global, Qt::NoButton, Qt::LeftButton,
                                                             QEvent::MouseButtonRelease);
    }
#endif
  };
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "during the read" : "with nothing held");
    counter.seen.clear();
    counter.order.clear();
    if (held)
      ExpectAnsweredAlone(OpenWhile(file, doubleClick), file);
    else
      doubleClick();
    Deadline::Awaiting("the double click's two releases");
    EXPECT_TRUE(PumpUntil([&] { return counter.seen[QEvent::MouseButtonRelease] == 2; }, 60000));
    PumpUntil([] { return false; }, 300);  // and nothing after them
    EXPECT_EQ(counter.seen[QEvent::MouseButtonPress], 1);
    EXPECT_EQ(counter.seen[QEvent::MouseButtonDblClick], 1);
    EXPECT_EQ(counter.seen[QEvent::MouseButtonRelease], 2) << counter.order;
  }
  panel->removeEventFilter(&counter);
}

// The stand-in plug-in: a client's call that comes while the window reads or writes a
// setup file (each lets window events run) is refused, and the window's command ends with
// the setup it meant.
class ClientTurnFiles : public test::AppFixture {
 protected:
  ClientTurnFiles() {
    UseStandIn("Cx");
    home.Write("Velmar.ini", "[Hardware]\nModel=Cx\nMode=14\n");
  }
  ~ClientTurnFiles() override {
    SetPumpEvents(nullptr);
    setMainWindow(nullptr);
  }
  static std::shared_ptr<test::ITestSetupControl> Control(frmMain& w) { return test::ControlOf(w.Setup()); }
};

TEST_F(ClientTurnFiles, AClientWaitsWhileTheWindowReadsOrWritesASetupFile) {
  const std::string first = SetupFile("first.vms", "Cx", 14);
  const std::string second = SetupFile("second.vms", "Cx", 14);
  const std::string other = SetupFile("other.vms", "Cx", 14);
  struct Case {
    const char* what;
    std::function<bool(frmMain&)> command;
    std::string expected;  // the setup's file afterwards
  } cases[] = {
      {"Open", [&](frmMain& w) { return w.OpenSetup(second); }, second},
      {"Save", [&](frmMain& w) { return w.SaveSetup(); }, first},
      {"Save As", [&](frmMain& w) { fileAnswers = {home / "copy.vms"}; return w.SaveSetupAs(); }, home / "copy.vms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frmMain w;
    w.Form_Load(first);
    setMainWindow(&w);
    RemoteControl client;
    int opened = 99, scheduled = 99, calls = 0;
    SetPumpEvents([&] {
      QCoreApplication::processEvents();
      if (calls++ != 0) return;
      opened = client.FileOpen(other);
      scheduled = client.ScanSnapshot();
    });
    EXPECT_TRUE(c.command(w));
    SetPumpEvents(nullptr);
    EXPECT_GT(calls, 0) << "no window events ran";
    EXPECT_EQ(opened, RCAR_FAILURE);
    EXPECT_EQ(scheduled, RCAR_FAILURE);
    EXPECT_EQ(w.Setup()->FullPath(), c.expected);
    EXPECT_EQ(w.PendingRCActionValue(), 0);
    setMainWindow(nullptr);
  }
}

// Inside a setup file's read (here a client's FileOpen) no command of the window starts,
// whatever calls it: none asks, opens a dialog, reads or writes a file, or measures, and
// the read ends with the file it was reading.
TEST_F(ClientTurnFiles, NoWindowCommandStartsInsideASetupFileRead) {
  ScopedVirtualClock clock;
  int created = 0;
  UseStandIn("Cx", [&](test::ITestSetupControl&) { ++created; });
  const std::string first = SetupFile("first.vms", "Cx", 14);
  const std::string second = SetupFile("second.vms", "Cx", 14);
  const std::string other = SetupFile("other.vms", "Cx", 14);
  struct Case {
    const char* what;
    std::function<void(frmMain&)> command;
  } cases[] = {
      {"Snapshot", [](frmMain& w) { w.Snapshot(); }},
      {"Run", [](frmMain& w) { w.Run(); }},
      {"Setup...", [](frmMain& w) { w.mnuViewProperties_Click(); }},
      {"New", [](frmMain& w) { w.mnuFileNewSetup_Click(); }},
      {"Open", [](frmMain& w) { w.mnuFileOpenSetup_Click(); }},
      {"Save", [](frmMain& w) { w.mnuFileSaveSetup_Click(); }},
      {"Save As", [](frmMain& w) { w.mnuFileSaveSetupAs_Click(); }},
      {"recent file", [](frmMain& w) { w.mnuFileRecent_Click(1); }},
      {"drop", [&](frmMain& w) { w.DropFiles({other}); }},
      {"Options", [](frmMain& w) { w.mnuToolsOptions_Click(); }},
      {"resume on activation", [](frmMain& w) { w.Form_Activate(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frmMain w;
    w.Form_Load(first);
    setMainWindow(&w);
    const auto setup = w.Setup();
    const auto control = Control(w);
    control->setIsBackup(true);   // a run to resume
    control->setSaveFails(true);  // a Save that started would ask for a name
    // A snapshot or run that started would end after its first channel.
    control->setReachable(true);
    control->setMeasureScript([](int32_t) {
      IPaceletState().Stop();
      return true;
    });
    // Everything a command leaves behind once it has started.
    const auto activity = [&] {
      return std::vector<size_t>{static_cast<size_t>(created), boxes.size(), static_cast<size_t>(dialogs),
                                 fileDialogs.size(), control->Calls().size(),
                                 static_cast<size_t>(control->EditCalls())};
    };
    std::vector<size_t> before, after;
    int calls = 0;
    SetPumpEvents([&] {
      if (calls++ != 0) return;
      before = activity();
      c.command(w);
      after = activity();
    });
    RemoteControl client;
    EXPECT_EQ(client.FileOpen(second), RCAR_SUCCESS);
    SetPumpEvents(nullptr);
    ASSERT_GT(calls, 0) << "no window events ran";
    EXPECT_EQ(after, before) << "{created, boxes, dialogs, file dialogs, plug-in calls, setup dialogs}";
    EXPECT_EQ(w.Setup()->FullPath(), second);
    setMainWindow(nullptr);
  }
}

// The window activated while a client's FileOpen reads a run backup: the run is not
// resumed inside the read, nor lost; it resumes once the call has answered.
TEST_F(ClientTurnFiles, AResumeAskedForInsideAReadComesAfterIt) {
  ScopedVirtualClock clock;
  // The records of every setup made: the window lets the first go when it opens the backup.
  std::vector<std::shared_ptr<test::StandInRecord>> made;
  UseStandIn("Cx", [&](test::ITestSetupControl& control) {
    control.setReachable(true);
    control.setMeasureScript([](int32_t) {
      IPaceletState().Stop();
      return true;
    });
    made.push_back(control.Record());
  });
  const std::string first = SetupFile("first.vms", "Cx", 14);
  const std::string backup = SetupFile("BACKUP_site.vms", "Cx", 14);
  home.Write("BACKUP_site.vms", home.Read("BACKUP_site.vms") + "[Backup]\nFull Path=" + (home / "site.vms") + "\n");
  frmMain w;
  w.Form_Load(first);
  setMainWindow(&w);
  bool onlineInCall = false;
  int calls = 0;
  SetPumpEvents([&] {
    if (calls++ == 0) w.Form_Activate();
  });
  RemoteControl client;
  const auto online = [&] {
    for (const auto& record : made)
      for (const std::string& call : record->calls)
        if (call == "Online=1") return true;
    return false;
  };
  EXPECT_EQ(client.FileOpen(backup), RCAR_SUCCESS);
  onlineInCall = online();
  SetPumpEvents(nullptr);
  ASSERT_GT(calls, 0) << "no window events ran";
  EXPECT_FALSE(onlineInCall) << "the run resumed inside the read";
  EXPECT_TRUE(PumpUntil(online)) << "the resume was lost";
  EXPECT_TRUE(PumpUntil([&] { return !w.ScanInProgress(); }));
  setMainWindow(nullptr);
}

// A client's snapshot waits for its turn while the window reads a setup file, and a signal
// comes during the read: the snapshot never starts, and the window closes once the read
// has ended.
TEST_F(ClientTurnFiles, ASignalDuringAReadDropsTheSnapshotAClientAskedForAndTheWindowCloses) {
  ScopedVirtualClock clock;
  const std::string first = SetupFile("first.vms", "Cx", 14);
  const std::string second = SetupFile("second.vms", "Cx", 14);
  frmMain w;
  w.Form_Load(first);
  setMainWindow(&w);
  RemoteControl client;
  ASSERT_EQ(client.ScanSnapshot(), RCAR_SUCCESS);
  // Not the program's main window any more, so that an unload under a scan shows as a
  // fault rather than ending the test process.
  setMainWindow(nullptr);
  int calls = 0;
  SetPumpEvents([&] {
    if (calls++ == 0) w.CloseBySignal();
    QCoreApplication::processEvents();
  });
  EXPECT_TRUE(w.OpenSetup(second));
  SetPumpEvents(nullptr);
  ASSERT_GT(calls, 0) << "no window events ran";
  const auto read = w.Setup();
  const int resets = Control(w)->ResetCalls();
  EXPECT_TRUE(PumpUntil([&] { return w.Unloaded(); })) << "the close waits for the snapshot";
  EXPECT_EQ(test::ControlOf(read)->ResetCalls(), resets) << "the snapshot started";
  EXPECT_EQ(w.PendingRCActionValue(), 0);
}

// A client's FileOpen("") in a program the user started is a name no file has: the box
// says so and "Use Local Settings" goes off, as for a missing file; the setup stays.
TEST_F(ClientTurnFiles, AnEmptyNameIsUnreadableLikeAMissingFile) {
  const std::string first = SetupFile("first.vms", "Cx", 14);
  frmMain w;
  w.Form_Load(first);
  setMainWindow(&w);
  RemoteControl client;
  for (const std::string& name : {std::string(), home / "missing.vms"}) {
    SCOPED_TRACE("\"" + name + "\"");
    if (!w.UseLocalSettings()) w.mnuScanUseLocal_Click();
    ASSERT_TRUE(w.UseLocalSettings());
    boxes.clear();
    EXPECT_EQ(client.FileOpen(name), RCAR_FAILURE);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              name + "\r\n\r\nVelmar cannot read this file.  Either it is invalid, or it does not exist.\r\n\r\n");
    EXPECT_FALSE(w.UseLocalSettings());
    EXPECT_EQ(w.Setup()->FullPath(), first);
  }
}

// The save question before a file is opened raises (the plug-in fails to name its file):
// OpenSetup reports the error in a box and on stderr, raises nothing, and does not read
// the file.
TEST_F(ClientTurnFiles, ASaveQuestionThatRaisesKeepsTheFileUnopened) {
  const std::string first = SetupFile("first.vms", "Cx", 14);
  const std::string second = SetupFile("second.vms", "Cx", 14);
  frmMain w;
  w.Form_Load(first);
  const auto control = Control(w);
  const auto setup = w.Setup();
  control->setDirty(true);
  control->setRaiseIn("FileTitle");
  const int loads = control->LoadCalls();
  boxes.clear();
  ::testing::internal::CaptureStderr();
  bool opened = true;
  EXPECT_NO_THROW(opened = w.OpenSetup(second));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(opened);
  EXPECT_NE(err.find("velmar: Open: error 5 (VelprocTx.clsSetup): FileTitle fails"), std::string::npos) << err;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error 5 - FileTitle fails");
  EXPECT_EQ(w.Setup(), setup);
  EXPECT_EQ(control->LoadCalls(), loads) << "the file was read";
}

}  // namespace
}  // namespace vel
