// The demos that scripts/run opens (VELMAR_DEMO_FAMILY=Ax|Bx|Cx|Dx|Ex), each measured by
// its family's plug-in against the simulated receiver that `korsim --family X` serves,
// unchanged: the hardware check passes, the receiver is configured from the setup, and a
// snapshot fills every cell the setup measures with what a receiver gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Main.h"
#include "app/ModalDialogs.h"
#include "app/QtMessageBox.h"
#include "app/RemoteControl.h"
#include "app/clsCommonDialog.h"
#include "app/frmMain.h"
#include "app/frmNotes.h"
#include "app/frmOptions.h"
#include "app/modBackup.h"
#include "app/modRecent.h"
#include "app/modSignals.h"
#include "interfaces/Velface.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"
#include "sim/Readings.h"
#include "sim/Receiver.h"
#include "sim/Server.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ResultsLines.h"
#include "tests/app/ScopedEnv.h"

namespace vel {
namespace {

struct DemoRow {
  const char* family;
  int32_t mode;  // the settings file's standard, as scripts/run writes it
  const char* file;
  int16_t last;          // the family's last parameter type
  int16_t status;        // the status cell's type
  int32_t channels;      // the demo's channel count, 0: any
  const char* sawQuery;  // the demo's SAW filter as the receiver holds it
  const char* saw;
  const char* levelUnit;  // the demo's level unit as the receiver holds it
  const char* qamOrder;   // the order of QAM set, where the family has one
};

std::string PrintName(const ::testing::TestParamInfo<DemoRow>& info) { return info.param.family; }
void PrintTo(const DemoRow& row, std::ostream* os) { *os << row.family << ' ' << row.file; }

const DemoRow kDemos[] = {
    {"Ax", 4, "demo_ax.vms", 30, 13, 4, "SENSE:QAM:FILTER:SAW?", "MHZ8", "DBMV", nullptr},
    {"Bx", 13, "demo_bx.vms", 59, 15, 0, "SENSE:DVBT:FILTER:SAW?", "MHZ8", "DBUV", nullptr},
    {"Cx", 14, "demo.vms", 57, 17, 0, "SENSE:ATSC:FILTER:SAW?", "MHZ8", "DBM", nullptr},
    {"Dx", 6, "demo_dx.vms", 55, 15, 0, "SENSE:QAM:FILTER:SAW?", "MHZ8", "DBMV", "64"},
    {"Ex", 7, "demo_ex.vms", 55, 15, 0, "SENSE:QAM:FILTER:SAW?", "MHZ6", "DBMV", "64"},
};

// "dBµV" as the receiver writes it, "dBuV".
std::string ReceiverUnit(std::string unit) {
  const std::string micro = "\u00b5";
  for (size_t at = unit.find(micro); at != std::string::npos; at = unit.find(micro))
    unit.replace(at, micro.size(), "u");
  return unit;
}

// How many times `what` is in `text`.
size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Demo : public test::AppFixture, public ::testing::WithParamInterface<DemoRow> {};

INSTANTIATE_TEST_SUITE_P(Families, Demo, ::testing::ValuesIn(kDemos), PrintName);

TEST_P(Demo, PassesTheHardwareCheckConfiguresTheReceiverAndFillsEverySelectedCell) {
  const DemoRow& row = GetParam();
  const std::string family = row.family;
  SKIP_UNLESS_PLUGINS_FOUND(row.family);
  ScopedVirtualClock clock;
  sim::Receiver rx(family);  // what korsim --family serves
  // Its statistics count on the test's clock, as a receiver's own clock runs on during the
  // program's waits.
  rx.setClock([] { return GetClock().Monotonic(); });
  sim::Server server(rx);
  const uint16_t port = server.ListenTcp();
  server.Start();
  WriteSettingsAndDemo(row.family, row.mode, port, row.file);

  frmMain w;
  setMainWindow(&w);
  w.Form_Load(home / row.file);
  ASSERT_TRUE(w.HasProcessObjects());
  ASSERT_EQ(w.Setup()->FullPath(), home / row.file);
  ISetup& setup = *w.Setup();
  IMeasure& measure = *w.Measure();
  EXPECT_EQ(setup.Last(), row.last);
  w.Snapshot();
  // The hardware check passed and the receiver was configured from the setup.
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_EQ(w.StatusPanel(1), "Measurement complete");
  EXPECT_EQ(rx.Count("SYSTEM:RESET"), 1) << "SetConfiguration ran";
  EXPECT_EQ(rx.Query(row.sawQuery), row.saw);
  EXPECT_EQ(rx.Query("UNIT:LEVEL:POWER?"), row.levelUnit);
  if (row.qamOrder) { EXPECT_EQ(rx.Query("SENSE:QAM:ORDER?"), row.qamOrder); }

  ASSERT_GT(setup.ListSize(), 0);
  if (row.channels) { EXPECT_EQ(setup.ListSize(), row.channels); }
  const std::string level = sim::LevelReply(rx);  // "2.4 (dBmV)"
  for (int32_t channel = 1; channel <= setup.ListSize(); ++channel) {
    SCOPED_TRACE("channel " + std::to_string(channel));
    EXPECT_TRUE(measure.Measured(channel));
    EXPECT_EQ(measure.Result(rfValue, row.status, channel), "Done");
    for (int16_t t = setup.LastStatic() + 1; t <= setup.Last(); ++t) {
      if (!setup.Parameter(MP_MEASURE, t)) continue;
      const std::string caption = setup.Caption(t);
      const std::string prefix = measure.Result(rfPrefix, t, channel);
      const std::string value = measure.Result(rfValue, t, channel);
      SCOPED_TRACE(caption + ": \"" + prefix + "\" \"" + value + "\"");
      // Filled: a value, or a state alone (a lock or sync cell's "OK").
      EXPECT_NE(prefix, "---");
      if (value.empty()) { EXPECT_EQ(prefix, "OK"); }
      // A clean channel: no error time, and never the 100 % of a statistics that did not grow.
      if (caption.find("Err") != std::string::npos) { EXPECT_NE(value, "100.0"); }
      if (caption.ends_with("Errors (%)")) { EXPECT_EQ(value, "0.0"); }
      // The level in the unit the caption names, as the receiver set to it answered it.
      if (caption.starts_with("RF Level (")) {
        const std::string unit = caption.substr(caption.find('('));
        EXPECT_EQ(level.substr(level.find('(')), ReceiverUnit(unit));
        EXPECT_EQ(value, level.substr(0, level.find(' ')));
      }
    }
  }
  setMainWindow(nullptr);
  server.Stop();
}

// Each demo is the file the program writes for its setup, in the program's encoding of
// setup files (Windows-1252) and with its CR LF line ends: saved as a new file, it comes
// out byte for byte the same.
TEST_P(Demo, IsTheSetupFileTheProgramWritesForIt) {
  const DemoRow& row = GetParam();
  SKIP_UNLESS_PLUGINS_FOUND(row.family);
  WriteSettingsAndDemo(row.family, row.mode, 5025, row.file);  // no receiver is asked
  frmMain w;
  setMainWindow(&w);
  w.Form_Load(home / row.file);
  ASSERT_TRUE(w.HasProcessObjects());
  fileAnswers.push_back(home / "saved.vms");
  ASSERT_TRUE(w.SaveSetupAs());
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_EQ(home.Read("saved.vms"), home.Read(row.file));
  setMainWindow(nullptr);
}

// The Ax demo edited to name family Cx is refused over the bus, and the window measures the
// Ax demo it had open as before.
TEST_F(Demo, AFileRefusedOverTheBusLeavesTheOpenDemoToMeasure) {
  SKIP_UNLESS_PLUGINS_FOUND("Ax", "Cx");
  const DemoRow& row = kDemos[0];
  ScopedVirtualClock clock;
  sim::Receiver rx("Ax");
  rx.setClock([] { return GetClock().Monotonic(); });
  sim::Server server(rx);
  const uint16_t port = server.ListenTcp();
  server.Start();
  WriteSettingsAndDemo(row.family, row.mode, port, row.file);
  std::string edited = home.Read(row.file);
  edited.replace(edited.find("Model=Ax"), 8, "Model=Cx");
  home.Write("wrong_cx.vms", edited);

  frmMain w;
  setMainWindow(&w);
  w.Form_Load(home / row.file);
  ASSERT_TRUE(w.HasProcessObjects());
  setStartMode(1);
  EXPECT_EQ(std::make_shared<RemoteControl>()->FileOpen(home / "wrong_cx.vms"), RCAR_FAILURE);
  setStartMode(0);
  EXPECT_EQ(w.windowTitle().toStdString(), "demo_ax - Velmar");
  EXPECT_EQ(w.StatusPanel(3), "QAM / DVB-C / J.83/A/C");
  w.Snapshot();
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_EQ(w.StatusPanel(1), "Measurement complete");
  ASSERT_EQ(w.Setup()->ListSize(), row.channels);
  for (int32_t channel = 1; channel <= row.channels; ++channel)
    EXPECT_EQ(w.Measure()->Result(rfValue, row.status, channel), "Done") << "channel " << channel;
  setMainWindow(nullptr);
  server.Stop();
}

// The user closes the window while a setup file is read (the read lets window events
// run): the file is read to its end into objects that stay bound, and the window closes
// once the command has ended.
TEST_F(Demo, AUserCloseWhileASetupFileIsReadClosesTheWindowOnceTheFileIsOpen) {
  SKIP_UNLESS_PLUGINS_FOUND("Ax");
  WriteSettingsAndDemo("Ax", 4, 5025, "demo_ax.vms");  // no receiver is asked
  frmMain w;
  w.Form_Load("");
  ASSERT_TRUE(w.HasProcessObjects());
  w.show();
  bool closed = false;
  SetPumpEvents([&] {
    QCoreApplication::processEvents();
    if (closed) return;
    closed = true;
    w.close();
  });
  EXPECT_TRUE(w.OpenSetup(home / "demo_ax.vms"));
  SetPumpEvents({});
  ASSERT_TRUE(closed);
  EXPECT_FALSE(w.Unloaded()) << "not under the read";
  ASSERT_TRUE(w.HasProcessObjects());
  EXPECT_EQ(w.Setup()->FullPath(), home / "demo_ax.vms");
  for (int k = 0; k < 5 && !w.Unloaded(); ++k) QCoreApplication::processEvents();
  EXPECT_TRUE(w.Unloaded());
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
}

// The user closes the window while the Ax demo is measured, in the program's own event
// loop; the program then ends as a process does.
struct CloseRow {
  const char* name;
  bool run;
  // The close comes at the first status that begins so ("Opening channel": while the link
  // opens), or, when "", while channel 2 of pass `pass` is measured.
  const char* status;
  int pass;
  bool silent;  // the receiver answers nothing more from the close on
  enum Results { kNone, kFirstChannel, kFirstPass } results;
  int signal = 0;  // the close is this signal's, not the close box's
  int hours = 0;  // the run's period
  // The link drops at the first status that begins so (the pass after it fails).
  const char* dropAt = nullptr;
  // A logout's SIGHUP too: pending with the signal (handed over first, being the lower
  // number), or once the window has gone.
  enum Hup { kNoHup, kHupWith, kHupAfter } hup = kNoHup;
};

void PrintTo(const CloseRow& row, std::ostream* os) { *os << row.name; }

const CloseRow kCloses[] = {
    {"SnapshotAtTheSecondChannel", false, "", 1, false, CloseRow::kFirstChannel},
    {"SnapshotWhileTheLinkOpens", false, "Opening channel", 0, false, CloseRow::kNone},
    {"SnapshotInTheHardwareCheck", false, "Checking hardware", 0, false, CloseRow::kNone},
    {"SnapshotWhoseReceiverFallsSilent", false, "", 1, true, CloseRow::kFirstChannel},
    {"RunAtTheSecondPass", true, "", 2, false, CloseRow::kFirstPass},
    {"SnapshotAtTheSecondChannelBySigterm", false, "", 1, false, CloseRow::kFirstChannel, SIGTERM},
    {"SnapshotWhileTheLinkOpensBySigint", false, "Opening channel", 0, false, CloseRow::kNone, SIGINT},
    {"SnapshotAtTheSecondChannelBySigtermWithSighup", false, "", 1, false, CloseRow::kFirstChannel, SIGTERM, 0,
     nullptr, CloseRow::kHupWith},
    {"SnapshotAtTheSecondChannelBySigtermThenSighup", false, "", 1, false, CloseRow::kFirstChannel, SIGTERM, 0,
     nullptr, CloseRow::kHupAfter},
    {"RunAtTheSecondPassBySigterm", true, "", 2, false, CloseRow::kFirstPass, SIGTERM},
    {"RunInItsPeriodWaitBySigterm", true, "Next measurement in ", 0, false, CloseRow::kFirstPass, SIGTERM, 1},
    {"RunInAFaultWaitBySigterm", true, "Communication fault, retry in ", 0, false, CloseRow::kFirstPass, SIGTERM, 1,
     "Next measurement in "},
    // Before its first backup a run has nothing to resume: it is stopped as a snapshot is.
    {"RunInTheHardwareCheckBySigterm", true, "Checking hardware", 0, false, CloseRow::kNone, SIGTERM},
    {"RunWhileTheReceiverIsConfiguredBySigterm", true, "Configuring Kor", 0, false, CloseRow::kNone, SIGTERM},
};

// One line to the simulator over a link of its own.
void Tell(uint16_t port, const std::string& line) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    const std::string text = line + "\n";
    if (::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()))
      ::usleep(200000);  // taken in before the program's next line
  }
  ::close(fd);
}

