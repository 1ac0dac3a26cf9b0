#include "app/modSession.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

#include "app/frmMain.h"

namespace vel {

SessionEnd::SessionEnd(frmMain& window, QObject* parent) : QObject(parent), mWindow(window) {
  connect(qApp, &QGuiApplication::commitDataRequest, this, &SessionEnd::CommitData, Qt::DirectConnection);
  qApp->installEventFilter(this);
}

void SessionEnd::CommitData(QSessionManager& manager) {
  if (!mWindow.MayAskAtLogout()) return;
  // Waits for the manager's leave to ask: it comes once the clients before have answered.
  if (!manager.allowsInteraction()) return;
  if (!mWindow.AnswerLogout()) manager.cancel();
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
