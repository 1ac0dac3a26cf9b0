// The setup dialog's rules that need no widgets: the frequency and symbol-rate check, the
// channel heading sort, the list buttons, the check-mark rules, the RF-level caption, the
// key filters, the settling-time and notch checks, and what OK writes into the setup.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <map>

#include "common/modLocaleInfo.h"
#include "platform/win/Locale.h"
#include "process/Cx/CxDialogSettings.h"
#include "process/Cx/clsSetup.h"
#include "process/core/ChannelSort.h"
#include "process/core/FreqSymbolRateCheck.h"
#include "process/core/SetupDialogRows.h"
#include "process/core/SetupListRules.h"
#include "MsgBoxRecorder.h"
#include "SetupTestSupport.h"

using namespace vel;
using namespace vel::process;
using namespace vel::process::cx;
using setuptest::MsgBoxRecorder;

namespace {

// Spelled out in full, so a change to a limit or to the grid shows as a text mismatch. The upper
// limit lies nine grid steps above 1000, because 0.1 Hz is 0.0000001 MHz.
const std::string kFreqHelp =
    "Please enter a value expressed in MHz between 42 and 1000.0000009, to a resolution of 0.1 Hz.";
// The 0.1 SPS resolution is the seventh decimal of a value in MSymb/s, the same step size as in
// the frequency text.
const std::string kRateHelp =
    "Please enter a value expressed in MSymb/s, between 2 and 11, to a resolution of 0.1 SPS.";

}  // namespace

// ---- ValidateFreqAndSymbolRate ----

TEST(FreqSymbolRateCheck, ValuesOnTheGridPassSilently) {
  // Both range ends are in the list, so the limits themselves count as valid. The null second
  // pointer leaves the symbol rate out of the check.
  for (double f : {474.0, 213.0, 1000.0000009, 42.0}) {
    // A new recorder for each value starts from an empty list, so a box raised by one value cannot
    // be counted against the next.
    MsgBoxRecorder boxes;
    double v = f;
    EXPECT_EQ(ValidateFreqAndSymbolRate(CxFreqLimits(), &v, nullptr), FC_VALID) << f;
    // Compared exactly rather than with a tolerance: a value already on the grid must come back as
    // the same double.
    EXPECT_EQ(v, f);
    EXPECT_TRUE(boxes.boxes.empty()) << f;
  }
  // The mirror case: a null frequency pointer lets the symbol rate be checked alone, again with
  // both ends of its range.
  for (double s : {2.0, 11.0, 10.7622378}) {
    MsgBoxRecorder boxes;
    double v = s;
    EXPECT_EQ(ValidateFreqAndSymbolRate(CxFreqLimits(), nullptr, &v), FC_VALID) << s;
    EXPECT_EQ(v, s);
    EXPECT_TRUE(boxes.boxes.empty()) << s;
  }
}

TEST(FreqSymbolRateCheck, OffGridValuesMoveOntoTheGridWithANotice) {
  // The frequency is cut down to the 0.1 Hz grid, the symbol rate goes to the nearest step.
  struct Case {
    // The inputs are traced in steps of 1e-7: 474.00000009 is 0.9 of a step past 474 and is cut to
    // 474, while 10.76223788 is 0.8 past 10.7622378 and goes up to 10.7622379. In the last row
    // 100.00000019 is 1.9 steps past 100 and keeps one, and 2.00000004 is 0.4 of a step past 2 and
    // falls back to 2.
    double f, s, wantF, wantS;
    // One text for each value that moves, the frequency's before the symbol rate's; the check
    // below compares them in that order.
    std::vector<std::string> texts;
  } cases[] = {
      {474.00000009, 10.7622378, 474.0, 10.7622378, {"Frequency rounded to 474.0000000 MHz."}},
      {474.0, 10.76223788, 474.0, 10.7622379, {"Symbol Rate rounded to 10.7622379 MSymb/s."}},
      {100.00000019, 2.00000004, 100.0000001, 2.0,
       {"Frequency rounded to 100.0000001 MHz.", "Symbol Rate rounded to 2.0000000 MSymb/s."}},
  };
  for (const Case& c : cases) {
    MsgBoxRecorder boxes;
    double f = c.f, s = c.s;
    EXPECT_EQ(ValidateFreqAndSymbolRate(CxFreqLimits(), &f, &s), FC_VALID);
    // The tolerance is a hundredth of a grid step, so it absorbs binary rounding but still catches
    // a result on the neighbouring step.
    EXPECT_NEAR(f, c.wantF, 1e-9);
    EXPECT_NEAR(s, c.wantS, 1e-9);
    // ASSERT rather than EXPECT, since the loop below indexes the boxes by the expected count.
    ASSERT_EQ(boxes.boxes.size(), c.texts.size()) << c.f;
    for (size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(boxes.boxes[i].text, c.texts[i]);
      EXPECT_EQ(boxes.boxes[i].caption, "Setup");
      // A rounding is a notice: the information icon goes with FC_VALID, whereas the range errors
      // use the exclamation icon.
      EXPECT_EQ(boxes.boxes[i].buttons, vbInformation);
    }
  }
}

