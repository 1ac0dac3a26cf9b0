#pragma once
// The results grid's view: the cells scroll while the grid's leading fixed rows and columns
// (the caption line and the fixed types) stay where they are. The scrolling view leaves the
// fixed lines out; three views over the same model and selection show them in the places
// of the view's own header views: a band of the fixed rows above the cells (it follows the
// cells across), a band of the fixed columns left of them (it follows the cells down) and
// the corner where the two meet. The headers themselves only hold the bands' room.
#include <QTableView>

#include <QFont>

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace vel {

class ResultsGridView : public QTableView {
  Q_OBJECT
 public:
  explicit ResultsGridView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;

  // The leading rows and columns that stay in place, taken afresh after every change of the
  // model's shape (a reset forgets which lines were fixed).
  void SetFixed(int rows, int columns);
  int FixedRows() const { return mFixedRows; }
  int FixedColumns() const { return mFixedColumns; }

  // A column's width (pixels) wherever it is shown; setting it sets it in every part.
  int ColWidth(int column) const;
  void SetColWidth(int column, int width);
  // While a batch is open, ColWidth and SetColWidth work on widths the batch keeps, and the
  // end of the last batch open hands them to every part at once. One at a time, each width
  // that changes makes a header work out where every column before it starts, which a fill
  // of a long channel list pays once per column.
  class WidthBatch {
   public:
    explicit WidthBatch(ResultsGridView& grid);
    ~WidthBatch();
    WidthBatch(const WidthBatch&) = delete;
    WidthBatch& operator=(const WidthBatch&) = delete;

   private:
    ResultsGridView& mGrid;
  };
  int RowHeight(int row) const;

  // The width (pixels) of `text` in the grid's font. A grid fill measures every cell, and
  // the texts of a channel list repeat (the same readings, units and marks over thousands
  // of channels): each such text is shaped once for the font it is measured in.
  int TextWidth(const std::string& text);

  // The first scrollable column and row in view (-1 when there is none).
  int LeftCol() const;
  int TopRow() const;

  enum Part { FixedRowsBand = 0, FixedColumnsBand = 1, Corner = 2 };
  QTableView* FixedPart(Part part) const { return mBands[static_cast<size_t>(part)]; }

 protected:
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  friend class FixedBand;
  // The bands' thickness from the fixed lines' sizes; the headers hand it to the layout.
  void UpdateBandRoom();
  void PlaceBands();
  void FollowCells(QTableView* band);
  int PartsColWidth(int column) const;
  void ApplyWidths(const std::vector<int>& widths);

  std::array<QTableView*, 3> mBands{};
  class BandRoom* mTopRoom = nullptr;
  class BandRoom* mLeftRoom = nullptr;
  int mFixedRows = 0;
  int mFixedColumns = 0;
  int mBatches = 0;            // the width batches open
  std::vector<int> mWidths;    // the widths they keep, by column
  QFont mWidthsFont;           // the font of the text widths known
  std::unordered_map<std::string, int> mTextWidths;
};

}  // namespace vel
