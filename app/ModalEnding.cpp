#include "app/ModalEnding.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "app/modDisplay.h"

namespace vel {
namespace {

bool IsModalWindow(const QWidget* w) { return w->isWindow() && w->isModal(); }

void End(QWidget* window) {
  // Answered meanwhile, by its user or by an earlier ending.
  if (!window->isVisible()) return;
  if (auto* own = dynamic_cast<EndsUnasked*>(window)) {
    own->EndUnasked();
  } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
    // A message box's loop returns no button for it: its caller takes the answer of
    // Escape, as for the close box.
    dialog->reject();
  } else {
    window->close();
  }
}

}  // namespace

ModalEnding::ModalEnding(std::function<bool()> decided, std::function<void()> allEnded, QObject* parent)
    : QObject(parent), mDecided(std::move(decided)), mAllEnded(std::move(allEnded)) {
  QCoreApplication::instance()->installEventFilter(this);
}

void ModalEnding::EndOpen(When when) {
  // A display that has gone shows nothing to end, and its windows are not touched.
  if (DisplayGone()) return;
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && IsModalWindow(w)) {
      Track(w);
      if (when == When::Now)
        End(w);
      else
        EndLater(w);
    }
}

bool ModalEnding::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    if (IsModalWindow(w)) {
      Track(w);
      if (mDecided()) {
        EndLater(w);
      } else if (DrawnNowhere()) {
        // Nobody sees it to answer it: it ends as when the close has been decided.
        std::fprintf(stderr, "velmar: the dialog \"%s\" is drawn nowhere: it ends unanswered\n",
                     w->windowTitle().toUtf8().constData());
        EndLater(w);
      }
    }
  } else if (event->type() == QEvent::Hide && watched->isWidgetType()) {
    // Hidden by its answer, not minimised (a minimised window stays visible).
    if (!static_cast<QWidget*>(watched)->isVisible()) Ended(watched);
  }
  return QObject::eventFilter(watched, event);
}

void ModalEnding::EndLater(QWidget* window) {
  QPointer<QWidget> guard(window);
  QTimer::singleShot(0, window, [guard] {
    if (guard) End(guard);
  });
}

void ModalEnding::Track(QWidget* window) {
  if (mOpen.count(window)) return;
  mOpen[window] = connect(window, &QObject::destroyed, this, [this](QObject* gone) { Ended(gone); });
}

void ModalEnding::Ended(const QObject* window) {
  const auto open = mOpen.find(window);
  if (open == mOpen.end()) return;
  disconnect(open->second);
  mOpen.erase(open);
  if (mOpen.empty() && mDecided()) QTimer::singleShot(0, this, [this] { mAllEnded(); });
}

}  // namespace vel
