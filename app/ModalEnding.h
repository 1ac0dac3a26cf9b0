#pragma once
// The ending of every modal window once the program's close has been decided: nobody is
// left to answer them, and the close must not wait behind one. Every dialog and box the
// program shows is an application-modal window run by its own loop (the program's
// dialogs, the message boxes, the plug-ins' Setup dialogs, the file dialogs), so one filter
// on the application sees them all, whoever shows them: those open when the close is
// decided are ended then, and one shown later is ended as soon as its loop runs.
#include <QObject>

#include <functional>
#include <set>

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

  // The close has just been decided: every modal window open is ended.
  void EndOpen();
  // A modal window has been shown and not yet destroyed. The program's windows are objects
  // of the function that shows them, destroyed once their loop has returned: while one
  // exists, a frame of its loop or of its caller lies below.
  bool AnyOpen() const { return !mOpen.empty(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Queued, so that a window shown before its loop has started ends inside that loop.
  void EndLater(QWidget* window);
  void Track(QWidget* window);

  std::function<bool()> mDecided;
  std::function<void()> mAllEnded;
  std::set<const QObject*> mOpen;
};

}  // namespace vel
