#pragma once
// A table of rows and columns that sorts its rows by several columns in priority order,
// each column compared as text or as a number, ascending or descending. The setup
// dialogs copy their channel list into it to sort by a clicked heading.
//
// Columns, rows and priorities count from 1. An index out of range raises the plain
// error 380 "Invalid property value" with the source "clsQuickSort.<member>" before
// anything changes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/Variant.h"

namespace vel {

class clsQuickSort {
 public:
  clsQuickSort();

  // Sorts by the column at priority 1, then each run of rows equal in the columns of
  // the earlier priorities by the next priority's column, up to the first priority that
  // names none. True when the pass over priority 1 moved a row, False when the rows were
  // already in its order. Raises 9 when priority 1 names no column.
  bool Sort();
  // Every column numeric, ascending, no priorities; no rows.
  void Clear();

  void setCols(int32_t count);  // then Clear; 0 or less raises 380
  int32_t Cols() const { return mCols; }
  int32_t Rows() const { return static_cast<int32_t>(mRows.size()); }
  // 0 compares as text (by character codes, case counts), 1 as numbers (ValInvariant).
  void setColType(int32_t col, int32_t type);
  int32_t ColType(int32_t col) const;
  // -1 sorts the column descending, any other value ascending.
  void setColDirection(int32_t col, int32_t direction);
  int32_t ColDirection(int32_t col) const;
  // The column sorted at `priority` (0: none, which ends the list of sort columns).
  void setColPriority(int32_t priority, int32_t col);
  int32_t ColPriority(int32_t priority) const;
  // Appends a row of empty cells; its number, which is the new row count.
  int32_t AddRow();
  // Note the order: column first, then row.
  void setCell(int32_t col, int32_t row, const Variant& value);
  Variant Cell(int32_t col, int32_t row) const;

 private:
  // A row's cells, and the sort column's cell as it compares (read once per pass, not
  // at every comparison), which moves with the row.
  struct Row {
    std::vector<Variant> cells;
    double number = 0;
    std::string text;
  };

  // Rows addressed through the sort direction: for -1 row r is row r, for any other
  // direction row (count - r + 1); partitioning puts greater values first in that order.
  Row& DataRow(int32_t row);
  // Prepares the rows first..last (addressed) for a pass over the sort column.
  void LoadKeys(int32_t first, int32_t last);
  bool InOrder(int32_t first, int32_t last);
  bool QuickSortRange(int32_t first, int32_t last);
  int32_t PartitionRange(int32_t first, int32_t last, bool& moved);
  bool IsGreaterOrEqual(const Row& a, const Row& b) const;
  bool IsLessOrEqual(const Row& a, const Row& b) const;
  void CheckCol(int32_t col, const char* source) const;

  int32_t mCols = 1;
  std::vector<int32_t> mTypes, mDirections, mPriorities;  // index 0 unused
  std::vector<Row> mRows;
  int32_t mSortCol = 0;
  int32_t mSortDirection = 0;
};

}  // namespace vel
