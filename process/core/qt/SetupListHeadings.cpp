#include "process/core/qt/SetupListHeadings.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "common/qt/modMake3D.h"
#include "process/core/qt/SetupListTable.h"

namespace vel::process {

namespace {

// A small filled triangle, 8 x 7 pixels (120 x 105 twips), pointing up or down.
QPixmap Arrow(bool up) {
  QPixmap pixmap(8, 7);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(64, 64, 64));
  const QPolygon triangle = up ? QPolygon({QPoint(0, 6), QPoint(7, 6), QPoint(4, 0), QPoint(3, 0)})
                               : QPolygon({QPoint(0, 0), QPoint(7, 0), QPoint(4, 6), QPoint(3, 6)});
  p.drawPolygon(triangle);
  return pixmap;
}

}  // namespace

SetupListHeadings::SetupListHeadings(SetupListTable* table, const std::array<QString, 3>& captions,
                                     bool sortMarks, QWidget* parent)
    : QWidget(parent), mTable(table) {
  imlSort["up"] = Arrow(true);
  imlSort["down"] = Arrow(false);
  mStrip = new QWidget(this);
  const int h = fontMetrics().height() + 4;
  for (size_t k = 0; k < 3; ++k) {
    auto* label = new QLabel(captions[k], mStrip);
    label->setBuddy(table);
    label->setIndent(2);
    label->installEventFilter(this);
    lblParameters[k] = label;
    if (sortMarks) {
      imgSort[k] = new QLabel(mStrip);
      imgSort[k]->setFixedSize(8, 7);
      imgSort[k]->installEventFilter(this);
    }
    // Raised headings on a sunken strip.
    Make3DFrame(label, mStrip, 0);
  }
  Make3DFrame(mStrip, this, -1);
  setFixedHeight(h + 8);
  table->installEventFilter(this);
  table->viewport()->installEventFilter(this);
  connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { Relayout(); });
}

void SetupListHeadings::SetMarks(const SortMarks& tags) {
  mTags = tags;
  for (size_t k = 0; k < 3; ++k) {
    if (!imgSort[k]) continue;
    const auto it = imlSort.find(tags[k]);
    if (it == imlSort.end())
      imgSort[k]->clear();
    else
      imgSort[k]->setPixmap(it->second);
  }
}

bool SetupListHeadings::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    for (int k = 0; k < 3; ++k) {
      const auto kk = static_cast<size_t>(k);
      if ((watched == lblParameters[kk] || (imgSort[kk] && watched == imgSort[kk])) &&
          mouse->button() == Qt::LeftButton) {
        emit HeadingClicked(k);
        return true;
      }
    }
  }
  // The type first: the table's destruction sends its viewport's last events while the
  // table is no scroll area any more.
  if (event->type() == QEvent::Resize && mTable && (watched == mTable || watched == mTable->viewport())) Relayout();
  return false;
}

void SetupListHeadings::resizeEvent(QResizeEvent*) { Relayout(); }

void SetupListHeadings::Relayout() {
  mStrip->setGeometry(2, 2, width() - 4, height() - 4);
  if (!mTable) return;
  const int h = mStrip->height() - 4;
  // The table stands right under the strip with the same left edge: a heading spans its
  // column, two pixels in on either side for the frames.
  const int offset = mTable->frameWidth() + mTable->viewport()->x() - 2;
  for (int k = 0; k < 3; ++k) {
    const auto kk = static_cast<size_t>(k);
    int x = offset + mTable->columnViewportPosition(k);
    int w = mTable->columnWidth(k);
    if (k == 2) w = mStrip->width() - x;  // the last heading runs over the scroll bar
    lblParameters[kk]->setGeometry(x + 2, 2, std::max(0, w - 4), h);
    if (imgSort[kk]) {
      imgSort[kk]->move(x + w - 14, 2 + (h - 7) / 2);
      imgSort[kk]->raise();
    }
  }
  mStrip->update();
  update();
}

}  // namespace vel::process
