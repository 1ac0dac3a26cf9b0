#pragma once
// The results table of a measurement process: for each row of the channel list and each
// type from the first fixed column to the last measured parameter, a cell of three texts
// (prefix, value, postfix), and one Measured flag per row. An empty channel list gives the
// single row 0, which is never filled. Every access outside the table, and every access
// before the table was first built, fails with "Subscript out of range" (9).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "interfaces/Velface.h"

namespace vel::process {

class ResultsTable {
 public:
  ResultsTable(int16_t firstType, int16_t lastType);

  int16_t FirstType() const { return mFirstType; }
  int16_t LastType() const { return mLastType; }
  bool Exists() const { return mExists; }
  // The highest row (0 for an empty list); raises 9 before the first build.
  int32_t UpperRow() const;

  // Rebuilds the table for n rows (rows 1..n, or the single row 0 when n is 0), discarding
  // every cell and flag.
  void Recreate(int32_t n);

  // ResetMeasurement: when the table does not exist yet or its row count differs from n,
  // it is rebuilt and every row 1..n is filled, errors raised to the caller (lngItem is
  // not looked at). Otherwise every row is refilled when lngItem is 0, else row lngItem
  // alone, and errors are ignored (a row beyond the table changes nothing). Filling a
  // row clears its flag and its cells, then calls fillRow(row).
  void Reset(int32_t n, int32_t lngItem, const std::function<void(int32_t row)>& fillRow);

  const std::string& Text(ResultFields field, int16_t type, int32_t row) const;
  std::string& Text(ResultFields field, int16_t type, int32_t row);
  void SetText(ResultFields field, int16_t type, int32_t row, std::string value) {
    Text(field, type, row) = std::move(value);
  }
  bool Measured(int32_t row) const;
  void SetMeasured(int32_t row, bool value);

 private:
  size_t CellSlot(ResultFields field, int16_t type, int32_t row) const;  // raises 9
  size_t RowSlot(int32_t row) const;                                      // raises 9
  void ClearRow(int32_t row);

  int16_t mFirstType;
  int16_t mLastType;
  bool mExists = false;
  int32_t mFirstRow = 0;  // 0 for the empty list, else 1
  int32_t mUpperRow = 0;
  std::vector<std::string> mCells;  // row-major: row, type, field
  std::vector<char> mMeasured;
};

}  // namespace vel::process