class CloseDuringScan : public test::AppFixture, public ::testing::WithParamInterface<CloseRow> {
 protected:
  // The program as the user has it: the demo opened from the command line, the window
  // shown, Snapshot or Run chosen from the Scan menu and the window closed as its close
  // box closes it. Ends the process with the event loop's status, as the program does.
  [[noreturn]] void RunAndClose(const CloseRow& close, uint16_t port) {
    const DemoRow& row = kDemos[0];
    ScopedVirtualClock clock;
    QGuiApplication::setQuitOnLastWindowClosed(false);
    auto* w = new frmMain;
    setMainWindow(w);
    CloseSignals closeSignals([w] { w->CloseBySignal(); });
    w->Form_Load(home / row.file);
    w->show();
    int endsOfChannel1 = 0;
    bool channel1 = false, closed = false, hidden = false, dropped = false, hupRaised = false;
    SetPumpEvents([&] {
      QCoreApplication::processEvents();
      // A signal's close is made in the event loop, after the signal.
      if (closed && close.signal && !hidden) hidden = w->isHidden();
      if (hidden && close.hup == CloseRow::kHupAfter && !hupRaised) {
        hupRaised = true;
        std::fprintf(stderr, "SIGHUP raised\n");
        std::raise(SIGHUP);
      }
      if (closed || !w->Measure()) return;
      if (close.dropAt && !dropped) {
        if (w->StatusPanel(1).rfind(close.dropAt, 0) == 0) {
          dropped = true;
          Tell(port, "SIM:FAULT DROP");
        }
        return;
      }
      const bool measured = w->Measure()->Measured(1);
      if (measured && !channel1) ++endsOfChannel1;
      channel1 = measured;
      if (*close.status ? w->StatusPanel(1).rfind(close.status, 0) != 0
                        : endsOfChannel1 != close.pass || w->Measure()->Result(rfValue, row.status, 2) != "Measuring")
        return;
      closed = true;
      if (close.silent) Tell(port, "SIM:FAULT SILENT");
      if (close.signal) {
        sigset_t both, before;
        sigemptyset(&both);
        sigaddset(&both, close.signal);
        if (close.hup == CloseRow::kHupWith) sigaddset(&both, SIGHUP);
        ::pthread_sigmask(SIG_BLOCK, &both, &before);
        std::raise(close.signal);
        if (close.hup == CloseRow::kHupWith) std::raise(SIGHUP);
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return;
      }
      w->close();
      hidden = w->isHidden();
    });
    QTimer::singleShot(0, w, [w, &close] { (close.run ? w->RunItem() : w->SnapshotItem())->trigger(); });
    const int code = QApplication::exec();
    std::fprintf(stderr, "closed=%d hidden=%d unloaded=%d boxes=%zu status=%s\n", closed, hidden, w->Unloaded(),
                 boxes.size(), (boxes.empty() ? w->StatusPanel(1) : boxes[0].text).c_str());
    SetPumpEvents({});
    setMainWindow(nullptr);
    delete w;
    std::fflush(nullptr);
    std::_Exit(code);
  }
};

