#include "common/qt/modMake3D.h"

#include <QColor>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

namespace vel {
namespace {

// Keeps the frames of one surface and draws them after the surface has painted itself.
class FrameKeeper : public QObject {
 public:
  explicit FrameKeeper(QWidget* surface) : QObject(surface), mSurface(surface) {
    setObjectName(kName);
    surface->installEventFilter(this);
  }

  static FrameKeeper* Of(QWidget* surface) {
    QObject* child = surface->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly);
    if (auto* keeper = dynamic_cast<FrameKeeper*>(child)) return keeper;
    return new FrameKeeper(surface);
  }

  void Set(QWidget* control, int16_t style) {
    for (auto& f : mFrames)
      if (f.control == control) {
        f.style = style;
        return;
      }
    mFrames.push_back({control, style});
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != mSurface || event->type() != QEvent::Paint || mPainting) return false;
    // Let the surface paint itself first, then draw the frames over its background.
    mPainting = true;
    static_cast<QObject*>(mSurface)->event(event);
    mPainting = false;
    QPainter painter(mSurface);
    for (const auto& f : mFrames)
      if (f.control) Make3DFrame(painter, f.control->geometry(), f.style);
    return true;
  }

 private:
  static constexpr const char* kName = "velmar-3d-frames";
  struct Frame {
    QPointer<QWidget> control;
    int16_t style;
  };
  QWidget* mSurface;
  std::vector<Frame> mFrames;
  bool mPainting = false;
};

}  // namespace

void Make3DFrame(QPainter& painter, const QRect& control, int16_t style) {
  const QColor black(0, 0, 0), dark(128, 128, 128), light(224, 224, 224), white(255, 255, 255);
  QColor c[4] = {black, black, black, black};
  if (style == -1) {
    c[0] = black, c[1] = dark, c[2] = light, c[3] = white;
  } else if (style == 0) {
    c[0] = light, c[1] = white, c[2] = dark, c[3] = black;
  }
  const int l = control.x(), t = control.y(), w = control.width(), h = control.height();
  // One pixel is 15 twips: the inner ring lies one pixel outside the control, the outer
  // ring two. A line of length n covers n pixels from its start.
  struct Line {
    int x, y;
    bool horizontal;
    int length;
    int colour;
  };
  const Line lines[8] = {
      {l - 1, t - 1, true, w + 2, 0},  {l - 1, t - 1, false, h + 1, 0},
      {l - 2, t - 2, true, w + 4, 1},  {l - 2, t - 2, false, h + 3, 1},
      {l - 1, t + h, true, w + 2, 2},  {l + w, t - 1, false, h + 2, 2},
      {l - 2, t + h + 1, true, w + 4, 3}, {l + w + 1, t - 2, false, h + 4, 3},
  };
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const Line& line : lines) {
    if (line.length <= 0) continue;
    painter.setPen(QPen(c[line.colour], 0));
    if (line.horizontal)
      painter.drawLine(line.x, line.y, line.x + line.length - 1, line.y);
    else
      painter.drawLine(line.x, line.y, line.x, line.y + line.length - 1);
  }
  painter.restore();
}

void Make3DFrame(QWidget* control, QWidget* surface, int16_t style) {
  if (!control || !surface) return;
  FrameKeeper::Of(surface)->Set(control, style);
  surface->update();
}

}  // namespace vel
