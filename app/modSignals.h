#pragma once
// SIGTERM (sent at logout and shutdown) and SIGINT as a close of the program: the signal
// handler only writes a byte to a pipe, and the event loop reads it and runs the close. A
// second signal ends the program at once, by the signal.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace vel {

class CloseSignals : public QObject {
 public:
  // `close` runs in the event loop for the first of the signals; one object at a time.
  explicit CloseSignals(std::function<void()> close, QObject* parent = nullptr);
  // The signals' default action again.
  ~CloseSignals() override;
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

  // False when the pipe or the handlers could not be set up (said on stderr).
  bool Installed() const { return mNotifier != nullptr; }

 private:
  std::function<void()> mClose;
  QSocketNotifier* mNotifier = nullptr;
};

}  // namespace vel
