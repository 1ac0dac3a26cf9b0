#include "app/HeldInput.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <deque>
#include <functional>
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

// A press the window system follows with a double click. The widgets' window gives it to
// no widget, the double click stands for it, but takes it for the press whose release it
// gives (without it a double click's release reaches nobody). Made anew, it keeps that mark:
// a copy of the press as the window system made it, with the point and the device made anew.
bool MadeDoubleClick(const QEvent& event) {
  const auto* m = dynamic_cast<const QMouseEvent*>(&event);
  return m && m->type() == QEvent::MouseButtonPress && m->flags().testFlag(Qt::MouseEventCreatedDoubleClick);
}

class DoubleClickPress : public QMouseEvent {
 public:
  DoubleClickPress(const QMouseEvent& marked, const QMouseEvent& made) : QMouseEvent(marked) {
    point(0) = made.points().front();
    m_dev = made.device();
  }
};

// The event to give for `event`, made when it is given. A mouse or wheel event shares its
// point with the pointing device, whose every later event rewrites that point's positions:
// a copy kept meanwhile would come with the positions of input made after it (a click's
// release where the pointer went next, off the button it was made on). Such an event is
// kept as values of its own and made anew, as the window system makes each.
std::function<std::unique_ptr<QEvent>()> Kept(const QEvent& event) {
  using Made = std::unique_ptr<QEvent>;
  if (const auto* m = dynamic_cast<const QMouseEvent*>(&event)) {
    const QEvent::Type type = m->type();
    const QPointF at = m->position(), scene = m->scenePosition(), global = m->globalPosition();
    const Qt::MouseButton button = m->button();
    const Qt::MouseButtons buttons = m->buttons();
    const Qt::KeyboardModifiers modifiers = m->modifiers();
    const Qt::MouseEventSource source = m->source();
    const QPointer<const QPointingDevice> device(m->pointingDevice());
    const quint64 time = m->timestamp();
    const std::shared_ptr<const QMouseEvent> marked(MadeDoubleClick(event) ? m->clone() : nullptr);
    return [=]() -> Made {
      auto made = std::make_unique<QMouseEvent>(type, at, scene, global, button, buttons, modifiers, source,
                                                device ? device.data() : QPointingDevice::primaryPointingDevice());
      made->setTimestamp(time);
      if (marked) return std::make_unique<DoubleClickPress>(*marked, *made);
      return made;
    };
  }
  if (const auto* w = dynamic_cast<const QWheelEvent*>(&event)) {
    const QPointF at = w->position(), global = w->globalPosition();
    const QPoint pixels = w->pixelDelta(), angle = w->angleDelta();
    const Qt::MouseButtons buttons = w->buttons();
    const Qt::KeyboardModifiers modifiers = w->modifiers();
    const Qt::ScrollPhase phase = w->phase();
    const bool inverted = w->inverted();
    const Qt::MouseEventSource source = w->source();
    const QPointer<const QPointingDevice> device(w->pointingDevice());
    const quint64 time = w->timestamp();
    return [=]() -> Made {
      auto made = std::make_unique<QWheelEvent>(at, global, pixels, angle, buttons, modifiers, phase, inverted, source,
                                                device ? device.data() : QPointingDevice::primaryPointingDevice());
      made->setTimestamp(time);
      return made;
    };
  }
  std::shared_ptr<const QEvent> copy(event.clone());
  return [copy]() -> Made { return Made(copy->clone()); };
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
    mHeld.push_back({static_cast<QWindow*>(watched), Kept(*event)});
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
    const std::unique_ptr<QEvent> event = held.make();
    if (IsKey(event->type())) {
      // A key press is looked up as a shortcut first, as the window system's is.
      if (QObject* target = KeyTarget(held.pressedIn)) QCoreApplication::sendEvent(target, event.get());
    } else if (held.pressedIn) {
      QCoreApplication::sendEvent(held.pressedIn, event.get());
    }
  }

  struct Held {
    QPointer<QWindow> pressedIn;
    std::function<std::unique_ptr<QEvent>()> make;
  };
  int mHolding = 0;
  bool mGiving = false;
  std::deque<Held> mHeld;
};

}  // namespace

void PumpHoldingInput(const std::function<void()>& pump) { HeldInput::Instance().Pump(pump); }

}  // namespace vel
