#pragma once
// SIGTERM, SIGHUP and SIGINT as a close of the program. A session's end sends SIGTERM and
// at once SIGHUP (the kernel may hand them over SIGHUP first), a closing terminal SIGHUP
// alone, Ctrl+C SIGINT. The signal handler only writes a byte to a pipe, and the event loop
// reads it and runs the close. A SIGHUP is never more than that close: with or after any of
// the signals it is the same close going on. A second SIGTERM or SIGINT ends the program at
// once, by the signal. A signal the program was started with ignored (nohup, a script's
// background job) stays ignored.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace vel {

class CloseSignals : public QObject {
 public:
  // `close` runs in the event loop for the first of the signals; one object at a time.
  explicit CloseSignals(std::function<void()> close, QObject* parent = nullptr);
  // The dispositions found at the start again, unless the close has been done.
  ~CloseSignals() override;
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

  // The close has been made: the three signals are ignored from now until the process has
  // ended, so that one that comes while the program ends (a logout's SIGHUP after its
  // SIGTERM) cannot turn a clean close into a kill.
  void CloseDone();

  // False when the pipe or the handlers could not be set up (said on stderr).
  bool Installed() const { return mNotifier != nullptr; }

 private:
  std::function<void()> mClose;
  QSocketNotifier* mNotifier = nullptr;
  bool mDone = false;
};

}  // namespace vel