TEST(FreqSymbolRateCheck, ValuesTypedOnTheGridAreKeptAsTyped) {
  // Every value with at most seven decimals is on the grid, also where the binary
  // quotient (f - 42) / 1e-7 falls just below a whole number.
  for (double f : {67.85744, 42.0000001, 999.9999999, 1000.0000009, 473.25, 100.0000001}) {
    MsgBoxRecorder boxes;
    double v = f;
    EXPECT_EQ(ValidateFreqAndSymbolRate(CxFreqLimits(), &v, nullptr), FC_VALID);
    // If the quotient for 67.85744 came out just under 258574400, a plain cut would lose a step
    // and return 67.8574399. The exact comparison catches that.
    EXPECT_EQ(v, f);
    EXPECT_TRUE(boxes.boxes.empty()) << f << ": " << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
  }
  // A sweep over decimal texts, read as the dialog reads them.
  uint64_t seed = 12345;
  // A linear congruential generator with a fixed seed, so each run checks the same values. The
  // product wraps modulo 2^64, which is defined for unsigned types.
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of such a generator repeat after short periods, so the 11 lowest are dropped
    // and 53 remain.
    return seed >> 11;
  };
  // Failures are counted and checked once after the loop, which keeps a broken grid from printing
  // thousands of messages.
  int moved = 0;
  for (int i = 0; i < 20000; ++i) {
    // 958 MHz times 10,000,000 steps. The remainder stays one below that, so the highest value is
    // 999.9999999.
    const uint64_t fSteps = next() % 9580000000ULL;  // 42 to 1000 MHz
    // 9 MSymb/s times 10,000,000 steps, which gives 2.0000000 up to 10.9999999.
    const uint64_t sSteps = next() % 90000000ULL;    // 2 to 11 MSymb/s
    char text[64];
    // Whole part and fraction are printed as integers, so no floating-point formatting can disturb
    // the digits. 258574400 steps give 42 + 25 = 67 and a remainder of 8574400, hence
    // "67.8574400"; the zero padding keeps a small remainder in its right decimal place.
    std::snprintf(text, sizeof text, "%llu.%07llu", static_cast<unsigned long long>(42 + fSteps / 10000000),
                  static_cast<unsigned long long>(fSteps % 10000000));
    const double f = std::strtod(text, nullptr);
    std::snprintf(text, sizeof text, "%llu.%07llu", static_cast<unsigned long long>(2 + sSteps / 10000000),
                  static_cast<unsigned long long>(sSteps % 10000000));
    const double r = std::strtod(text, nullptr);
    MsgBoxRecorder boxes;
    double fv = f, rv = r;
    // The result code is not needed here, because a refused value would put up a box and so be
    // counted on the next line.
    ValidateFreqAndSymbolRate(CxFreqLimits(), &fv, &rv);
    if (fv != f || rv != r || !boxes.boxes.empty()) ++moved;
  }
  EXPECT_EQ(moved, 0);
}

TEST(FreqSymbolRateCheck, OutOfRangeValuesAreReportedAndLeftAlone) {
  struct Case {
    // The single faults lie one grid step outside the range: 41.9999999 below 42, 1000.000001
    // above 1000.0000009, 1.9999999 below 2 and 11.0000001 above 11.
    double f, s;
    int16_t result;
    std::string text;
  } cases[] = {
      {41.9999999, 10, FC_FREQUENCY_RANGE, "Frequency too low.\n\n" + kFreqHelp},
      {1000.000001, 10, FC_FREQUENCY_RANGE, "Frequency too high.\n\n" + kFreqHelp},
      {474, 1.9999999, FC_SYMBOLRATE_RANGE, "Symbol Rate too low.\n\n" + kRateHelp},
      {474, 11.0000001, FC_SYMBOLRATE_RANGE, "Symbol Rate too high.\n\n" + kRateHelp},
      // Both out of range: one box with both parts, and the frequency's result.
      {0, 20, FC_FREQUENCY_RANGE, "Frequency too low.\n\n" + kFreqHelp + "\n\nSymbol Rate too high.\n\n" + kRateHelp},
  };
  for (const Case& c : cases) {
    MsgBoxRecorder boxes;
    double f = c.f, s = c.s;
    EXPECT_EQ(ValidateFreqAndSymbolRate(CxFreqLimits(), &f, &s), c.result) << c.f << " " << c.s;
    // A refused value is neither clamped to the limit nor rounded, so the caller still holds what
    // was entered.
    EXPECT_EQ(f, c.f);
    EXPECT_EQ(s, c.s);
    // One box even when both values are wrong; the two messages are joined with a blank line
    // between them.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, c.text);
    EXPECT_EQ(boxes.boxes[0].caption, "Setup");
    EXPECT_EQ(boxes.boxes[0].buttons, vbExclamation);
  }
}

