/*
 * Sorts a table of variant cells by several columns, one quicksort pass per priority. The caller
 * sets the column count first, since that clears everything, then types, directions, priorities
 * and cells, and calls Sort. Sort puts the column and direction of the current pass in mSortCol
 * and mSortDirection, which LoadKeys, DataRow and the comparisons read. The partitioning only ever
 * puts greater keys first; ascending order comes from DataRow numbering the rows from the bottom
 * up. Later passes touch only runs of rows that are equal in the earlier columns.
 */
#include "common/clsQuickSort.h"

#include <utility>

#include "common/modLocaleInfo.h"
#include "platform/error/VelError.h"

namespace vel {
namespace {
[[noreturn]] void Invalid(const char* member) {
  throw VelError(rt::InvalidPropertyValue, std::string("clsQuickSort.") + member,
                 RuntimeErrorText(rt::InvalidPropertyValue));
}
}  // namespace

clsQuickSort::clsQuickSort() { setCols(1); }

void clsQuickSort::Clear() {
  // One element more than there are columns, so the numbers counted from 1 index the vectors
  // directly.
  const size_t n = static_cast<size_t>(mCols) + 1;
  mTypes.assign(n, 1);
  mDirections.assign(n, 0);
  mPriorities.assign(n, 0);
  mRows.clear();
}

void clsQuickSort::setCols(int32_t count) {
  if (count <= 0) Invalid("Cols");
  // Set before Clear, which sizes the vectors from it. Clearing the rows as well keeps each row's
  // cell count equal to mCols.
  mCols = count;
  Clear();
}

void clsQuickSort::CheckCol(int32_t col, const char* source) const {
  if (col < 1 || col > mCols) Invalid(source);
}

void clsQuickSort::setColType(int32_t col, int32_t type) {
  CheckCol(col, "ColType");
  if (type != 0 && type != 1) Invalid("ColType");
  mTypes[static_cast<size_t>(col)] = type;
}

int32_t clsQuickSort::ColType(int32_t col) const {
  CheckCol(col, "ColType");
  return mTypes[static_cast<size_t>(col)];
}

void clsQuickSort::setColDirection(int32_t col, int32_t direction) {
  CheckCol(col, "ColDirection");
  mDirections[static_cast<size_t>(col)] = direction;
}

int32_t clsQuickSort::ColDirection(int32_t col) const {
  CheckCol(col, "ColDirection");
  return mDirections[static_cast<size_t>(col)];
}

void clsQuickSort::setColPriority(int32_t priority, int32_t col) {
  // Column 0 is allowed and means none, ending the list of sort columns at this priority.
  if (priority < 1 || priority > mCols || col < 0 || col > mCols) Invalid("ColPriority");
  mPriorities[static_cast<size_t>(priority)] = col;
}

int32_t clsQuickSort::ColPriority(int32_t priority) const {
  if (priority < 1 || priority > mCols) Invalid("ColPriority");
  return mPriorities[static_cast<size_t>(priority)];
}

int32_t clsQuickSort::AddRow() {
  mRows.push_back(Row{std::vector<Variant>(static_cast<size_t>(mCols)), 0, {}});
  return Rows();
}

void clsQuickSort::setCell(int32_t col, int32_t row, const Variant& value) {
  if (col < 1 || col > mCols || row < 1 || row > Rows()) Invalid("Cell");
  mRows[static_cast<size_t>(row - 1)].cells[static_cast<size_t>(col - 1)] = value;
}

Variant clsQuickSort::Cell(int32_t col, int32_t row) const {
  if (col < 1 || col > mCols || row < 1 || row > Rows()) Invalid("Cell");
  return mRows[static_cast<size_t>(row - 1)].cells[static_cast<size_t>(col - 1)];
}

clsQuickSort::Row& clsQuickSort::DataRow(int32_t row) {
  if (row < 1 || row > Rows()) Invalid("Data");
  // With 5 rows and an ascending column, address 1 is row 5, so the greatest value, sorted to
  // address 1, lands at the bottom.
  const int32_t physical = mSortDirection == -1 ? row : Rows() - row + 1;
  return mRows[static_cast<size_t>(physical - 1)];
}

void clsQuickSort::LoadKeys(int32_t first, int32_t last) {
  const bool text = mTypes[static_cast<size_t>(mSortCol)] == 0;
  for (int32_t r = first; r <= last; ++r) {
    Row& row = DataRow(r);
    const Variant& cell = row.cells[static_cast<size_t>(mSortCol - 1)];
    // Only the key for the column's type is filled. The other may be left from an earlier pass,
    // but the comparisons choose by the same type and do not read it.
    if (text)
      row.text = cell.ToString();
    else
      row.number = ValInvariant(cell.ToString());
  }
}

// Texts compare by character codes, numbers as read by ValInvariant.
bool clsQuickSort::IsGreaterOrEqual(const Row& a, const Row& b) const {
  return mTypes[static_cast<size_t>(mSortCol)] == 0 ? a.text >= b.text : a.number >= b.number;
}

bool clsQuickSort::IsLessOrEqual(const Row& a, const Row& b) const {
  return mTypes[static_cast<size_t>(mSortCol)] == 0 ? a.text <= b.text : a.number <= b.number;
}

// Greater values first in the addressed order: then no partition step would move a row.
bool clsQuickSort::InOrder(int32_t first, int32_t last) {
  for (int32_t r = first; r < last; ++r)
    if (!IsGreaterOrEqual(DataRow(r), DataRow(r + 1))) return false;
  return true;
}

int32_t clsQuickSort::PartitionRange(int32_t first, int32_t last, bool& moved) {
  // A copy, because the first move overwrites this row. Each move then fills the gap left by the
  // one before, and the pivot goes into the last gap. Keys 2, 1, 3: 3 moves to place 1, 1 moves to
  // place 3, and 2 lands in place 2, giving 3, 2, 1.
  const Row pivot = DataRow(first);
  int32_t i = first, j = last;
  moved = false;
  while (i != j) {
    while (i < j && IsGreaterOrEqual(pivot, DataRow(j))) --j;
    if (i != j) {
      DataRow(i) = DataRow(j);
      moved = true;
    }
    while (i < j && IsLessOrEqual(pivot, DataRow(i))) ++i;
    if (i == j) break;
    DataRow(j) = DataRow(i);
    moved = true;
  }
  DataRow(i) = pivot;
  return i;
}

// The smaller side is sorted by recursion and the larger one by the loop, so the depth
// stays below log2 of the row count even for a table that is already in order.
// A range already in order is left as it is: partitioning it would move nothing, at a
// cost of one comparison per pair of rows (the setup dialog sorts a sorted list each
// time a heading is clicked twice).
bool clsQuickSort::QuickSortRange(int32_t first, int32_t last) {
  if (first >= last || InOrder(first, last)) return false;
  bool any = false;
  while (first < last) {
    bool moved = false;
    const int32_t pivot = PartitionRange(first, last, moved);
    any = any || moved;
    // For range 1..10 with the pivot at 3, rows 1..2 are sorted by recursion and the loop goes on
    // with 4..10.
    if (pivot - first < last - pivot) {
      // The call stands before "|| any" so that it always runs; the other way round, a true any
      // would skip sorting this side.
      any = QuickSortRange(first, pivot - 1) || any;
      first = pivot + 1;
    } else {
      any = QuickSortRange(pivot + 1, last) || any;
      last = pivot - 1;
    }
  }
  return any;
}

bool clsQuickSort::Sort() {
  mSortCol = mPriorities[1];
  if (mSortCol < 1 || mSortCol > mCols) RaiseRuntime(rt::SubscriptOutOfRange, "clsQuickSort.Sort");
  mSortDirection = mDirections[static_cast<size_t>(mSortCol)];
  LoadKeys(1, Rows());
  const bool result = QuickSortRange(1, Rows());
  const int32_t count = Rows();
  for (int32_t p = 2; p <= mCols; ++p) {
    const int32_t col = mPriorities[static_cast<size_t>(p)];
    if (col == 0) break;
    mSortCol = col;
    mSortDirection = mDirections[static_cast<size_t>(col)];
    auto sameRun = [&](const Row& a, const Row& b) {
      // Compares the cells themselves, since the loaded keys hold one column only. The priorities
      // before p are known to name columns, as a 0 would have ended the outer loop.
      for (int32_t q = 1; q < p; ++q) {
        const size_t c = static_cast<size_t>(mPriorities[static_cast<size_t>(q)] - 1);
        if (!(a.cells[c] == b.cells[c])) return false;
      }
      return true;
    };
    int32_t s = 1;
    while (s < count) {
      int32_t e = s;
      while (e < count && sameRun(mRows[static_cast<size_t>(s - 1)], mRows[static_cast<size_t>(e)])) ++e;
      // Rows s..e of the table, addressed as QuickSortRange sees them.
      if (e > s) {
        // Converts table rows to addresses: in 10 rows, the run 3..5 of an ascending column
        // becomes 6..8.
        const int32_t first = mSortDirection == -1 ? s : count - e + 1;
        const int32_t last = mSortDirection == -1 ? e : count - s + 1;
        // Keys are loaded per run, after the direction is set, because DataRow uses it to find the
        // rows. The result of these passes is not kept; Sort reports the first one alone.
        LoadKeys(first, last);
        QuickSortRange(first, last);
      }
      s = e + 1;
    }
  }
  return result;
}

}  // namespace vel
