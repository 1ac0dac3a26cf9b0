#include "app/ResultsGridView.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace vel {

// A header of the scrolling view that draws nothing: it keeps the geometry of the columns
// (rows) as every table header does, and its thickness is the room of the band over it.
class BandRoom : public QHeaderView {
 public:
  BandRoom(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
  }
  void SetThickness(int thickness) {
    if (thickness == mThickness) return;
    mThickness = thickness;
    updateGeometry();
  }
  int Thickness() const { return mThickness; }
  QSize sizeHint() const override {
    return orientation() == Qt::Horizontal ? QSize(0, mThickness) : QSize(mThickness, 0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {}

 private:
  int mThickness = 0;
};

// One part of the fixed lines: a table view over the grid's model and selection that never
// scrolls on its own. The band of fixed rows takes the cells' offset across, the band of
// fixed columns their offset down; the wheel over a band scrolls the cells.
class FixedBand : public QTableView {
 public:
  explicit FixedBand(ResultsGridView* grid) : QTableView(grid), mGrid(grid) {
    setFrameShape(QFrame::NoFrame);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAutoScroll(false);
    setCornerButtonEnabled(false);
    hide();
  }

 protected:
  void updateGeometries() override {
    QTableView::updateGeometries();
    mGrid->FollowCells(this);
  }
  void paintEvent(QPaintEvent* event) override {
    mGrid->FollowCells(this);
    QTableView::paintEvent(event);
  }
  void wheelEvent(QWheelEvent* event) override { QCoreApplication::sendEvent(mGrid->viewport(), event); }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
  void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

 private:
  ResultsGridView* mGrid;
};

ResultsGridView::ResultsGridView(QWidget* parent) : QTableView(parent) {
  mTopRoom = new BandRoom(Qt::Horizontal, this);
  mLeftRoom = new BandRoom(Qt::Vertical, this);
  setHorizontalHeader(mTopRoom);
  setVerticalHeader(mLeftRoom);
  mTopRoom->hide();
  mLeftRoom->hide();
  setCornerButtonEnabled(false);
  for (auto& band : mBands) band = new FixedBand(this);
  // A width or height set on the scrolling view directly reaches the band that follows it.
  connect(mTopRoom, &QHeaderView::sectionResized, this,
          [this](int column, int, int width) { mBands[FixedRowsBand]->setColumnWidth(column, width); });
  connect(mLeftRoom, &QHeaderView::sectionResized, this,
          [this](int row, int, int height) { mBands[FixedColumnsBand]->setRowHeight(row, height); });
}

void ResultsGridView::setModel(QAbstractItemModel* model) {
  QTableView::setModel(model);
  for (QTableView* band : mBands) {
    band->setModel(model);
    band->setSelectionModel(selectionModel());
  }
}

void ResultsGridView::SetFixed(int rows, int columns) {
  if (!model()) return;
  const int rowCount = model()->rowCount(), columnCount = model()->columnCount();
  rows = std::clamp(rows, 0, rowCount);
  columns = std::clamp(columns, 0, columnCount);
  const int rowsBefore = std::min(std::max(rows, mFixedRows), rowCount);
  const int columnsBefore = std::min(std::max(columns, mFixedColumns), columnCount);
  mFixedRows = rows;
  mFixedColumns = columns;
  QTableView* top = mBands[FixedRowsBand];
  QTableView* left = mBands[FixedColumnsBand];
  // Given again, a default would bring every section of the band back to it.
  for (QTableView* band : mBands)
    for (auto [own, grids] : {std::pair{band->horizontalHeader(), horizontalHeader()},
                              std::pair{band->verticalHeader(), verticalHeader()}}) {
      const int size = grids->defaultSectionSize();
      if (own->defaultSectionSize() != size) own->setDefaultSectionSize(size);
    }
  for (int r = 0; r < rowsBefore; ++r) {
    setRowHidden(r, r < rows);
    left->setRowHidden(r, r < rows);
  }
  for (int c = 0; c < columnsBefore; ++c) {
    setColumnHidden(c, c < columns);
    top->setColumnHidden(c, c < columns);
  }
  UpdateBandRoom();
}

int ResultsGridView::ColWidth(int column) const {
  if (mBatches > 0 && column >= 0 && column < static_cast<int>(mWidths.size()))
    return mWidths[static_cast<size_t>(column)];
  return PartsColWidth(column);
}

int ResultsGridView::PartsColWidth(int column) const {
  return column < mFixedColumns ? mBands[FixedColumnsBand]->columnWidth(column) : columnWidth(column);
}

void ResultsGridView::SetColWidth(int column, int width) {
  if (mBatches > 0 && column >= 0 && column < static_cast<int>(mWidths.size())) {
    mWidths[static_cast<size_t>(column)] = width;
    return;
  }
  setColumnWidth(column, width);
  for (QTableView* band : mBands) band->setColumnWidth(column, width);
  if (column < mFixedColumns) UpdateBandRoom();
}

ResultsGridView::WidthBatch::WidthBatch(ResultsGridView& grid) : mGrid(grid) {
  if (mGrid.mBatches++ > 0) return;
  const int columns = mGrid.model() ? mGrid.model()->columnCount() : 0;
  mGrid.mWidths.resize(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c) mGrid.mWidths[static_cast<size_t>(c)] = mGrid.PartsColWidth(c);
}

ResultsGridView::WidthBatch::~WidthBatch() {
  if (--mGrid.mBatches > 0) return;
  const std::vector<int> widths = std::move(mGrid.mWidths);
  mGrid.mWidths.clear();
  mGrid.ApplyWidths(widths);
}

void ResultsGridView::ApplyWidths(const std::vector<int>& widths) {
  // A header that does not repaint only keeps each width it is given; where the columns
  // start it works out once, when that is next asked.
  std::vector<QHeaderView*> held;
  for (QHeaderView* header : {horizontalHeader(), mBands[FixedRowsBand]->horizontalHeader(),
                              mBands[FixedColumnsBand]->horizontalHeader(), mBands[Corner]->horizontalHeader()})
    if (header->updatesEnabled()) {
      header->setUpdatesEnabled(false);
      held.push_back(header);
    }
  bool fixedChanged = false;
  const int columns = std::min(static_cast<int>(widths.size()), model() ? model()->columnCount() : 0);
  for (int c = 0; c < columns; ++c) {
    const int width = widths[static_cast<size_t>(c)];
    if (c < mFixedColumns && width != PartsColWidth(c)) fixedChanged = true;
    setColumnWidth(c, width);
    for (QTableView* band : mBands) band->setColumnWidth(c, width);
  }
  for (QHeaderView* header : held) header->setUpdatesEnabled(true);
  if (fixedChanged) UpdateBandRoom();
}

int ResultsGridView::RowHeight(int row) const {
  return row < mFixedRows ? mBands[FixedRowsBand]->rowHeight(row) : rowHeight(row);
}

int ResultsGridView::LeftCol() const { return columnAt(0); }

int ResultsGridView::TopRow() const { return rowAt(0); }

void ResultsGridView::UpdateBandRoom() {
  int height = 0, width = 0;
  for (int r = 0; r < mFixedRows; ++r) height += mBands[FixedRowsBand]->rowHeight(r);
  for (int c = 0; c < mFixedColumns; ++c) width += mBands[FixedColumnsBand]->columnWidth(c);
  mTopRoom->SetThickness(height);
  mLeftRoom->SetThickness(width);
  mTopRoom->setVisible(height > 0);
  mLeftRoom->setVisible(width > 0);
  updateGeometries();
}

void ResultsGridView::updateGeometries() {
  QTableView::updateGeometries();
  PlaceBands();
}

void ResultsGridView::PlaceBands() {
  const bool rowsShown = mFixedRows > 0 && !mTopRoom->isHidden();
  const bool columnsShown = mFixedColumns > 0 && !mLeftRoom->isHidden();
  const QRect above = mTopRoom->geometry();
  const QRect beside = mLeftRoom->geometry();
  const std::array<std::pair<bool, QRect>, 3> places{{{rowsShown, above},
                                                      {columnsShown, beside},
                                                      {rowsShown && columnsShown,
                                                       QRect(beside.x(), above.y(), beside.width(), above.height())}}};
  for (size_t i = 0; i < mBands.size(); ++i) {
    QTableView* band = mBands[i];
    const auto& [shown, place] = places[i];
    if (shown) {
      if (band->geometry() != place) band->setGeometry(place);
      band->show();
      band->raise();
      FollowCells(band);
    } else {
      band->hide();
    }
  }
}

void ResultsGridView::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  if (dx) FollowCells(mBands[FixedRowsBand]);
  if (dy) FollowCells(mBands[FixedColumnsBand]);
}

void ResultsGridView::FollowCells(QTableView* band) {
  QHeaderView* header = nullptr;
  int offset = 0;
  if (band == mBands[FixedRowsBand]) {
    header = band->horizontalHeader();
    offset = horizontalHeader()->offset();
  } else if (band == mBands[FixedColumnsBand]) {
    header = band->verticalHeader();
    offset = verticalHeader()->offset();
  }
  if (!header || header->offset() == offset) return;
  header->setOffset(offset);
  band->viewport()->update();
}

int ResultsGridView::TextWidth(const std::string& text) {
  // Few enough texts to stay in the processor's cache. The texts that repeat over a channel
  // list (readings, units, marks) are found at once; those of one channel only (its number,
  // frequency, name) fill the table and are shaped again after it is cleared. A table that
  // kept every channel's own texts would cost each look-up more the longer the list is.
  constexpr size_t kMostTexts = 1 << 12;
  if (font() != mWidthsFont || mTextWidths.size() >= kMostTexts) {
    mTextWidths.clear();
    mWidthsFont = font();
  }
  const auto known = mTextWidths.find(text);
  if (known != mTextWidths.end()) return known->second;
  const int width = fontMetrics().horizontalAdvance(QString::fromStdString(text));
  mTextWidths.emplace(text, width);
  return width;
}

}  // namespace vel
