// The multi-column sort table.
#include "common/clsQuickSort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/error/VelError.h"

namespace vel {
namespace {

using Rows = std::vector<std::vector<Variant>>;

// Appends the rows in the order given. AddRow returns the new row's number and table columns count
// from 1, so element c goes to column c + 1. Since setCols empties the table, tests that need more
// columns call it before filling.
void Fill(clsQuickSort& t, const Rows& rows) {
  for (const auto& r : rows) {
    const int32_t n = t.AddRow();
    for (size_t c = 0; c < r.size(); ++c) t.setCell(static_cast<int32_t>(c + 1), n, r[c]);
  }
}

// Reads the column from row 1 down in the present row order, as text, so a cell filled with the
// integer 474 compares as "474".
std::vector<std::string> Column(const clsQuickSort& t, int32_t col) {
  std::vector<std::string> out;
  for (int32_t r = 1; r <= t.Rows(); ++r) out.push_back(t.Cell(col, r).ToString());
  return out;
}

std::vector<std::string> Texts(const clsQuickSort& t) {
  std::vector<std::string> out;
  for (int32_t r = 1; r <= t.Rows(); ++r) {
    std::string row;
    for (int32_t c = 1; c <= t.Cols(); ++c) row += (c > 1 ? "," : "") + t.Cell(c, r).ToString();
    out.push_back(row);
  }
  return out;
}

TEST(QuickSort, SortsOneNumericColumnBothWays) {
  for (int32_t direction : {1, -1}) {
    clsQuickSort t;
    t.setColDirection(1, direction);
    // The first argument is the priority and the second the column, so column 1 is the main sort
    // key.
    t.setColPriority(1, 1);
    Fill(t, {{474}, {213}, {600}});
    EXPECT_TRUE(t.Sort());
    const std::vector<std::string> up{"213", "474", "600"}, down{"600", "474", "213"};
    EXPECT_EQ(Column(t, 1), direction == 1 ? up : down);
    EXPECT_FALSE(t.Sort());  // already in order
    EXPECT_EQ(Column(t, 1), direction == 1 ? up : down);
  }
}

TEST(QuickSort, AnEmptyOrOneRowTableMovesNothing) {
  clsQuickSort t;
  t.setColPriority(1, 1);
  EXPECT_FALSE(t.Sort());
  Fill(t, {{5}});
  EXPECT_FALSE(t.Sort());
  // The setter takes column 0 without an error. It is Sort that fails on it, even though the table
  // has a single row and nothing to move.
  t.setColPriority(1, 0);
  try {
    t.Sort();
    FAIL() << "no error";
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), rt::SubscriptOutOfRange);
  }
}

TEST(QuickSort, ComparesNumbersByValueAndTextsByCharacterCode) {
  clsQuickSort t;
  t.setCols(2);
  // Type 0 compares as text. Column 1 keeps the default type 1, which compares by value, so "9"
  // comes before "10" there.
  t.setColType(2, 0);
  t.setColPriority(1, 1);
  Fill(t, {{"10", "10"}, {"9", "9"}, {"1.5", "B"}, {"-2", "a"}});
  EXPECT_TRUE(t.Sort());
  EXPECT_EQ(Column(t, 1), (std::vector<std::string>{"-2", "1.5", "9", "10"}));
  t.setColPriority(1, 2);
  EXPECT_TRUE(t.Sort());
  // By character code "1" (49) < "9" (57) < "B" (66) < "a" (97); ignoring case would put "a"
  // before "B".
  EXPECT_EQ(Column(t, 2), (std::vector<std::string>{"10", "9", "B", "a"}));
}

TEST(QuickSort, SortsRunsByTheLowerPriorities) {
  for (int32_t direction : {1, -1}) {
    clsQuickSort t;
    t.setCols(2);
    t.setColType(1, 0);
    t.setColDirection(1, direction);
    t.setColPriority(1, 2);
    // Column 2 leads and column 1 only orders rows that tie on it. The 3 comes first in both
    // passes, as column 2's unset direction sorts upwards; only the two rows with 5 swap.
    t.setColPriority(2, 1);
    Fill(t, {{"x", 5}, {"b", 3}, {"a", 5}});
    EXPECT_TRUE(t.Sort());
    const std::vector<std::string> up{"b,3", "a,5", "x,5"}, down{"b,3", "x,5", "a,5"};
    EXPECT_EQ(Texts(t), direction == 1 ? up : down) << direction;
  }
}