INSTANTIATE_TEST_SUITE_P(Ax, CloseDuringScan, ::testing::ValuesIn(kCloses),
                         [](const ::testing::TestParamInfo<CloseRow>& info) { return std::string(info.param.name); });

// A snapshot ends as one the user stopped: what it measured is written, the receiver is
// put back to local, and the program ends with status 0 and its settings written, with no
// box on the way. A run goes on to the end of the program: the passes it has appended, the
// channels of the pass it was measuring that had ended, its backup and its resume entry stay
// for the next start. SIGTERM, SIGINT and a logout's
// SIGTERM and SIGHUP close the program as the close box does.
TEST_P(CloseDuringScan, EndsTheProgramKeepingWhatTheScanMeasured) {
  const CloseRow& close = GetParam();
  const DemoRow& row = kDemos[0];
  SKIP_UNLESS_PLUGINS_FOUND(row.family);
  test::ScopedEnv autostart("XDG_CONFIG_HOME", home / "config");  // the run's resume entry
  sim::Receiver rx(row.family);
  sim::Server server(rx);
  const uint16_t port = server.ListenTcp();
  server.Start();
  WriteSettingsAndDemo(row.family, row.mode, port, row.file,
                       "[Save]\nAuto Name=-1\n[Measurement Loop]\nPeriod=" + std::to_string(close.hours) +
                           "\nUnit (s,m,h,d)=h\n");

  const auto started = std::chrono::steady_clock::now();
  const std::string said =
      close.run ? "" : "closed=1 hidden=1 unloaded=1 boxes=0 status=Measurement terminated by user";
  EXPECT_EXIT(RunAndClose(close, SettingsPort()), ::testing::ExitedWithCode(0),
              close.hup == CloseRow::kHupAfter ? "SIGHUP raised.*" + said : said);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LT(seconds, 120.0) << "bounded by the driver's time-outs";
  EXPECT_TRUE(server.AllDisconnected()) << "what the program sent, all taken in";
  server.Stop();

  EXPECT_NE(home.Read("Velmar.ini").find("[Event Log]"), std::string::npos) << "the settings written";
  const auto files = test::ResultsFiles(home.Path());
  ASSERT_EQ(files.size(), close.results == CloseRow::kNone ? 0u : 1u);
  if (close.results == CloseRow::kFirstChannel) {
    // A finished snapshot's layout (a line per parameter, never the heading of a line per
    // channel), with channel 1's readings.
    const std::string results = home.Read(files[0]);
    EXPECT_EQ(results.find("\"User Field\",\"Center Frequency (MHz)\""), std::string::npos) << results;
    const auto status = test::FieldsOf(results, "Status");
    const auto rfLevel = test::FieldsOf(results, "RF Level (dBmV)");
    ASSERT_GE(status.size(), 3u) << results;
    ASSERT_GE(rfLevel.size(), 3u) << results;
    EXPECT_EQ(status[2], "Done");
    const std::string level = sim::LevelReply(rx);  // "2.4 (dBmV)", in the unit the demo set
    EXPECT_EQ(rfLevel[2], level.substr(0, level.find(' ')));
  }
  // A receiver that answers nothing more is not reached by the driver's going off-line.
  if ((!close.run || close.results == CloseRow::kNone) && !close.silent) {
    EXPECT_GE(rx.Count("SYST:REM"), 1);
    EXPECT_EQ(rx.Query("SIM:REMOTE?"), "0") << "the receiver put back to local";
  }
  if (close.run && close.results == CloseRow::kNone) {
    for (const auto& file : std::filesystem::directory_iterator(home.Path()))
      EXPECT_NE(file.path().filename().string().rfind("BACKUP_", 0), 0u) << file.path();
    EXPECT_FALSE(std::filesystem::exists(ResumeEntryPath(home.Path())));
  }
  if (close.results == CloseRow::kFirstPass) {
    const std::string results = home.Read(files[0]);
    // The first pass, appended before the close, the channel a dropped link cut short, and
    // channel 1 of a pass that the close cut at its channel 2 (the resumed run measures
    // that pass again, whole).
    const size_t cutPass = *close.status ? 0 : 1;
    const size_t channels = static_cast<size_t>(row.channels) + (close.dropAt ? 1 : 0) + cutPass;
    EXPECT_EQ(Occurrences(results, "\r\n\"Channel "), channels) << results;
    const std::string backup = home / ("BACKUP_" + std::filesystem::path(files[0]).stem().string() + ".vms");
    EXPECT_TRUE(std::filesystem::exists(backup));
    EXPECT_EQ(ReadResumeBackupPath(home.Path()), backup);
    EXPECT_EQ(rx.Count("SYST:LOC"), 0) << "the run was not stopped";
  }
}