TEST(FreqSymbolRateCheck, NumbersInTheMessagesFollowTheUsersDecimalCharacter) {
  ScopedLocaleDecimal comma(",");
  MsgBoxRecorder boxes;
  // One value out of range and one off the grid, so that both the range text with its help and the
  // rounding notice are checked with the comma.
  double f = 1001, g = 474.00000009;
  ValidateFreqAndSymbolRate(CxFreqLimits(), &f, nullptr);
  ValidateFreqAndSymbolRate(CxFreqLimits(), &g, nullptr);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  // The limit and the resolution take the comma too, while whole numbers such as 42 stay without a
  // decimal part.
  EXPECT_NE(boxes.boxes[0].text.find("between 42 and 1000,0000009, to a resolution of 0,1 Hz."), std::string::npos);
  EXPECT_EQ(boxes.boxes[1].text, "Frequency rounded to 474,0000000 MHz.");
}

// ---- the heading sort ----

TEST(ChannelSort, AlternatesAscendingAndDescendingAndKeepsTheSelection) {
  // One flag per column: the user field compares as text, the frequency and the symbol rate as
  // numbers.
  const std::array<bool, 3> numbers{false, true, true};
  std::vector<ChannelTexts> rows = {{"B", "474.0000000", "10.7622378"}, {"A", "213.0000000", "10.7622378"},
                                    {"C", "858.0000000", "5.0000000"}};
  // Row 0 ("B") selected; sort by frequency.
  ChannelSortOutcome up = SortChannelList(rows, 0, 1, {}, numbers);
  // Checked first, because the lines below read three rows out of the result.
  ASSERT_EQ(up.Action, ChannelSortOutcome::SORT_REORDERED);
  EXPECT_EQ(up.Rows[0][0], "A");
  EXPECT_EQ(up.Rows[1][0], "B");
  EXPECT_EQ(up.Rows[2][0], "C");
  // The selection follows the channel and not the row number: "B" was row 0 and is now row 1.
  EXPECT_EQ(up.Selected, 1);
  EXPECT_EQ(up.Marks, (SortMarks{"", "up", ""}));
  // Again: already ascending, so it turns round.
  ChannelSortOutcome down = SortChannelList(up.Rows, up.Selected, 1, up.Marks, numbers);
  EXPECT_EQ(down.Rows[0][0], "C");
  EXPECT_EQ(down.Rows[2][0], "A");
  // "B" has the middle frequency of three, so turning the list round leaves it on row 1.
  EXPECT_EQ(down.Selected, 1);
  EXPECT_EQ(down.Marks, (SortMarks{"", "down", ""}));
  // The symbol-rate column compares numbers: 5 before 10.7, ties by the user field next.
  ChannelSortOutcome rate = SortChannelList(rows, 3, 2, down.Marks, numbers);
  EXPECT_EQ(rate.Rows[0][0], "C");
  // "A" and "B" both have 10.7622378. The tie is broken by the user field, although "B" stands
  // first in the input.
  EXPECT_EQ(rate.Rows[1][0], "A");
  EXPECT_EQ(rate.Rows[2][0], "B");
  // Index 3 is one past the three channels, where the dialog shows its placeholder row; the sort
  // has nothing to move there.
  EXPECT_EQ(rate.Selected, 3) << "the placeholder stays selected";
  // The new column starts with "up" and the old "down" on the frequency goes, so one heading at a
  // time carries a mark.
  EXPECT_EQ(rate.Marks, (SortMarks{"", "", "up"}));
}

