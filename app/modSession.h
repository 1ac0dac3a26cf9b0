#pragma once
// The desktop session's end as the X11 session manager asks it (Qt speaks the protocol
// whenever SESSION_MANAGER is set): first its save request, then its die request.
//
// The save request of a logout asks the save question of the setup's unsaved changes, when
// the manager lets the program ask and a user's close would ask it; Cancel cancels the
// logout through the manager. Without leave to ask, nothing is asked. The die request, which
// Qt turns into a Quit event to the application, closes the program as a signal does. Every
// save asks the manager never to restart the program: a cut run resumes from its own entry.
#include <QObject>

class QSessionManager;

namespace vel {

class frmMain;

class SessionEnd : public QObject {
 public:
  explicit SessionEnd(frmMain& window, QObject* parent = nullptr);
  SessionEnd(const SessionEnd&) = delete;
  SessionEnd& operator=(const SessionEnd&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CommitData(QSessionManager& manager);
  frmMain& mWindow;
};

}  // namespace vel