TEST(QuickSort, EqualNumbersInOtherSpellingsStartTheirOwnRuns) {
  clsQuickSort t;
  t.setCols(3);
  t.setColType(2, 0);
  t.setColPriority(1, 1);
  t.setColPriority(2, 2);
  Fill(t, {{"8.0", "c", 2}, {"8", "b", 3}, {"8.0", "a", 1}, {"7", "z", 0}});
  // The order of "8" against the "8.0" pair is left open, so the checks below accept it before or
  // after the pair, but not between.
  t.Sort();
  const auto rows = Texts(t);
  EXPECT_EQ(rows[0], "7,z,0");
  // "8" and "8.0" are equal for the first column but different values, so "8" is a run
  // of its own and the two "8.0" rows are sorted by the second column.
  const size_t eight = rows[1] == "8,b,3" ? 1 : 3;
  EXPECT_EQ(rows[eight], "8,b,3");
  const size_t first = eight == 1 ? 2 : 1;
  EXPECT_EQ(rows[first], "8.0,a,1");
  EXPECT_EQ(rows[first + 1], "8.0,c,2");
}

TEST(QuickSort, RefusesIndexesOutOfRange) {
  clsQuickSort t;
  t.setCols(2);
  t.AddRow();
  // All the calls share one table, so each refusal must leave it unchanged; the checks after the
  // loop confirm this. The error source names the property, the same for reading and writing it.
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { t.setColType(1, 2); }, "clsQuickSort.ColType"},
      {[&] { t.setColType(3, 0); }, "clsQuickSort.ColType"},
      {[&] { t.ColType(0); }, "clsQuickSort.ColType"},
      {[&] { t.setColDirection(0, 1); }, "clsQuickSort.ColDirection"},
      {[&] { t.setColPriority(3, 1); }, "clsQuickSort.ColPriority"},
      {[&] { t.setColPriority(1, 3); }, "clsQuickSort.ColPriority"},
      {[&] { t.setCell(0, 1, 1); }, "clsQuickSort.Cell"},
      {[&] { t.Cell(1, 0); }, "clsQuickSort.Cell"},
      {[&] { t.Cell(1, 2); }, "clsQuickSort.Cell"},
      {[&] { t.setCols(0); }, "clsQuickSort.Cols"},
  };
  for (const auto& [call, source] : cases) {
    try {
      call();
      ADD_FAILURE() << "no error from " << source;
    } catch (const VelError& e) {
      EXPECT_EQ(e.Number(), 380);
      EXPECT_EQ(e.Source(), source);
      EXPECT_EQ(e.Description(), "Invalid property value");
    }
  }
  EXPECT_EQ(t.Cols(), 2);
  EXPECT_EQ(t.Rows(), 1);
  EXPECT_EQ(t.ColType(1), 1);
  t.setColPriority(1, 0);  // column 0 is accepted
  t.setColDirection(1, 7);
  // Changing the column count drops the rows and puts type, direction and priority back to their
  // defaults; direction 7 above becomes 0.
  t.setCols(3);
  EXPECT_EQ(t.Rows(), 0);
  for (int32_t c = 1; c <= 3; ++c) {
    EXPECT_EQ(t.ColType(c), 1);
    EXPECT_EQ(t.ColDirection(c), 0);
    EXPECT_EQ(t.ColPriority(c), 0);
  }
}

TEST(QuickSort, SortsTablesBeyondSixteenBitRows) {
  clsQuickSort t;
  t.setColPriority(1, 1);
  const int32_t n = 40000;
  // 7919 shares no factor with 40000, so the products modulo n give each value from 0 to 39999
  // once, in scattered order. Row r must therefore hold r - 1 after sorting. The largest product,
  // about 317 million, still fits in 32 bits.
  for (int32_t i = 0; i < n; ++i) t.setCell(1, t.AddRow(), (i * 7919) % n);
  EXPECT_TRUE(t.Sort());
  for (int32_t r = 1; r <= n; ++r) ASSERT_EQ(t.Cell(1, r).ToLong(), r - 1) << r;
  EXPECT_FALSE(t.Sort());  // in order: one comparison per pair of rows
}

TEST(QuickSort, ReversesALongOrderedList) {
  clsQuickSort t;
  t.setColPriority(1, 1);
  t.setColDirection(1, -1);
  // Rows already in exactly the opposite order are a classic bad case for quicksort, where poor
  // pivots can make the recursion as deep as the list is long.
  for (int i = 1; i <= 3000; ++i) t.setCell(1, t.AddRow(), i);
  EXPECT_TRUE(t.Sort());
  EXPECT_EQ(t.Cell(1, 1).ToString(), "3000");
  EXPECT_EQ(t.Cell(1, 3000).ToString(), "1");
}

}  // namespace
}  // namespace vel
