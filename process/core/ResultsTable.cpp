/*
 * Keeps the result texts and Measured flags in two flat vectors that Recreate sizes together. Cell
 * access goes through CellSlot and flag access through RowSlot, so both share one row check. Reset
 * decides whether to rebuild the table or refill it in place, and leaves the content of a row to
 * the caller's fillRow.
 */
#include "process/core/ResultsTable.h"

#include "platform/error/VelError.h"

namespace vel::process {

namespace {
// The stride of one type in mCells; field values must stay within 0 to 2, or cells would overlap.
constexpr size_t kFields = 3;
}

ResultsTable::ResultsTable(int16_t firstType, int16_t lastType) : mFirstType(firstType), mLastType(lastType) {}

int32_t ResultsTable::UpperRow() const {
  if (!mExists) RaiseRuntime(rt::SubscriptOutOfRange);
  return mUpperRow;
}

void ResultsTable::Recreate(int32_t n) {
  if (n < 0) RaiseRuntime(rt::SubscriptOutOfRange);
  mFirstRow = n == 0 ? 0 : 1;
  mUpperRow = n;
  // n = 5 gives 5 - 1 + 1 = 5 rows; n = 0 gives 0 - 0 + 1 = 1.
  const size_t rows = static_cast<size_t>(mUpperRow - mFirstRow + 1);
  const size_t types = static_cast<size_t>(mLastType - mFirstType + 1);
  mCells.assign(rows * types * kFields, std::string());
  mMeasured.assign(rows, 0);
  mExists = true;
}

size_t ResultsTable::RowSlot(int32_t row) const {
  if (!mExists || row < mFirstRow || row > mUpperRow) RaiseRuntime(rt::SubscriptOutOfRange);
  return static_cast<size_t>(row - mFirstRow);
}

size_t ResultsTable::CellSlot(ResultFields field, int16_t type, int32_t row) const {
  const size_t r = RowSlot(row);
  if (type < mFirstType || type > mLastType || field < rfPrefix || field > rfPostfix)
    RaiseRuntime(rt::SubscriptOutOfRange);
  const size_t types = static_cast<size_t>(mLastType - mFirstType + 1);
  // With types 3 to 7, row 2, type 4 and field 1: (1 * 5 + 1) * 3 + 1 = 19.
  return (r * types + static_cast<size_t>(type - mFirstType)) * kFields + static_cast<size_t>(field);
}

const std::string& ResultsTable::Text(ResultFields field, int16_t type, int32_t row) const {
  return mCells[CellSlot(field, type, row)];
}

std::string& ResultsTable::Text(ResultFields field, int16_t type, int32_t row) {
  return mCells[CellSlot(field, type, row)];
}

bool ResultsTable::Measured(int32_t row) const { return mMeasured[RowSlot(row)] != 0; }

void ResultsTable::SetMeasured(int32_t row, bool value) { mMeasured[RowSlot(row)] = value ? 1 : 0; }

void ResultsTable::ClearRow(int32_t row) {
  SetMeasured(row, false);
  for (int16_t t = mFirstType; t <= mLastType; ++t)
    for (int f = rfPrefix; f <= rfPostfix; ++f) Text(static_cast<ResultFields>(f), t, row).clear();
}

void ResultsTable::Reset(int32_t n, int32_t lngItem, const std::function<void(int32_t row)>& fillRow) {
  if (!mExists || mUpperRow != n) {
    // The table exists from here on, so if fillRow raises, the later rows stay empty and the next
    // Reset with the same n refills in place.
    Recreate(n);
    for (int32_t i = 1; i <= n; ++i) {
      ClearRow(i);
      fillRow(i);
    }
    return;
  }
  // The table is kept: a failing row (a row beyond the table) is passed over.
  const int32_t first = lngItem == 0 ? 1 : lngItem;
  const int32_t last = lngItem == 0 ? n : lngItem;
  for (int32_t i = first; i <= last; ++i) {
    try {
      // For a row beyond the table this raises first, so fillRow is not called.
      ClearRow(i);
      fillRow(i);
    } catch (const std::exception&) {
    }
  }
}

}  // namespace vel::process