// Raises `signal` once a modal window of class Window is open, after `first` has done in
// it what its user does (typed into it, chosen in it).
template <class Window>
void RaiseWhenOpen(int signal, std::function<void(Window&)> first = {}) {
  auto* poll = new QTimer(QCoreApplication::instance());
  QObject::connect(poll, &QTimer::timeout, [poll, signal, first] {
    auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
    if (!window) return;
    poll->stop();
    if (first) first(*window);
    std::raise(signal);
  });
  poll->start(10);
}

// Types `text` at the end of the notes.
void TypeNotes(frmNotes& notes, const QString& text) {
  notes.txtNotes->moveCursor(QTextCursor::End);
  notes.txtNotes->insertPlainText(text);
}

// A signal while nothing is measured: the program ends as a close does, but asks nothing
// about the setup's unsaved changes (stderr says they are not saved). A second SIGTERM or
// SIGINT, before the first has been handled or while the close it asked for waits for a
// snapshot's end, ends the program at once, by the signal; a SIGHUP never counts as one.
class SignalClose : public test::AppFixture {
 protected:
  void SetUp() override {
    SKIP_UNLESS_PLUGINS_FOUND("Ax");
    server.Start();
    WriteSettingsAndDemo("Ax", 4, port, "demo_ax.vms");
  }
  void TearDown() override { server.Stop(); }
  // The program with the demo open and shown; `during(w)` runs once the event loop runs.
  // With `shown`, the dialogs, the message boxes and the event pump of the waits are the
  // program's own, and a program that stays is ended after a minute (SIGALRM).
  [[noreturn]] void RunProgram(const std::function<void(frmMain&)>& during, bool shown = false) {
    ScopedVirtualClock clock;
    std::optional<ScopedModalHandler> dialogsShown;
    if (shown) {
      dialogsShown.emplace([](QDialog& dialog) { dialog.exec(); });
      InstallQtMessageBoxes();
      SetPumpEvents([] { QCoreApplication::processEvents(); });
      ::alarm(60);
    }
    QGuiApplication::setQuitOnLastWindowClosed(false);
    auto* w = new frmMain;
    setMainWindow(w);
    CloseSignals closeSignals([w] { w->CloseBySignal(); });
    w->Form_Load(home / "demo_ax.vms");
    w->show();
    QTimer::singleShot(0, w, [w, &during] { during(*w); });
    const int code = QApplication::exec();
    std::fprintf(stderr, "unloaded=%d boxes=%zu\n", w->Unloaded(), boxes.size());
    std::fflush(nullptr);
    std::_Exit(code);
  }

