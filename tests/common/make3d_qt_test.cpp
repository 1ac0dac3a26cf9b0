// The 3-D frame on an offscreen surface: colours, placement, crossings, and that the
// surface keeps it through repaints.
#include "common/qt/modMake3D.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QWidget>

#include "common/qt/QtListControls.h"
#include "support/QtTestApp.h"

namespace vel {
namespace {

VELMAR_QT_TEST_APP("common_qt_tests");

const QRgb kBlack = qRgb(0, 0, 0), kDark = qRgb(128, 128, 128), kLight = qRgb(224, 224, 224),
           kWhite = qRgb(255, 255, 255), kBack = qRgb(10, 100, 200);

struct Surface {
  QWidget panel;
  QWidget* control;
  explicit Surface(QRect geometry) {
    panel.resize(200, 100);
    panel.setAutoFillBackground(true);
    QPalette p = panel.palette();
    p.setColor(QPalette::Window, QColor(kBack));
    panel.setPalette(p);
    control = new QWidget(&panel);
    control->setGeometry(geometry);
  }
  QRgb At(int x, int y) { return panel.grab().toImage().pixel(x, y); }
};

TEST(Make3DFrame, DrawsTheRaisedAndSunkenRings) {
  const struct {
    int16_t style;
    QRgb innerTopLeft, outerTopLeft, innerBottomRight, outerBottomRight;
  } cases[] = {
      {0, kLight, kWhite, kDark, kBlack},
      {-1, kBlack, kDark, kLight, kWhite},
      {5, kBlack, kBlack, kBlack, kBlack},
  };
  for (const auto& c : cases) {
    Surface s(QRect(30, 30, 100, 20));  // left 30 .. 129, top 30 .. 49
    Make3DFrame(s.control, &s.panel, c.style);
    const QImage img = s.panel.grab().toImage();
    EXPECT_EQ(img.pixel(60, 29), c.innerTopLeft) << c.style;
    EXPECT_EQ(img.pixel(29, 40), c.innerTopLeft);
    EXPECT_EQ(img.pixel(60, 28), c.outerTopLeft);
    EXPECT_EQ(img.pixel(28, 40), c.outerTopLeft);
    EXPECT_EQ(img.pixel(60, 50), c.innerBottomRight);
    EXPECT_EQ(img.pixel(130, 40), c.innerBottomRight);
    EXPECT_EQ(img.pixel(60, 51), c.outerBottomRight);
    EXPECT_EQ(img.pixel(131, 40), c.outerBottomRight);
    // Where lines cross, the later one stays: the inner bottom line over the inner left,
    // the inner right over the inner top, the outer bottom and right over the outer top.
    EXPECT_EQ(img.pixel(29, 50), c.innerBottomRight);
    EXPECT_EQ(img.pixel(130, 29), c.innerBottomRight);
    EXPECT_EQ(img.pixel(28, 51), c.outerBottomRight);
    EXPECT_EQ(img.pixel(131, 28), c.outerBottomRight);
    EXPECT_EQ(img.pixel(27, 40), kBack);  // nothing further out
    EXPECT_EQ(img.pixel(132, 40), kBack);
    EXPECT_EQ(img.pixel(60, 52), kBack);
  }
}

TEST(Make3DFrame, PutsTheOuterRingOnTheEdgeOfThePanel) {
  Surface s(QRect(2, 2, 50, 10));  // 30 twips from the panel's corner
  Make3DFrame(s.control, &s.panel, -1);
  EXPECT_EQ(s.At(0, 0), kDark);
  EXPECT_EQ(s.At(20, 0), kDark);
}

TEST(Make3DFrame, KeepsTheFrameThroughRepaintsAndMoves) {
  Surface s(QRect(30, 30, 100, 20));
  Make3DFrame(s.control, &s.panel, 0);
  Make3DFrame(s.control, &s.panel, -1);  // the same control: its style replaced
  s.panel.repaint();
  EXPECT_EQ(s.At(60, 29), kBlack);
  s.control->move(40, 40);
  EXPECT_EQ(s.At(60, 39), kBlack);
  EXPECT_EQ(s.At(60, 29), kBack);
}

TEST(ListControls, LooksUpComboBoxEntries) {
  QComboBox combo;
  EXPECT_EQ(FindItemByText(combo, "dBm"), -1);
  combo.addItem("dBuV", 1);
  combo.addItem("dBm", 7);
  combo.addItem("dBm", 8);
  EXPECT_EQ(FindItemByText(combo, "dBm"), 1);
  EXPECT_EQ(FindItemByText(combo, "DBM"), -1);
  EXPECT_EQ(FindItemByData(combo, 8), 2);
  EXPECT_EQ(FindItemByData(combo, 9), -1);
}

}  // namespace
}  // namespace vel
