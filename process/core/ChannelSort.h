#pragma once
// Sorting a setup dialog's channel list by a click on one of its three column headings.
// The rows are the texts as the lists show them; the placeholder row at the end is not
// among them. A heading's sort mark is "" (none), "up" or "down", and at most one heading
// carries one.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vel::process {

using ChannelTexts = std::array<std::string, 3>;
using SortMarks = std::array<std::string, 3>;

struct ChannelSortOutcome {
  enum Actions {
    // One channel or none: the open editors are committed and the marks cleared.
    SORT_NOTHING,
    // Every channel holds the same text in the column: the rows stay, the mark toggles.
    SORT_TOGGLE_MARK,
    // The rows were refilled from the sort.
    SORT_REORDERED,
  };
  Actions Action = SORT_NOTHING;
  std::vector<ChannelTexts> Rows;  // the new order (SORT_REORDERED), else the rows unchanged
  // The selected row at its new place; rows.size() (the placeholder) when the placeholder
  // was selected.
  int32_t Selected = 0;
  SortMarks Marks;
};

// `column` 0 to 2; `columnIsNumber` tells for each column whether it compares as a number
// (read in the user's locale, a cell without a number counting as 0) or as text (by
// character code). The first click on a column sorts ascending ("up"); a click on a column
// already ascending reverses the list ("down"); ties are broken by the columns that follow
// it, cyclically.
ChannelSortOutcome SortChannelList(const std::vector<ChannelTexts>& rows, int32_t selected, int column,
                                   const SortMarks& marks, const std::array<bool, 3>& columnIsNumber);

}  // namespace vel::process
