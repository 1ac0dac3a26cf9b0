#include "app/Main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/QtMessageBox.h"
#include "app/RemoteControlAdaptor.h"
#include "app/clsApp.h"
#include "app/frmMain.h"
#include "app/frmSplash.h"
#include "app/modCommandLine.h"
#include "app/modDisplay.h"
#include "app/modInstance.h"
#include "app/modSession.h"
#include "app/modSignals.h"
#include "platform/com/ProgramFolder.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"

namespace vel {

namespace {
// How long an automation start waits for its client to take an object.
constexpr int kAutomationStartGraceMs = 30000;
}  // namespace

double SplashEndTime(double timerAtShow) { return rt::Round(timerAtShow + 2); }

bool SplashTimeIsUp(double timerNow, double timerAtShow, double endTime) {
  if (timerNow >= endTime) return true;
  // Past midnight the timer starts again from 0; the end time then lies in the new day.
  if (timerNow < timerAtShow) return timerNow + 86400.0 >= endTime;
  return false;
}

void ShowStartRefusal(int& argc, char** argv, const std::string& text, int status) {
  if (!NoDisplayMessage().empty()) return;
  setStartMode(DetectStartMode());
  if (!frmMain::ShowsOwnBoxes()) return;
  std::optional<DisplayOpening> opening(std::in_place, status);
  QApplication app(argc, argv);
  opening.reset();
  DecideDrawnNowhere();
  if (DrawnNowhere()) return;
  // The display's loss under the box ends the process with `status`, not with the platform's 1.
  DisplayEndWatch displayEnd([status] { EndProcess(status); });
  // Qt's and the program's own code only: the platform's libraries may be another build's.
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kProgramTitle), QString::fromStdString(text),
                  QMessageBox::Ok);
  box.exec();
}

void PrepareApplication() {
  QCoreApplication::setApplicationName(QString::fromStdString(clsApp().ProductName));
  QCoreApplication::setApplicationVersion(QString::fromStdString(VersionText()));
  InstallQtMessageBoxes();
  SetPumpEvents(PumpWindowEvents);
  // A hidden main window (automation, or Visible set False) leaves a message box as the
  // only window shown; its OK must not end the program. The main window's close ends it.
  QGuiApplication::setQuitOnLastWindowClosed(false);
}

int Main(int argc, char** argv) {
  SetRemoteControl(nullptr);
  InstanceLock lock(ProgramFolder());
  if (!lock.Acquired()) {
    // Another instance runs: end without touching a file, saying why nothing opens.
    const long pid = lock.HolderPid();
    const std::string holder = pid > 0 ? " (process " + std::to_string(pid) + ")" : "";
    std::fprintf(stderr, "velmar: Velmar is already running for the folder %s%s; this start ends\n",
                 ProgramFolder().c_str(), holder.c_str());
    return 0;
  }
  if (lock.Unavailable())
    std::fprintf(stderr, "velmar: no lock file in %s: a second instance would not be stopped\n",
                 ProgramFolder().c_str());

  setStartMode(DetectStartMode());
  FillAppInfo();
  PrepareApplication();
  // The display gone (a logout that ends the X server with the session): the close of a
  // signal, made on the main thread as soon as the platform says so, for it would end the
  // process right after.
  DisplayEndWatch displayEnd([] {
    if (frmMain* w = MainWindow()) w->CloseWithoutDisplay();
    EndProcess(0);
  });

  auto* splash = new frmSplash();
  splash->show();
  PumpEvents();
  splash->repaint();
  PumpEvents();
  const bool hosted = RunningInIde("velmar");
  if (!hosted) SetTopMost(*splash);
  PumpEvents();
  const double shownAt = GetClock().Timer();
  const double endTime = SplashEndTime(shownAt);

  auto* main = new frmMain();
  setMainWindow(main);
  CloseSignals closeSignals([main] { main->CloseBySignal(); });
  const SessionEnd sessionEnd(*main);
  if (!hosted) ClearTopMost(*splash);
  main->Form_Load(JoinCommandLine(argc, argv));
  if (!hosted) SetTopMost(*splash);
  // The wait is bounded by the steady clock too, so that a clock set back cannot hold it.
  const double waitStarted = GetClock().Monotonic();
  while (!SplashTimeIsUp(GetClock().Timer(), shownAt, endTime) && GetClock().Monotonic() - waitStarted < 3.0)
    GetClock().Sleep(0.02);
  if (!hosted) ClearTopMost(*splash);
  splash->close();
  delete splash;

  // A signal during the start-up (its dialogs and boxes ended): the close is made here,
  // before the main loop.
  if (main->CloseDecided()) main->close();
  if (main->Unloaded()) {
    DecideEndStatus(0);
    closeSignals.CloseDone();
    return 0;
  }
  // The automation class on the session bus; an activated start has its client's call
  // waiting for the name. Offered before the window shows: its first activation resumes a
  // run from its backup, and on a platform that delivers the activation inside show()
  // (minimal) the run would otherwise measure where no client can see or stop it.
  RemoteControlAdaptor remote(QDBusConnection::sessionBus(), [] { UnloadIfAutomation(); });
  const bool offered = remote.Register();
  int code = 1;
  if (StartMode() == 1 && !offered) {
    // Hidden and unreachable, the program would wait for nobody.
    std::fprintf(stderr, "velmar: started for an automation client, but the automation class cannot be offered\n");
    main->close();
  } else {
    if (StartMode() == 1) {
      // Created and activated once, never seen: shown off the screen and hidden at once.
      const int left = main->x();
      main->move(left - main->width(), main->y());
      main->show();
      main->hide();
      main->move(left, main->y());
    } else {
      main->show();
    }
    // A client that started the program and then never took an object ends it too.
    if (StartMode() == 1) remote.EndUnlessHeldWithin(kAutomationStartGraceMs);
    code = QApplication::exec();
  }
  // The window has closed: what is left ends the program, and no signal cuts it short, nor
  // the display's end.
  DecideEndStatus(code);
  closeSignals.CloseDone();
  SetRemoteControl(nullptr);
  setMainWindow(nullptr);
  delete main;
  return code;
}

}  // namespace vel
