#include "app/modSession.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

#include "app/frmMain.h"

namespace vel {
namespace {

// The session's restore never starts the program. A run that the session's end cut goes on
// from its resume entry, which starts the program in the run's folder with its backup; a
// restart beside it (Qt asks for one with "-session", in no folder of the user's) would take
// the folder first, with no setup, and the run would not resume.
void NeverRestart(QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); }

}  // namespace

SessionEnd::SessionEnd(frmMain& window, QObject* parent) : QObject(parent), mWindow(window) {
  // Qt sends the restart hint with the save's properties, once these have been emitted.
  connect(qApp, &QGuiApplication::commitDataRequest, this, &SessionEnd::CommitData, Qt::DirectConnection);
  connect(qApp, &QGuiApplication::saveStateRequest, this, &NeverRestart, Qt::DirectConnection);
  qApp->installEventFilter(this);
}

void SessionEnd::CommitData(QSessionManager& manager) {
  NeverRestart(manager);
  if (!mWindow.MayAskAtLogout()) return;
  // Waits for the manager's leave to ask: it comes once the clients before have answered.
  if (!manager.allowsInteraction()) return;
  // One interaction for the question, which the save's end closes: cancelled when the user
  // answered Cancel, and then the save fails. A release first would end it as not cancelled
  // and ask for a second one only to tell the cancel.
  if (mWindow.UserCancelsLogout())
    manager.cancel();
  else
    manager.release();
}

bool SessionEnd::eventFilter(QObject* watched, QEvent* event) {
  // The program's own end (the window unloaded) quits as it always does; a Quit from
  // elsewhere, the session manager's die request, is the close of a signal.
  if (watched == qApp && event->type() == QEvent::Quit && !mWindow.Unloaded()) {
    mWindow.CloseBySignal(frmMain::CloseCause::SessionManager);
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vel