TEST(ChannelSort, TwoChannelsInOrderReverseThenRestore) {
  const std::array<bool, 3> numbers{false, true, true};
  // Already ascending by frequency but with no mark set. An ascending sort would change nothing
  // visible, so the first click gives the descending order instead.
  std::vector<ChannelTexts> rows = {{"x", "213.0000000", "1"}, {"y", "474.0000000", "1"}};
  ChannelSortOutcome a = SortChannelList(rows, 0, 1, {}, numbers);
  EXPECT_EQ(a.Rows[0][0], "y");
  EXPECT_EQ(a.Marks[1], "down");
  // Rows, selection and marks of one outcome are the input of the next; the function is handed the
  // list's state on each call.
  ChannelSortOutcome b = SortChannelList(a.Rows, a.Selected, 1, a.Marks, numbers);
  EXPECT_EQ(b.Rows[0][0], "x");
  EXPECT_EQ(b.Marks[1], "up");
  EXPECT_EQ(b.Selected, 0);
}

TEST(ChannelSort, TextComparesByCharacterCodeAndDashReadsAsZero) {
  // The codes are 45 for "-", 66 for "B" and 98 for "b", so the capital comes before the small
  // letter.
  std::vector<ChannelTexts> rows = {{"b", "-", "1"}, {"B", "50", "1"}, {"-", "1", "1"}};
  ChannelSortOutcome byText = SortChannelList(rows, 0, 0, {}, {false, true, true});
  EXPECT_EQ(byText.Rows[0][0], "-");
  EXPECT_EQ(byText.Rows[1][0], "B");
  EXPECT_EQ(byText.Rows[2][0], "b");
  // As numbers the frequencies read 0, 1 and 50, which puts the dash row first.
  ChannelSortOutcome byFreq = SortChannelList(rows, 0, 1, {}, {false, true, true});
  EXPECT_EQ(byFreq.Rows[0][1], "-");
  EXPECT_EQ(byFreq.Rows[2][1], "50");
}

TEST(ChannelSort, EqualColumnsToggleTheMarkAndShortListsOnlyClearIt) {
  // Both symbol rates are 10, so column 2 gives no order to sort by.
  std::vector<ChannelTexts> rows = {{"a", "474", "10"}, {"b", "213", "10"}};
  ChannelSortOutcome t1 = SortChannelList(rows, 1, 2, {"up", "", ""}, {false, true, true});
  EXPECT_EQ(t1.Action, ChannelSortOutcome::SORT_TOGGLE_MARK);
  // The tie-break by user field does not come into play here: rows and selection come back as they
  // went in and only the marks change.
  EXPECT_EQ(t1.Rows, rows);
  EXPECT_EQ(t1.Selected, 1);
  EXPECT_EQ(t1.Marks, (SortMarks{"", "", "up"}));
  // With the mark of the first click passed back in, the second one turns "up" into "down".
  ChannelSortOutcome t2 = SortChannelList(rows, 1, 2, t1.Marks, {false, true, true});
  EXPECT_EQ(t2.Marks, (SortMarks{"", "", "down"}));

  for (const std::vector<ChannelTexts>& few : {std::vector<ChannelTexts>{}, std::vector<ChannelTexts>{{"a", "1", "2"}}}) {
    // An old mark is passed in for the empty list and for the single channel, so that its removal
    // can be seen.
    ChannelSortOutcome n = SortChannelList(few, 0, 1, {"", "up", ""}, {false, true, true});
    EXPECT_EQ(n.Action, ChannelSortOutcome::SORT_NOTHING);
    EXPECT_EQ(n.Marks, SortMarks{});
  }
}

// ---- list buttons ----

