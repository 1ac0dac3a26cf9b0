#include "app/HeldInput.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <deque>
#include <memory>

namespace vel {
namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

bool IsKey(QEvent::Type type) { return type == QEvent::KeyPress || type == QEvent::KeyRelease; }

// The object a key given now goes to: the focus of the popup or modal window on top, or of
// the window that has the focus. A modal window just shown is not the focus window yet
// (the window system says so later), but nothing else can take the key.
QObject* KeyTarget(QWindow* pressedIn) {
  QWidget* top = QApplication::activePopupWidget();
  if (!top) top = QApplication::activeModalWidget();
  if (top) return top->focusWidget() ? top->focusWidget() : top;
  QWindow* window = QGuiApplication::focusWindow();
  if (!window) window = pressedIn;
  if (!window) return nullptr;
  return window->focusObject() ? window->focusObject() : window;
}

// The window system delivers the user's input to a window (the widgets' window); held
// there, it is given again by the application itself, which is not taken for new input.
class HeldInput : public QObject {
 public:
  static HeldInput& Instance() {
    static QPointer<HeldInput> instance;
    if (!instance) instance = new HeldInput(QCoreApplication::instance());
    return *instance;
  }

  void Pump(const std::function<void()>& pump) {
    ++mHolding;
    pump();
    --mHolding;
    GiveLater();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((mHolding == 0 && mHeld.empty()) || !event->spontaneous() || !watched->isWindowType() ||
        !IsUserInput(event->type()))
      return false;
    if (event->type() == QEvent::ShortcutOverride) {
      // Taken as the window's own: the key comes as a key press, which is held, and its
      // shortcut is looked for when it is given.
      event->accept();
      return true;
    }
    // Input that comes after held input waits behind it, so that the order stays.
    mHeld.push_back({static_cast<QWindow*>(watched), std::unique_ptr<QEvent>(event->clone())});
    return true;
  }

 private:
  explicit HeldInput(QObject* parent) : QObject(parent) { QCoreApplication::instance()->installEventFilter(this); }

  void GiveLater() {
    if (mHeld.empty() || mGiving) return;
    mGiving = true;
    QTimer::singleShot(0, this, [this] {
      mGiving = false;
      GiveNext();
    });
  }

  void GiveNext() {
    // Inside a pump that holds (the loop of a read): the pump's end gives it.
    if (mHolding > 0 || mHeld.empty()) return;
    Held held = std::move(mHeld.front());
    mHeld.pop_front();
    GiveLater();
    if (IsKey(held.event->type())) {
      // A key press is looked up as a shortcut first, as the window system's is.
      if (QObject* target = KeyTarget(held.pressedIn)) QCoreApplication::sendEvent(target, held.event.get());
    } else if (held.pressedIn) {
      QCoreApplication::sendEvent(held.pressedIn, held.event.get());
    }
  }

  struct Held {
    QPointer<QWindow> pressedIn;
    std::unique_ptr<QEvent> event;
  };
  int mHolding = 0;
  bool mGiving = false;
  std::deque<Held> mHeld;
};

}  // namespace

void PumpHoldingInput(const std::function<void()>& pump) { HeldInput::Instance().Pump(pump); }

}  // namespace vel
