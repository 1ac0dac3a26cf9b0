// An automation client's action while the window is inside a command of its own: a
// dialog open, a setup file being read or written, a snapshot being prepared. FileOpen,
// ScanSnapshot and ScanRun are refused and change nothing; the window's command ends as it
// would have without the client. The real plug-ins against the simulated receiver, with
// the program's real dialogs; the stand-in plug-in where only the setup-file commands count.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/RemoteControl.h"
#include "app/frmMain.h"
#include "app/frmOptions.h"
#include "platform/runtime/Clock.h"
#include "sim/Receiver.h"
#include "sim/Server.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ModalSteps.h"

namespace vel {
namespace {

using test::ModalSteps;

// Lets events run until `done` or 20 seconds of real time.
bool PumpUntil(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// What a client's action must not change: the setup object, its caption and standard.
struct WindowSeen {
  const ISetup* setup;
  std::string caption;
  std::string standard;
  std::string model;
  bool operator==(const WindowSeen&) const = default;
};

WindowSeen SeenOf(frmMain& w) {
  return {w.Setup().get(), w.windowTitle().toStdString(), w.StatusPanel(3), w.Options().Model};
}

void PrintTo(const WindowSeen& s, std::ostream* os) {
  *os << "{" << s.setup << ", \"" << s.caption << "\", \"" << s.standard << "\", " << s.model << "}";
}

// The Cx demo in the program folder with the Ax demo beside it, the program's settings
// naming the simulated Cx receiver, Qt's own file dialogs, on the virtual clock.
class ClientTurn : public test::AppFixture {
 protected:
  void SetUp() override {
    if (!test::PluginsBuilt({"Ax", "Cx"})) GTEST_SKIP() << "the family Ax and Cx plug-ins are not built";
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
// asks for a snapshot of its own while the dialog is open (the run state still stopped). The snapshot measures and writes the
// setup it was started with, with the Cx plug-in, against the Cx receiver.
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
  static test::ITestSetupControl* Control(frmMain& w) {
    return dynamic_cast<test::ITestSetupControl*>(w.Setup().get());
  }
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

// A client's FileOpen("") in a program the user started is a name no file has: the box
// says so and "Use Local Settings" goes off, as for a missing file; the setup stays.
TEST_F(ClientTurnFiles, AnEmptyNameIsUnreadableLikeAMissingFile) {
  const std::string first = SetupFile("first.vms", "Cx", 14);
  frmMain w;
  w.Form_Load(first);
  setMainWindow(&w);
  RemoteControl client;
  for (const std::string name : {std::string(), home / "missing.vms"}) {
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
  test::ITestSetupControl* control = Control(w);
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