TEST(SetupListRules, ParameterButtonsKeepRowsInTheirGroup) {
  // Cx: static rows 1-13, fixed 14-16, measured 17-57, one blank row 58.
  struct Case {
    // Row 0 is the heading and -1 means no selection. The data value is the parameter type kept
    // with the row; 0 marks a row that has no type yet.
    int row, data;
    bool up, down, insert, del;
  } cases[] = {
      {0, -1, false, false, false, false}, {1, 1, false, true, false, false},  {2, 2, true, true, false, false},
      {13, 13, true, false, false, false}, {14, 14, false, true, false, false}, {16, 16, true, false, false, false},
      {17, 17, false, true, true, false},  {30, 30, true, true, true, false},   {58, 0, true, false, true, true},
      {-1, 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    // The arguments after the row are the last static row, the last fixed row and the last row of
    // the list. Rows 13, 14, 16 and 17 sit at group borders, so each of them loses the move that
    // would cross into the neighbouring group.
    const ListButtons b = ParameterListButtons(c.row, 13, 16, 58, c.data);
    EXPECT_EQ(b.MoveUp, c.up) << c.row;
    EXPECT_EQ(b.MoveDown, c.down) << c.row;
    // Insert is offered in the measured group from row 17 on; above it the rows are a given set.
    EXPECT_EQ(b.Insert, c.insert) << c.row;
    // Delete is offered on row 58, whose data value is 0. Row 30 is in the same group but has a
    // type, so it stays.
    EXPECT_EQ(b.Delete, c.del) << c.row;
  }
}

TEST(SetupListRules, ChannelButtons) {
  // Three channels and the placeholder (row 3).
  struct Case {
    // Unlike in the parameter list, row 0 is a channel here and not a heading.
    int row;
    bool up, down, insert, del;
  } cases[] = {{0, false, true, true, true},  {1, true, true, true, true}, {2, true, false, true, true},
               {3, false, false, false, false}, {-1, false, false, false, false}};
  for (const Case& c : cases) {
    // The count of 4 includes the placeholder. That is why row 2, the last channel, cannot move
    // down: it would trade places with the placeholder.
    const ListButtons b = ChannelListButtons(c.row, 4);
    EXPECT_EQ(b.MoveUp, c.up) << c.row;
    EXPECT_EQ(b.MoveDown, c.down) << c.row;
    EXPECT_EQ(b.Insert, c.insert) << c.row;
    EXPECT_EQ(b.Delete, c.del) << c.row;
  }
  const ListButtons only = ChannelListButtons(0, 1);  // the placeholder alone
  EXPECT_FALSE(only.MoveUp || only.MoveDown || only.Insert || only.Delete);
}

// ---- check marks ----

namespace {

// Holds the marks in memory so that the rules run without a list control. Row 0 is the select-all
// row and the columns are measure, display and save, in the order of the PC_ constants. Rows and
// columns index the storage directly, so callers must stay within the size given at construction.
class Grid : public IMarkGrid {
 public:
  // Each mark starts cleared, because the vector value-initialises its arrays.
  explicit Grid(int rows) : mMarks(static_cast<size_t>(rows)) {}
  int32_t RowCount() const override { return static_cast<int32_t>(mMarks.size()); }
  bool Mark(int32_t r, int c) const override { return mMarks[static_cast<size_t>(r)][static_cast<size_t>(c)]; }
  void SetMark(int32_t r, int c, bool v) override { mMarks[static_cast<size_t>(r)][static_cast<size_t>(c)] = v; }
  void Set(int32_t r, bool m, bool d, bool s) { mMarks[static_cast<size_t>(r)] = {m, d, s}; }
  std::array<bool, 3> Row(int32_t r) const { return mMarks[static_cast<size_t>(r)]; }

 private:
  std::vector<std::array<bool, 3>> mMarks;
};

}  // namespace

// A row is measured exactly when it is displayed or saved, so the measure mark is recomputed after
// each change. With coupling on, the clicked column is copied to its partner first: clearing save
// on {true, true, false} clears display and then measure as well.
TEST(SetupListRules, AMarkChangeKeepsMeasureEqualToDisplayOrSave) {
  struct Case {
    bool coupled;
    int column;
    std::array<bool, 3> before;  // after the user's click on `column`
    std::array<bool, 3> after;
  } cases[] = {
      {false, PC_SAVE, {true, true, false}, {true, true, false}},     // display still set: measured
      {false, PC_DISPLAY, {true, false, false}, {false, false, false}},  // neither: not measured
      {true, PC_DISPLAY, {false, true, false}, {true, true, true}},   // coupled: save follows display
      {true, PC_SAVE, {true, true, false}, {false, false, false}},    // coupled: display follows save
      {false, PC_MEASURE, {false, false, true}, {true, false, true}},  // the hidden mark is recomputed
  };
  for (const Case& c : cases) {
    Grid g(3);
    g.Set(1, c.before[0], c.before[1], c.before[2]);
    // The rule reads the clicked mark from the grid, so the click must already be stored there
    // before the call.
    ApplyMarkChange(g, c.column, 1, c.coupled);
    EXPECT_EQ(g.Row(1), c.after) << c.coupled << " " << c.column;
  }
}

TEST(SetupListRules, SelectAllMarksTheColumnAndCoupledThePartner) {
  // The three rows start with different marks, so equal rows afterwards can come only from the
  // call.
  Grid g(4);
  g.Set(1, false, false, false);
  g.Set(2, true, false, true);
  g.Set(3, true, true, false);
  g.SetMark(0, PC_DISPLAY, true);
  // Row 0 stands for the whole column: its mark, set on the line before, is copied down to the
  // rows below.
  ApplyMarkChange(g, PC_DISPLAY, 0, true);
  for (int r = 1; r < 4; ++r) EXPECT_EQ(g.Row(r), (std::array<bool, 3>{true, true, true})) << r;
  // The partner's heading is set along with its rows, otherwise the save heading would contradict
  // a fully marked column.
  EXPECT_TRUE(g.Mark(0, PC_SAVE));

  // Cleared without coupling: the display column clears, measure follows save.
  g.Set(2, true, true, false);
  g.SetMark(0, PC_DISPLAY, false);
  ApplyMarkChange(g, PC_DISPLAY, 0, false);
  // Row 1 is still saved and therefore still measured. Row 2 had only its display mark, so nothing
  // keeps it measured.
  EXPECT_EQ(g.Row(1), (std::array<bool, 3>{true, false, true}));
  EXPECT_EQ(g.Row(2), (std::array<bool, 3>{false, false, false}));
}

TEST(SetupListRules, SelectAllStateIgnoresTheStaticDisplayMarks) {
  // Rows 1-2 static (display off), rows 3-4 measured and shown.
  Grid g(5);
  g.Set(1, true, false, true);
  g.Set(2, true, false, true);
  g.Set(3, true, true, true);
  g.Set(4, true, true, false);
  // The argument 2 is the last static row. The result tells for display [0] and save [1] whether
  // the counted rows differ; the call also sets the heading marks in row 0.
  const auto mixed = UpdateSelectAllState(g, 2);
  EXPECT_FALSE(mixed[0]);
  EXPECT_TRUE(g.Mark(0, PC_DISPLAY));
  // Rows 1 to 3 are saved and row 4 is not, so save is mixed; for display only rows 3 and 4 count,
  // and they agree.
  EXPECT_TRUE(mixed[1]) << "the save column counts every row";
  g.SetMark(4, PC_SAVE, true);
  EXPECT_FALSE(UpdateSelectAllState(g, 2)[1]);
  EXPECT_TRUE(g.Mark(0, PC_SAVE));
  for (int r = 3; r <= 4; ++r) g.SetMark(r, PC_DISPLAY, false);
  EXPECT_FALSE(UpdateSelectAllState(g, 2)[0]);
  // Rows that agree on being off are not mixed either; the heading then follows them and clears.
  EXPECT_FALSE(g.Mark(0, PC_DISPLAY));
}

// ---- captions, filters, checks ----

TEST(SetupListRules, TheLevelCaptionIsEditedWithoutItsUnit) {
  EXPECT_EQ(CaptionForEditing("RF Level (dBm)", "dBm"), "RF Level");
  EXPECT_EQ(CaptionFromEditing("RF Level", "dBm"), "RF Level (dBm)");
  // The unit in brackets is looked for anywhere in the caption, not just at its end.
  EXPECT_EQ(CaptionFromEditing("Level (dBm) here", "dBm"), "Level (dBm) here") << "no second suffix";
  EXPECT_EQ(RenameLevelUnit("RF Level (dBm)", "dBm", "mV"), "RF Level (mV)");
  EXPECT_EQ(RenameLevelUnit("RF Level (dBm)", "", "mV"), "RF Level (dBm)");
  // A caption that does not contain the old unit passes through unchanged.
  EXPECT_EQ(RenameLevelUnit("Status", "dBm", "mV"), "Status");
}

TEST(SetupListRules, KeyFilters) {
  // Besides the digits, five control codes pass in both filters. Code 1 in the refused list below
  // shows that they are picked one by one and not as a range.
  for (int code : std::initializer_list<int>{3, 8, 22, 24, 26, '0', '9'}) {
    EXPECT_TRUE(KeyPasses(KF_DECIMAL, code, ',')) << code;
    EXPECT_TRUE(KeyPasses(KF_WHOLE, code, ',')) << code;
  }
  EXPECT_TRUE(KeyPasses(KF_DECIMAL, ',', ','));
  // Just the decimal character handed in is accepted, so a point is refused where the comma is in
  // use.
  EXPECT_FALSE(KeyPasses(KF_DECIMAL, '.', ','));
  EXPECT_FALSE(KeyPasses(KF_WHOLE, ',', ','));
  // With the minus sign refused, a negative number cannot be typed into either kind of number
  // field.
  for (int code : std::initializer_list<int>{'-', 'a', ' ', '+', 1}) {
    EXPECT_FALSE(KeyPasses(KF_DECIMAL, code, '.')) << code;
    EXPECT_FALSE(KeyPasses(KF_WHOLE, code, '.')) << code;
    EXPECT_TRUE(KeyPasses(KF_ANY, code, '.')) << code;
  }
  ScopedLocaleDecimal comma(",");
  EXPECT_EQ(DecimalKey(), ',');
}

TEST(SetupListRules, SettlingTimeAndNotchRanges) {
  const std::string settling =
      "Maximum settling time is out of range\r\n\r\n Please enter a value between 1 and 300, expressed in seconds";
  const std::string notch =
      "Rejection Filter Notch Frequency is out of range\r\n\r\n Please enter a value between 1.666 and 1.834, "
      "expressed in MHz";
  // Both ends, 1 and 300, are accepted. 0.99 is refused, so the value is not rounded to a whole
  // second before the comparison.
  const std::map<double, bool> seconds = {{0, false}, {-1, false}, {0.5, false}, {0.99, false}, {1, true}, {300, true}, {301, false}};
  for (auto [v, ok] : seconds) {
    MsgBoxRecorder boxes;
    EXPECT_EQ(CheckMaxSettlingTime(v), ok) << v;
    // An accepted value must stay silent and a refused one must raise exactly one box.
    ASSERT_EQ(boxes.boxes.size(), ok ? 0u : 1u);
    if (!ok) {
      EXPECT_EQ(boxes.boxes[0].text, settling);
      EXPECT_EQ(boxes.boxes[0].caption, "Setup");
      EXPECT_EQ(boxes.boxes[0].buttons, vbExclamation);
    }
  }
  // The steps of 0.001 just outside 1.666 and 1.834 are refused while the ends themselves pass.
  const std::map<double, bool> mhz = {{1.665, false}, {1.666, true}, {1.75, true}, {1.834, true}, {1.835, false}, {2.5, false}};
  for (auto [v, ok] : mhz) {
    MsgBoxRecorder boxes;
    EXPECT_EQ(CheckNotchFrequency(v), ok) << v;
    if (!ok) {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].text, notch);
    }
  }
}

