/*
 * Draws a small frameless start window of fixed size. The constructor centres it and lays out its
 * text labels, and the paint handler fills the background and frame behind them. Two free
 * functions raise a window above the others or put it back, leaving it shown if it was shown
 * before.
 */
#include "app/frmSplash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include "app/clsApp.h"

namespace vel {
namespace {

// The parent owns the label and deletes it with itself; the transparent background lets the
// painted gradient show behind the text.
QLabel* MakeLabel(QWidget* parent, const std::string& text, int x, int y, int w, int h, int pointSize,
                  bool bold) {
  auto* label = new QLabel(QString::fromStdString(text), parent);
  label->setGeometry(x, y, w, h);
  QFont font = label->font();
  font.setPointSize(pointSize);
  font.setBold(bold);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("color: #10203a; background: transparent;"));
  return label;
}

}  // namespace

frmSplash::frmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmSplash"));
  setFixedSize(497, 314);
  // Without a primary screen the position is left to the platform. On an unreserved 1920 by 1080
  // screen the centres are (959, 539) and (248, 156), so the window goes to (711, 383).
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - rect().center());
  }
  const clsAppInfo& app = clsApp();
  // Labels show their text literally, so the ampersands need no doubling here; the
  // doubled form is what a caption that takes "&" for an access key would need.
  lblProductName = MakeLabel(this, app.Title, 40, 60, 420, 48, 28, true);
  lblVersion = MakeLabel(this, "Version " + VersionText(), 40, 118, 420, 22, 11, false);
  lblPlatform = MakeLabel(this, PlatformText(), 40, 142, 420, 22, 11, false);
  lblCompanyProduct = MakeLabel(this, app.CompanyName, 40, 230, 420, 20, 9, false);
  lblCopyright = MakeLabel(this, app.LegalCopyright, 40, 252, 420, 20, 9, false);
}

void frmSplash::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Only a screen deeper than 8 bits gets the gradient; otherwise a flat grey is painted.
  if (screen && screen->depth() > 8) {
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0xdf, 0xe8, 0xf4));
    g.setColorAt(1, QColor(0x9c, 0xb4, 0xd6));
    p.fillRect(rect(), g);
  } else {
    p.fillRect(rect(), QColor(0xc0, 0xc0, 0xc0));
  }
  // An etched frame: white, then dark grey one pixel up and left.
  p.setPen(Qt::white);
  p.drawRect(QRect(QPoint(10, 11), QPoint(477, 294)));
  p.setPen(Qt::darkGray);
  p.drawRect(QRect(QPoint(9, 10), QPoint(477, 294)));
}

void frmSplash::mousePressEvent(QMouseEvent*) {}

// Changing a window flag hides a visible window in Qt, so visibility is read before the change and
// the window shown again after it. A hidden window stays hidden.
void SetTopMost(QWidget& window) {
  const bool visible = window.isVisible();
  window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (visible) window.show();
}

void ClearTopMost(QWidget& window) {
  const bool visible = window.isVisible();
  window.setWindowFlag(Qt::WindowStaysOnTopHint, false);
  if (visible) window.show();
}

}  // namespace vel
