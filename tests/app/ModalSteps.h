#pragma once
// The program's modal windows as a user meets them: each is really shown (exec), and the
// steps answer them in the order they open. A step is given the window on top once it is
// new, from an event of its own, so that a step whose action opens a further window (the
// question a file dialog asks before it replaces a file) does not hold that one up.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/ModalDialogs.h"

namespace vel::test {

class ModalSteps {
 public:
  using Step = std::function<void(QWidget* window)>;

  explicit ModalSteps(std::vector<Step> steps) : mSteps(std::move(steps)) {
    mStarted.start();
    QObject::connect(&mPoll, &QTimer::timeout, [this] { Poll(); });
    mPoll.start(10);
  }
  ModalSteps(const ModalSteps&) = delete;
  ModalSteps& operator=(const ModalSteps&) = delete;

  // How many steps have run.
  size_t Done() const { return mNext; }

  // The button of `window` whose text is `text` ("OK", "&Yes"), or nullptr.
  static QAbstractButton* Button(QWidget* window, const QString& text) {
    for (auto* b : window->findChildren<QAbstractButton*>())
      if (b->text() == text && b->isVisible()) return b;
    return nullptr;
  }

 private:
  void Poll() {
    QWidget* top = QApplication::activeModalWidget();
    bool seen = false;
    for (const auto& w : mSeen) seen = seen || w == top;
    if (!top || seen) {
      // A window that no step closes would hold the test for ever.
      if (top && mStarted.elapsed() > 60000) {
        ADD_FAILURE() << "a modal window stayed open: " << top->metaObject()->className();
        top->close();
      }
      return;
    }
    mSeen.emplace_back(top);
    if (mNext >= mSteps.size()) {
      ADD_FAILURE() << "a modal window no step expected: " << top->metaObject()->className();
      top->close();
      return;
    }
    const Step step = mSteps[mNext++];
    QPointer<QWidget> window(top);
    QTimer::singleShot(0, top, [step, window] {
      if (window) step(window);
    });
  }

  std::vector<Step> mSteps;
  size_t mNext = 0;
  std::vector<QPointer<QWidget>> mSeen;  // a window once answered stays answered
  QTimer mPoll;
  QElapsedTimer mStarted;
  // The program's own dialogs are shown as a user sees them, not answered by the fixture.
  ScopedModalHandler mShown{[](QDialog& dialog) { dialog.exec(); }};
};

}  // namespace vel::test
