#pragma once
// The ending of every modal window once the program's close has been decided: nobody is
// left to answer them, and the close must not wait behind one. Every dialog and box the
// program shows is an application-modal window run by its own loop (the program's
// dialogs, the message boxes, the plug-ins' Setup dialogs, the file dialogs), so one filter
// on the application sees them all, whoever shows them: those open when the close is
// decided are ended then, and one shown later is ended as soon as its loop runs. Where the
// windows are drawn nowhere (DrawnNowhere) every one is ended so as soon as its loop runs,
// and a line on stderr names it.
#include <QObject>

#include <functional>
#include <map>

class QWidget;

namespace vel {

// A dialog of the program that has its own ending for a close: the answer that asks
// nothing and loses nothing (the notes as they stand, say). Any other dialog ends as its
// Escape ends it; a message box with its Escape answer (Cancel, No, or its only button).
class EndsUnasked {
 public:
  virtual ~EndsUnasked() = default;
  virtual void EndUnasked() = 0;
};

class ModalEnding : public QObject {
 public:
  // `decided` says whether the close has been decided. `allEnded` runs, queued, when the
  // last modal window open while it is decided has gone.
  ModalEnding(std::function<bool()> decided, std::function<void()> allEnded, QObject* parent = nullptr);
  ModalEnding(const ModalEnding&) = delete;
  ModalEnding& operator=(const ModalEnding&) = delete;

  // Every modal window open is ended: later, in their own loops, when the close has just
  // been decided; now, before a question that the session manager's logout asks over them.
  enum class When { Later, Now };
  void EndOpen(When when = When::Later);
  // A modal window has been shown and has neither been hidden nor destroyed: while one is
  // open, a frame of its loop lies below. A window that is hidden has ended, also when
  // whoever showed it keeps it to show again (a plug-in may keep its own dialog).
  bool AnyOpen() const { return !mOpen.empty(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Queued, so that a window shown before its loop has started ends inside that loop.
  void EndLater(QWidget* window);
  void Track(QWidget* window);
  void Ended(const QObject* window);

  std::function<bool()> mDecided;
  std::function<void()> mAllEnded;
  // Each open window with the connection that sees it destroyed while it is still open.
  std::map<const QObject*, QMetaObject::Connection> mOpen;
};

}  // namespace vel