// ---- rows and settings into and out of a setup ----

TEST(SetupDialogRows, ParameterRowsRoundTripAndNewRowsGetNewTypes) {
  clsSetup s;
  std::vector<ParameterRow> rows = ReadParameterRows(s);
  ASSERT_EQ(rows.size(), 57u);
  EXPECT_EQ(rows[18].Caption, "RF Level (dBm)");
  // Rows count from 0 and positions from 1. In a new setup each position holds the type of its own
  // number, so row 18 carries type 19.
  EXPECT_EQ(rows[18].Data, 19);
  EXPECT_EQ(rows[0].Marks, (std::array<bool, 3>{true, false, true}));

  WriteParameterRows(s, rows);
  EXPECT_FALSE(s.Dirty()) << "the rows as read change nothing";
  // The row showed "RF Level (dBm)", but the unit is taken off before storing; kept in the caption
  // it would go stale when the level unit changes.
  EXPECT_EQ(s.StoredCaption(19), "RF Level");

  // Two rows inserted among the measured ones become types 58 and 59 in list order.
  rows.insert(rows.begin() + 20, ParameterRow{"Extra A", 0, {true, true, false}});
  // This index counts "Extra A", which is already in the list; the two rows therefore land on
  // positions 21 and 31.
  rows.insert(rows.begin() + 30, ParameterRow{"Extra B", 0, {false, false, false}});
  WriteParameterRows(s, rows);
  EXPECT_TRUE(s.Dirty());
  EXPECT_EQ(s.Count(), 59);
  EXPECT_EQ(s.Order(21), 58);
  EXPECT_EQ(s.Order(31), 59);
  EXPECT_EQ(s.Caption(58), "Extra A");
  // The marks of the new row reach the new type: its second mark is display and its third is save.
  EXPECT_TRUE(s.Parameter(MP_DISPLAY, 58));
  EXPECT_FALSE(s.Parameter(MP_SAVE, 58));
  EXPECT_EQ(s.Caption(59), "Extra B");

  // Read back, types above 57 show as rows without a type.
  const std::vector<ParameterRow> again = ReadParameterRows(s);
  // Type 58 comes back as 0, the value for which the list rules above offer Delete.
  EXPECT_EQ(again[20].Data, 0);
  EXPECT_EQ(again[20].Caption, "Extra A");
}