  // The program as it starts, with a file on the command line unless at the first start;
  // SIGTERM once its first modal window is open (at the first start, once the standard
  // `chosen` has been clicked, unless ""), or with `whileBinding` as the load begins to bind
  // family Ax (the signal is handled in the events the binding lets run). Says on stderr how
  // many of the program's dialogs opened and how often its main window was shown.
  [[noreturn]] void StartProgram(bool firstStart, const std::string& chosen = "", bool whileBinding = false) {
    int opened = 0;
    ScopedModalHandler shown([&opened](QDialog& dialog) {
      ++opened;
      dialog.exec();
    });
    if (whileBinding) {
      RegisterFactory("VelprocAx.clsSupport", [] {
        RegisterFactory("VelprocAx.clsSupport", {});  // the plug-in's own from now on
        std::raise(SIGTERM);
        return CreateObject("VelprocAx.clsSupport");
      });
    } else if (firstStart) {
      RaiseWhenOpen<frmOptions>(SIGTERM, [chosen](frmOptions& options) {
        if (!chosen.empty()) options.lvwStandards_Click(options.StandardRow(chosen));
      });
    } else {
      RaiseWhenOpen<QMessageBox>(SIGTERM);
    }
    ::alarm(60);
    struct MainShown : QObject {
      bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<frmMain*>(watched)) ++count;
        return false;
      }
      int count = 0;
    } mainShown;
    QCoreApplication::instance()->installEventFilter(&mainShown);
    std::string program = "velmar", file = home / "no-such-setup.vms";
    char* argv[] = {program.data(), file.data(), nullptr};
    const int code = Main(firstStart ? 1 : 2, argv);
    std::fprintf(stderr, "dialogs=%d, main window shown %d times\n", opened, mainShown.count);
    std::fflush(nullptr);
    std::_Exit(code);
  }

  // The program itself (VELMAR_EXE) on the demo, started with the signals `ignored` ignored,
  // as nohup or a shell leaves them, and without a session bus (the tests' bus is theirs): its
  // process id once it handles SIGTERM, else 0 (the reason a failure of the test).
  pid_t StartProgramItself(std::initializer_list<int> ignored) {
    const char* program = std::getenv("VELMAR_EXE");
    if (!program) return 0;
    const std::string folder = home.Path(), setup = home / "demo_ax.vms", err = home / "stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (int number : ignored) std::signal(number, SIG_IGN);
      ::setenv("VELMAR_HOME", folder.c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
      if (std::freopen(err.c_str(), "w", stderr) == nullptr) ::_exit(126);
      ::execl(program, program, setup.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Caught(pid, SIGTERM)) {
      if (std::chrono::steady_clock::now() > until || ::waitpid(pid, nullptr, WNOHANG) != 0) {
        ADD_FAILURE() << "the program handles no SIGTERM\n" << home.Read("stderr");
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pid;
  }
  // Whether the process handles (SigCgt) or ignores (SigIgn) `number`, as the kernel says.
  static bool InMask(pid_t pid, const char* mask, int number) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string key = std::string(mask) + ":";
    for (std::string line; std::getline(status, line);)
      if (line.rfind(key, 0) == 0) return (std::stoull(line.substr(key.size()), nullptr, 16) >> (number - 1)) & 1;
    return false;
  }
  static bool Caught(pid_t pid, int number) { return InMask(pid, "SigCgt", number); }
  // The status of the program's end, killed after a minute.
  static int EndOf(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 6000 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (::kill(pid, 0) == 0 && ::waitpid(pid, &status, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    return status;
  }

  sim::Receiver rx{"Ax"};
  sim::Server server{rx};
  const uint16_t port = server.ListenTcp();
};

// The notes after a snapshot have no Cancel, and Escape does not close them: a signal
// ends them with the notes as they stand, and the whole pass is written before the
// program ends.
TEST_F(SignalClose, WithTheNotesAfterASnapshotOpenEndsThemAndWritesTheChannels) {
  EXPECT_EXIT(RunProgram(
                  [](frmMain& w) {
                    w.Setup()->setShowNotesAfter(true);
                    w.Setup()->setNotes("Site A");
                    RaiseWhenOpen<frmNotes>(SIGTERM, [](frmNotes& notes) { TypeNotes(notes, ", typed"); });
                    w.SnapshotItem()->trigger();
                  },
                  true),
              ::testing::ExitedWithCode(0), "unloaded=1");
  EXPECT_NE(home.Read("Velmar.ini").find("[Event Log]"), std::string::npos) << "the settings written";
  const auto files = test::ResultsFiles(home.Path());
  ASSERT_EQ(files.size(), 1u);
  const std::string results = home.Read(files[0]);
  const auto status = test::FieldsOf(results, "Status");
  const auto rfLevel = test::FieldsOf(results, "RF Level (dBmV)");
  // A prefix, the value and a postfix for each channel.
  std::vector<std::string> states;
  for (size_t i = 2; i < status.size(); i += 3) states.push_back(status[i]);
  EXPECT_EQ(states, std::vector<std::string>(4, "Done")) << results;
  const std::string level = sim::LevelReply(rx);
  ASSERT_GE(rfLevel.size(), 3u) << results;
  EXPECT_EQ(rfLevel[2], level.substr(0, level.find(' ')));
  EXPECT_NE(results.find("\"Site A, typed\""), std::string::npos) << "the notes as they stand\n" << results;
}

// The notes before a run, ended by a signal: the run does not start, and the receiver is
// not asked. So for the user's Run and for a client's ScanRun, whose run is already in its
// preparation when the signal comes.
TEST_F(SignalClose, WithTheNotesBeforeARunOpenEndsThemAndStartsNothing) {
  test::ScopedEnv autostart("XDG_CONFIG_HOME", home / "config");  // a run's resume entry
  for (const bool client : {false, true}) {
    SCOPED_TRACE(client ? "a client's ScanRun" : "the user's Run");
    EXPECT_EXIT(RunProgram(
                    [client](frmMain& w) {
                      w.Setup()->setShowNotesBefore(true);
                      RaiseWhenOpen<frmNotes>(SIGTERM);
                      if (!client) {
                        w.RunItem()->trigger();
                        return;
                      }
                      // The client stays connected to the end of the program.
                      static RemoteControl asker;
                      if (asker.ScanRun() != RCAR_SUCCESS) std::_Exit(3);
                    },
                    true),
                ::testing::ExitedWithCode(0), "unloaded=1");
    EXPECT_NE(home.Read("Velmar.ini").find("[Event Log]"), std::string::npos) << "the settings written";
    EXPECT_TRUE(test::ResultsFiles(home.Path()).empty());
    EXPECT_TRUE(server.AllDisconnected()) << "what the program sent, all taken in";
    EXPECT_EQ(rx.Count("SYST:REM"), 0);
    EXPECT_EQ(ReadResumeBackupPath(home.Path()), "");
  }
}

// A signal once a run's stop has been asked for (Stop > Immediate, Final Frequency or Final
// Pass) finishes the run as its end does without a close: the notes after it as they stand
// go into the results file once, the receiver is put back to local, and the backup and the
// resume entry go, so that no login starts the stopped run again. The stop is asked for in
// the period wait after the first pass, the signal coming in the notes (typed into first)
// or with the stop, or while the first pass's channel 2 measures: that channel is cut short
// as an immediate stop cuts it, and its row is written. A SIGHUP (a closing terminal, or the
// one a logout sends after its SIGTERM) is the same close.
TEST_F(SignalClose, OnceARunsStopIsAskedForFinishesTheRun) {
  namespace fs = std::filesystem;
  test::ScopedEnv autostart("XDG_CONFIG_HOME", home / "config");  // the run's resume entry
  struct Case {
    const char* what;
    int stop;           // the Stop submenu's entry: Immediate (F8), Final Frequency, Final Pass
    bool inTheWait;     // else while channel 2 of the first pass measures
    bool inTheNotes;    // the signal comes in the notes after the run, else with the stop
    int signal;
    bool hupLater;      // and a SIGHUP 50 ms after it
    size_t rows;        // the channels in the results file
    const char* notes;  // as they stand when the signal comes
  } cases[] = {
      {"Stop, the signal in the notes after the run", 0, true, true, SIGTERM, false, 4, "Site A, mast 2"},
      {"Stop, SIGHUP in the notes after the run", 0, true, true, SIGHUP, false, 4, "Site A, mast 2"},
      {"Stop, SIGTERM and SIGHUP in the notes after the run", 0, true, true, SIGTERM, true, 4, "Site A, mast 2"},
      {"Stop while a channel measures", 0, false, false, SIGTERM, false, 2, "Site A"},
      {"Final Frequency in the wait", 1, true, false, SIGTERM, false, 4, "Site A"},
      {"Final Frequency while a channel measures", 1, false, false, SIGTERM, false, 2, "Site A"},
      {"Final Pass in the wait", 2, true, false, SIGTERM, false, 4, "Site A"},
      {"Final Pass while a channel measures", 2, false, false, SIGTERM, false, 2, "Site A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : test::ResultsFiles(home.Path())) fs::remove(home / name);
    EXPECT_EXIT(RunProgram(
                    [&c](frmMain& w) {
                      w.Setup()->setShowNotesAfter(true);
                      w.Setup()->setNotes("Site A");
                      w.Options().LoopPeriod = 1;
                      w.Options().LoopUnit = "h";
                      static std::optional<std::chrono::steady_clock::time_point> signalled;
                      SetPumpEvents([&w, &c] {
                        QCoreApplication::processEvents();
                        // The SIGHUP comes while the close made for the signal goes on.
                        static bool hup = false;
                        if (c.hupLater && signalled && !hup) {
                          hup = true;
                          std::this_thread::sleep_until(*signalled + std::chrono::milliseconds(50));
                          std::fprintf(stderr, "SIGHUP raised\n");
                          std::raise(SIGHUP);
                        }
                        static bool stopped = false;
                        if (stopped || !w.Measure()) return;
                        if (c.inTheWait ? w.StatusPanel(1).rfind("Next measurement in ", 0) != 0
                                        : w.Measure()->Result(rfValue, kDemos[0].status, 2) != "Measuring")
                          return;
                        stopped = true;
                        w.ScanStopItem(c.stop)->trigger();
                        if (!c.inTheNotes) std::raise(c.signal);
                      });
                      if (c.inTheNotes)
                        RaiseWhenOpen<frmNotes>(c.signal, [](frmNotes& notes) {
                          TypeNotes(notes, ", mast 2");
                          signalled = std::chrono::steady_clock::now();
                        });
                      w.RunItem()->trigger();
                    },
                    true),
                ::testing::ExitedWithCode(0), c.hupLater ? "SIGHUP raised.*unloaded=1 boxes=0" : "unloaded=1 boxes=0");
    EXPECT_NE(home.Read("Velmar.ini").find("[Event Log]"), std::string::npos) << "the settings written";
    const auto files = test::ResultsFiles(home.Path());
    EXPECT_EQ(files.size(), 1u);
    const std::string results = files.empty() ? "" : home.Read(files[0]);
    EXPECT_EQ(Occurrences(results, "\r\n\"Channel "), c.rows) << results;
    EXPECT_EQ(Occurrences(results, "\"" + std::string(c.notes) + "\""), 1u) << "the notes as they stand, once\n"
                                                                            << results;
    EXPECT_GT(results.rfind(c.notes), results.rfind("\r\n\"Channel ")) << "after the passes";
    EXPECT_TRUE(server.AllDisconnected()) << "what the program sent, all taken in";
    EXPECT_EQ(rx.Query("SIM:REMOTE?"), "0") << "the receiver put back to local";
    for (const auto& file : fs::directory_iterator(home.Path()))
      EXPECT_NE(file.path().filename().string().rfind("BACKUP_", 0), 0u) << file.path();
    EXPECT_FALSE(fs::exists(ResumeEntryPath(home.Path())));
  }
}

// A signal during the start-up, before the main loop, with a window that waits for its
// user: the first start's options (OK and Cancel disabled until a standard is chosen), or
// the box of a file on the command line that cannot be read. The program ends it and
// ends, its settings written, without showing its main window; the first start's dialog
// ends with nothing chosen, a standard clicked in it included, so that the next start
// asks again. A signal while the first start binds its family ends the load there: the
// options dialog does not open, and the next start asks.
TEST_F(SignalClose, DuringTheStartUpEndsItsDialogOrBoxAndTheProgram) {
  struct Case {
    const char* what;
    bool firstStart;
    const char* chosen;  // the standard clicked in the first start's options
    bool whileBinding;
    const char* output;
  } cases[] = {{"the first start's options", true, "", false, "dialogs=1, main window shown 0 times"},
               {"the first start's options with a standard clicked", true, "Ax4", false,
                "dialogs=1, main window shown 0 times"},
               {"a file that cannot be read", false, "", false, "dialogs=0, main window shown 0 times"},
               {"the first start's binding", true, "", true, "dialogs=0, main window shown 0 times"}};
  const std::string bound = home.Read("Velmar.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.firstStart)
      std::filesystem::remove(home / "Velmar.ini");
    else
      home.Write("Velmar.ini", bound);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EXIT(StartProgram(c.firstStart, c.chosen, c.whileBinding), ::testing::ExitedWithCode(0), c.output);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 20.0) << "a start of two seconds";
    const std::string settings = home.Read("Velmar.ini");
    EXPECT_NE(settings.find("[Event Log]"), std::string::npos) << "the settings written\n" << settings;
    if (c.firstStart) {
      EXPECT_NE(settings.find("Model=\r\n"), std::string::npos) << "no standard chosen\n" << settings;
    }
  }
}

// A signal the moment the program has put its handler in place, before it has read its
// settings file (the earliest point at which it can handle one): the program ends, and the
// file it never read stays as it was, the user's options in it, so that the next start is
// no first start. So for a start on a setup and on a run backup, whose resume entry stays.
TEST_F(SignalClose, BeforeTheSettingsAreReadLeavesTheSettingsFileAsItWas) {
  const char* program = std::getenv("VELMAR_EXE");
  const char* raiser = std::getenv("VELMAR_SIGNAL_AT_HANDLER");
  if (!program || !raiser) GTEST_SKIP() << "VELMAR_EXE or VELMAR_SIGNAL_AT_HANDLER not set";
  SKIP_UNLESS_PLUGINS_FOUND("Cx");
  test::ScopedEnv autostart("XDG_CONFIG_HOME", home / "config");
  const std::string settings =
      "[Hardware]\r\nModel=Cx\r\nMode=14\r\n\r\n[Comms]\r\nRemote Control=Trasso.clsEthernet\r\n"
      "IP Address=127.0.0.1\r\nPort=" + std::to_string(port) +
      "\r\n\r\n[Save]\r\nPrefix=SITE\r\n\r\n[Measurement Loop]\r\nPeriod=30\r\nUnit (s,m,h,d)=m\r\n";
  std::filesystem::copy_file(test::DemoFile("demo.vms"), home / "demo.vms");
  const std::string backup = home / "BACKUP_SITE_261216_1200.vms";
  home.Write("BACKUP_SITE_261216_1200.vms",
             home.Read("demo.vms") + "\r\n[Backup]\r\nFull Path=" + (home / "demo.vms") + "\r\n");
  ASSERT_TRUE(WriteResumeEntry(home.Path(), program, backup));
  const std::string entry = test::ResumeEntryText(home.Path());
  struct Case {
    const char* what;
    std::string file;
    int signal;
  } cases[] = {{"a setup, SIGTERM", home / "demo.vms", SIGTERM}, {"a run backup, SIGINT", backup, SIGINT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    home.Write("Velmar.ini", settings);
    // LD_PRELOAD is split at blanks, which the build's folder may hold: the raiser is named from
    // its own folder. A program the raiser did not reach would run on with its window: it is
    // killed after two minutes, a failure.
    const std::filesystem::path raiserPath(raiser);
    const std::string command = "cd '" + raiserPath.parent_path().string() + "' && timeout -s KILL 120 env VELMAR_HOME='" +
                                home.Path() + "' QT_QPA_PLATFORM=offscreen VELMAR_TEST_SIGNAL=" +
                                std::to_string(c.signal) + " LD_PRELOAD='./" + raiserPath.filename().string() +
                                "' '" + program + "' '" + c.file + "' 2>'" + (home / "stderr") + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << home.Read("stderr");
    EXPECT_EQ(home.Read("stderr").find("cannot be preloaded"), std::string::npos) << home.Read("stderr");
    EXPECT_EQ(home.Read("Velmar.ini"), settings);
    EXPECT_EQ(test::ResumeEntryText(home.Path()), entry) << "the run is still to resume";
    EXPECT_TRUE(std::filesystem::exists(backup));
  }
}

// A signal while a dialog of the idle window is open, with something typed into it: the
// dialog ends as its Cancel ends it, taking nothing typed, and the program ends once it
// has gone.
TEST_F(SignalClose, WithADialogOfTheIdleWindowOpenEndsItAsCancelAndEnds) {
  struct Case {
    const char* what;
    std::function<void(frmMain&)> open;  // opens the dialog, types into it and signals
  } cases[] = {
      {"Options, a prefix typed",
       [](frmMain& w) {
         RaiseWhenOpen<frmOptions>(SIGTERM, [](frmOptions& options) { options.txtPrefix->setText("Typed"); });
         w.mnuToolsOptions_Click();
       }},
      {"Save As, a name typed",
       [this](frmMain& w) {
         clsCommonDialog::SetHandler({});  // Qt's own file dialog
         const QString name = QString::fromStdString(home / "typed.vms");
         RaiseWhenOpen<QFileDialog>(SIGTERM, [name](QFileDialog& dialog) {
           if (auto* field = dialog.findChild<QLineEdit*>("fileNameEdit")) field->setText(name);
         });
         w.mnuFileSaveSetupAs_Click();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(RunProgram(c.open, true), ::testing::ExitedWithCode(0), "unloaded=1");
    EXPECT_EQ(home.Read("Velmar.ini").find("Typed"), std::string::npos) << home.Read("Velmar.ini");
    EXPECT_FALSE(std::filesystem::exists(home / "typed.vms"));
  }
}

// A signal while a setup file is read or written (the plug-in lets window events run):
// the file is read or written to its end, and the program ends once the command has
// ended. The box of a file that cannot be read, shown after the signal, is ended too.
TEST_F(SignalClose, DuringASetupFilesReadOrWriteEndsTheProgramOnceTheFileIsDone) {
  struct Case {
    const char* what;
    std::function<void(frmMain&)> command;
    const char* said;  // on stderr once the command has ended, then the setup's path
  } cases[] = {
      {"a read", [this](frmMain& w) { std::fprintf(stderr, "opened=%d\n", w.OpenSetup(home / "other.vms")); },
       "opened=1\nsetup=[^\n]*/other.vms"},
      {"a write",
       [this](frmMain& w) {
         fileAnswers = {home / "saved.vms"};
         std::fprintf(stderr, "saved=%d\n", w.SaveSetupAs());
       },
       "saved=1\nsetup=[^\n]*/saved.vms"},
      {"a file that cannot be read", [this](frmMain& w) { w.OpenSetup(home / "no-such-setup.vms"); },
       "setup=[^\n]*/demo_ax.vms"},
  };
  // A death test's own process finds the copy its parent made.
  std::filesystem::copy_file(home / "demo_ax.vms", home / "other.vms",
                             std::filesystem::copy_options::overwrite_existing);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(RunProgram(
                    [&c](frmMain& w) {
                      SetPumpEvents([] {
                        static bool raised = false;
                        if (!raised) std::raise(SIGTERM);
                        raised = true;
                        QCoreApplication::processEvents();
                      });
                      c.command(w);
                      std::fprintf(stderr, "setup=%s\n", w.Setup()->FullPath().c_str());
                    },
                    true),
                ::testing::ExitedWithCode(0), std::string(c.said) + "\nunloaded=1");
  }
  EXPECT_TRUE(home.Read("saved.vms") == home.Read("demo_ax.vms")) << "written whole";
}

// A link that drops in a snapshot: the "Communication Fault" box at its end, and a signal
// while it is open. The close ends the box and the program, and says nothing of a step it
// had no need to make (the driver is off-line already).
TEST_F(SignalClose, WithTheCommunicationFaultBoxOpenEndsItAndReportsNoStepSkipped) {
  EXPECT_EXIT(RunProgram(
                  [this](frmMain& w) {
                    const uint16_t receiver = SettingsPort();
                    SetPumpEvents([&w, receiver] {
                      QCoreApplication::processEvents();
                      static bool dropped = false;
                      if (dropped || !w.Measure() || w.Measure()->Result(rfValue, kDemos[0].status, 2) != "Measuring")
                        return;
                      dropped = true;
                      Tell(receiver, "SIM:FAULT DROP");
                    });
                    RaiseWhenOpen<QMessageBox>(SIGTERM, [](QMessageBox& box) {
                      std::fprintf(stderr, "box: %s\n", box.windowTitle().toUtf8().constData());
                    });
                    w.SnapshotItem()->trigger();
                  },
                  true),
              ::testing::ExitedWithCode(0),
              ::testing::AllOf(::testing::HasSubstr("box: Communication Fault\n"), ::testing::HasSubstr("unloaded=1"),
                               ::testing::Not(::testing::HasSubstr("step skipped"))));
}

TEST_F(SignalClose, WhileIdleEndsWithoutAskingAndSaysTheChangesAreNotSaved) {
  const std::string demo = home.Read("demo_ax.vms");
  EXPECT_EXIT(RunProgram([](frmMain& w) {
                w.Setup()->setNotes("changed");
                if (!w.Setup()->Dirty()) std::_Exit(5);
                std::raise(SIGTERM);
              }),
              ::testing::ExitedWithCode(0),
              "velmar: closed by a signal: the changes to the setup demo_ax are not saved\n"
              "unloaded=1 boxes=0");
  EXPECT_EQ(home.Read("demo_ax.vms"), demo);
  EXPECT_NE(home.Read("Velmar.ini").find("[Event Log]"), std::string::npos) << "the settings written";
}

// A signal while the save question of a command that opens a file (or starts a new setup)
// is open: the question ends as its Cancel ends it, never as its No, so that nothing is
// opened and the recent list does not name the file (a client's FileOpen answers 0), the
// changes are not saved, and the program ends.
TEST_F(SignalClose, WithTheSaveQuestionOpenAnswersCancelAndOpensNothing) {
  const std::string other = home / "other.vms";
  // A death test's own process finds the copy its parent made.
  std::filesystem::copy_file(home / "demo_ax.vms", other, std::filesystem::copy_options::overwrite_existing);
  const std::string demo = home.Read("demo_ax.vms");
  struct Case {
    const char* what;
    std::function<void(frmMain&)> command;
    const char* said;  // on stderr once the command has ended
  } cases[] = {
      {"Open",
       [&](frmMain& w) {
         fileAnswers = {other};
         w.mnuFileOpenSetup_Click();
       },
       ""},
      {"New", [](frmMain& w) { w.mnuFileNewSetup_Click(); }, ""},
      {"a recent file",
       [&](frmMain& w) {
         AddRecentFile(other);
         AddRecentFile(w.Setup()->FullPath());
         w.mnuFileRecent_Click(2);
       },
       ""},
      {"a drop", [&](frmMain& w) { w.DropFiles({other}); }, ""},
      {"a client's FileOpen",
       [&](frmMain&) {
         RemoteControl client;
         std::fprintf(stderr, "FileOpen=%d\n", client.FileOpen(other));
       },
       "FileOpen=0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(RunProgram(
                    [&c](frmMain& w) {
                      w.Setup()->setNotes("changed");
                      RaiseWhenOpen<QMessageBox>(SIGTERM);
                      c.command(w);
                      std::fprintf(stderr, "setup=%s recent=%s\n", w.Setup()->FullPath().c_str(),
                                   RecentFile(1).c_str());
                    },
                    true),
                ::testing::ExitedWithCode(0),
                "velmar: closed by a signal: the changes to the setup demo_ax are not saved\n" + std::string(c.said) +
                    "setup=[^\n]*/demo_ax.vms recent=[^\n]*/demo_ax.vms\nunloaded=1");
    EXPECT_EQ(home.Read("demo_ax.vms"), demo);
  }
}

TEST_F(SignalClose, ASecondSignalEndsTheProgramAtOnce) {
  struct Case {
    const char* what;
    bool waitForTheFirst;  // the first signal's close is waiting for the snapshot's end
    bool hupFirst;         // a SIGHUP's close before them, which they do not take for theirs
  } cases[] = {{"two at once", false, false},
               {"the second while the snapshot stops", true, false},
               {"two after a SIGHUP", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(RunProgram([&c](frmMain& w) {
                  SetPumpEvents([&w, &c] {
                    QCoreApplication::processEvents();
                    static bool sent = false;
                    if (!sent && w.StatusPanel(1) == "Checking hardware") {
                      sent = true;
                      if (c.hupFirst) std::raise(SIGHUP);
                      std::raise(SIGINT);
                      if (!c.waitForTheFirst) std::raise(SIGINT);
                    } else if (sent && w.isHidden()) {
                      std::raise(SIGINT);
                    }
                  });
                  w.Snapshot();
                  std::fprintf(stderr, "the snapshot ended\n");
                  std::_Exit(3);
                }),
                ::testing::KilledBySignal(SIGINT), "");
  }
}

// Started with SIGHUP ignored (nohup) or SIGINT ignored (a script's background job), the
// program outlives its terminal's hangup or Ctrl+C, and the other signals still close it.
TEST_F(SignalClose, ASignalIgnoredAtTheStartStaysIgnored) {
  if (!std::getenv("VELMAR_EXE")) GTEST_SKIP() << "VELMAR_EXE not set";
  struct Case {
    const char* what;
    int ignored;
    int closing;
  } cases[] = {{"nohup", SIGHUP, SIGTERM}, {"a background job", SIGINT, SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t pid = StartProgramItself({c.ignored});
    if (!pid) continue;
    EXPECT_TRUE(InMask(pid, "SigIgn", c.ignored)) << "still ignored once the program handles the others";
    ::kill(pid, c.ignored);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "ended by the ignored signal\n" << home.Read("stderr");
    ::kill(pid, c.closing);
    const int status = EndOf(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << home.Read("stderr");
  }
}

// Once the close is made, a signal while the program ends (a logout's SIGHUP late after its
// SIGTERM, a second SIGTERM) leaves the close's own status: the program is not killed.
TEST_F(SignalClose, ASignalOnceTheCloseIsMadeLeavesItsStatus) {
  if (!std::getenv("VELMAR_EXE")) GTEST_SKIP() << "VELMAR_EXE not set";
  for (int late : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(late);
    const pid_t pid = StartProgramItself({});
    if (!pid) continue;
    ::kill(pid, SIGTERM);
    // The moment the handlers have gone (a minute at the most).
    for (int i = 0; i < 600000 && Caught(pid, SIGHUP); ++i) std::this_thread::sleep_for(std::chrono::microseconds(100));
    ::kill(pid, late);
    const int status = EndOf(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << home.Read("stderr");
  }
}

// The user's close (File > Exit, as the close box): the window closes, the main loop ends and
// the program gives its handlers up. A signal from then on, while the program ends, leaves
// the close's status.
TEST_F(SignalClose, ASignalAfterTheUsersCloseLeavesItsStatus) {
  const auto closedByTheUser = [this] {
    ::alarm(60);
    // No bus (the tests' bus is theirs): the program would offer its automation class under
    // the name a client test of the real program calls at the same time.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:abstract=velmar-no-bus-" + std::to_string(::getpid())).c_str(), 1);
    // The window is shown just before the main loop starts, and nothing pumps between.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [] {
      if (frmMain* w = MainWindow(); w && w->isVisible()) w->mnuFileExit_Click();
    });
    poll.start(10);
    std::string program = "velmar", file = home / "demo_ax.vms";
    char* argv[] = {program.data(), file.data(), nullptr};
    const int code = Main(2, argv);
    for (int late : {SIGHUP, SIGTERM, SIGINT}) std::raise(late);
    std::fprintf(stderr, "ended with %d\n", code);
    std::fflush(nullptr);
    std::_Exit(code);
  };
  EXPECT_EXIT(closedByTheUser(), ::testing::ExitedWithCode(0), "ended with 0");
  EXPECT_NE(home.Read("Velmar.ini").find("[Event Log]"), std::string::npos) << "the settings written";
}

}  // namespace
}  // namespace vel
