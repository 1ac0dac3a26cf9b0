/*
 * Sorts a copy of the rows in a clsQuickSort table and reads them back, leaving the caller's list
 * untouched. A fourth table column flags the selected row so that the selection can be found again
 * after the move. Lists too short to sort, or equal throughout the column, return before the table
 * is built.
 */
#include "process/core/ChannelSort.h"

#include "common/clsQuickSort.h"

namespace vel::process {

ChannelSortOutcome SortChannelList(const std::vector<ChannelTexts>& rows, int32_t selected, int column,
                                   const SortMarks& marks, const std::array<bool, 3>& columnIsNumber) {
  ChannelSortOutcome out;
  out.Rows = rows;
  out.Selected = selected;
  const auto n = static_cast<int32_t>(rows.size());
  const auto c = static_cast<size_t>(column);
  if (n <= 1) {
    out.Action = ChannelSortOutcome::SORT_NOTHING;
    return out;
  }

  // The texts themselves are compared, even in a number column, so "1" and "1.0" count as
  // different and go on to the sort.
  bool allSame = true;
  for (const ChannelTexts& r : rows) allSame = allSame && r[c] == rows[0][c];
  if (allSame) {
    out.Action = ChannelSortOutcome::SORT_TOGGLE_MARK;
    out.Marks[c] = marks[c] == "up" ? "down" : "up";
    return out;
  }

  clsQuickSort table;
  table.setCols(4);
  for (int32_t k = 1; k <= 3; ++k) {
    table.setColType(k, columnIsNumber[static_cast<size_t>(k - 1)] ? 1 : 0);
    table.setColDirection(k, 1);
  }
  table.setColType(4, 1);
  // Table columns count from 1: for column 1 the priorities are 2, 3, 1, which gives the cyclic
  // tie-break.
  for (int32_t p = 0; p < 3; ++p) table.setColPriority(p + 1, (column + p) % 3 + 1);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t row = table.AddRow();
    for (int32_t k = 1; k <= 3; ++k) table.setCell(k, row, Variant(rows[static_cast<size_t>(i)][static_cast<size_t>(k - 1)]));
    table.setCell(4, row, Variant(static_cast<int32_t>(i == selected ? 1 : 0)));
  }
  const bool sorted = table.Sort();

  // Already ascending by the clicked column: the list turns round, so it reads descending.
  out.Rows.clear();
  // No row carries the flag when the placeholder was selected, so n stands unless a flagged row is
  // met.
  out.Selected = n;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t row = sorted ? k + 1 : n - k;
    ChannelTexts texts;
    for (int32_t col = 1; col <= 3; ++col) texts[static_cast<size_t>(col - 1)] = table.Cell(col, row).ToString();
    if (table.Cell(4, row).ToLong() != 0) out.Selected = k;
    out.Rows.push_back(std::move(texts));
  }
  out.Action = ChannelSortOutcome::SORT_REORDERED;
  out.Marks[c] = sorted ? "up" : "down";
  return out;
}

}  // namespace vel::process