TEST(SetupDialogRows, APositionWithoutAValidTypeShowsAnEmptyRow) {
  clsSetup s;
  // Two kinds of bad position are set up: 58 has no type at all and 5 names a type beyond the
  // table.
  s.setCount(58);  // position 58 holds type 0
  s.setOrder(5, 99);
  const std::vector<ParameterRow> rows = ReadParameterRows(s);
  ASSERT_EQ(rows.size(), 58u);
  EXPECT_EQ(rows[4].Data, 0);
  EXPECT_EQ(rows[4].Caption, "");
  EXPECT_EQ(rows[57].Data, 0);
  // Written back, every row gets a type the table holds; nothing raises.
  WriteParameterRows(s, rows);
  EXPECT_GE(s.Count(), 59);
  // Rows without a type get new numbers from 58 up in list order, so position 5 is served before
  // position 58.
  EXPECT_EQ(s.Order(5), 58);
  EXPECT_EQ(s.Order(58), 59);
}

TEST(SetupDialogRows, ChannelRowsAndCxSettingsInTheUsersLocale) {
  ScopedLocaleDecimal comma(",");
  clsSetup s;
  const std::vector<ChannelTexts> rows =
      ReadChannelRows(s, [&](int32_t i) { return SymbolRateText(s.SymbolRate(i)); });
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (ChannelTexts{"My Station", "213,0000000", "10,7622378"}));

  const CxDialogSettings v = ReadCxDialogSettings(s);
  // The setup keeps this frequency in hertz, so 1750000 is shown as 1.75 MHz with six decimals and
  // the locale's comma.
  EXPECT_EQ(v.NotchFrequency, "1,750000");
  EXPECT_EQ(v.DefaultSymbolRate, "10,7622378");
  EXPECT_EQ(v.MaxSettlingTime, "10");
  EXPECT_EQ(v.BerIntegration, "10");
  EXPECT_EQ(v.ZinData, 75);
  EXPECT_EQ(v.NotchWidthIndex, 2);

  // Written back as read: nothing changes.
  const std::string before = setuptest::Describe(s);
  WriteCxDialogSettings(s, v);
  // The caller supplies how a symbol-rate text is turned back into a number, just as it supplied
  // the formatting when reading.
  WriteChannelRows(s, rows, [&](int32_t i, const std::string& t) { s.setSymbolRate(i, ValInvariant(t)); });
  EXPECT_FALSE(s.Dirty());
  // Checked besides the flag, because a value that changed without setting Dirty would otherwise
  // pass unnoticed.
  EXPECT_EQ(setuptest::Describe(s), before);

  // The comma text and a full stop both read as the decimal sign.
  CxDialogSettings w = v;
  w.NotchFrequency = "1,7";
  w.DefaultSymbolRate = "5.5";
  w.MaxSettlingTime = "300";
  WriteCxDialogSettings(s, w);
  // "1,7" is read as MHz and multiplied up to hertz.
  EXPECT_EQ(s.RejFiltNotchFreq(), 1700000);
  EXPECT_EQ(s.DefaultSymbolRate(), 5.5);
  EXPECT_EQ(s.MaxSettlingTime(), 300);
  EXPECT_TRUE(s.Dirty());

  // An empty list.
  WriteChannelRows(s, {}, [](int32_t, const std::string&) {});
  // Writing no rows really empties the list; no default channel is put in its place.
  EXPECT_EQ(s.ListSize(), 0);
}

TEST(SetupDialogHook, EditWithoutADialogEditsNothing) {
  // The plain library has no dialog: Edit returns False and changes nothing.
  auto previous = SetupDialogHook<clsSetup>::Set({});
  clsSetup s;
  EXPECT_FALSE(s.Edit());
  EXPECT_FALSE(s.Dirty());
  // A dialog that confirms: Edit is True; one that cancels: False.
  SetupDialogHook<clsSetup>::Set([](clsSetup& setup) {
    // The dialog works on the caller's own setup through the reference, so the change is visible
    // after Edit returns.
    setup.setBerSamples(100);
    return std::string("OK");
  });
  // The text the hook returns decides the result: "OK" gives True, "Cancel" gives False.
  EXPECT_TRUE(s.Edit());
  EXPECT_EQ(s.BerSamples(), 100);
  SetupDialogHook<clsSetup>::Set([](clsSetup&) { return std::string("Cancel"); });
  EXPECT_FALSE(s.Edit());
  // The hook is shared by the whole process, so the earlier one is put back for the tests that
  // follow. The checks above use EXPECT, which does not leave the test before this line.
  SetupDialogHook<clsSetup>::Set(std::move(previous));
}
