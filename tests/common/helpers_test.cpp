// Number texts under "." and "," locales, the locale items, the list look-ups and the
// support holder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/clsSupport.h"
#include "common/modFormat.h"
#include "common/modListUtils.h"
#include "common/modLocaleInfo.h"

namespace vel {
namespace {

// With keepComma false the result has a point under either locale; with true it takes the locale's
// decimal character. The two expected texts therefore differ only in rows that set it and show
// decimals.
struct FormatCase {
  Variant value;
  const char* pattern;
  bool keepComma;
  const char* point;  // under a "." locale
  const char* comma;  // under a "," locale
};

TEST(FormatInvariant, WritesPointOrTheUsersDecimalCharacter) {
  const FormatCase cases[] = {
      {1.5, "0.0", false, "1.5", "1.5"},
      {1.5, "0.0", true, "1.5", "1,5"},
      {0.25, "###.0000000", false, ".2500000", ".2500000"},
      {0.25, "#0.0000000", false, "0.2500000", "0.2500000"},
      {2.5, "#0", false, "3", "3"},               // halves away from zero
      {-2.5, "#0", false, "-3", "-3"},
      {474.0, "###0.0000000", false, "474.0000000", "474.0000000"},
      {6.9, "#0.0000000", true, "6.9000000", "6,9000000"},
      {12.3456, "#0.000", true, "12.346", "12,346"},
      {10.5, "", false, "10.5", "10.5"},          // general number form
      {10.5, "", true, "10.5", "10,5"},
      {75.0, "", false, "75", "75"},
      {true, "", false, "True", "True"},
      {Variant("2.5"), "0.00", false, "2.50", "2.50"},
      {Variant("MISSING"), "0.00", false, "MISSING", "MISSING"},
      {Variant(), "0.00", false, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatInvariant(c.value, c.pattern, c.keepComma), c.point)
        << c.value.ToString() << " " << c.pattern;
    // Lasts until the end of the loop pass. The check above needs the "." locale, so it has to
    // come before this line, and the next pass relies on the setting being undone.
    ScopedLocaleDecimal comma(",");
    EXPECT_EQ(FormatInvariant(c.value, c.pattern, c.keepComma), c.comma)
        << c.value.ToString() << " " << c.pattern << " under \",\"";
  }
  ScopedLocaleDecimal comma(",");
  // 2.125 is exact in binary, so this is a true half: rounding away from zero gives 2,13, where
  // rounding to even would give 2,12.
  EXPECT_EQ(FormatInvariant(2.125, "0.00", true), "2,13");  // the double and float overloads
  EXPECT_EQ(FormatInvariant(0.1f, "", true), "0,1");  // a single shows 7 digits
  // Seven significant digits, not seven decimals: 10.7622378 is rounded to 10.76224.
  EXPECT_EQ(FormatInvariant(10.7622378f, "", false), "10.76224");
  EXPECT_EQ(FormatInvariant(18, "", true), "18");
}

TEST(ValInvariant, ReadsPointAndTheUsersDecimalCharacter) {
  const struct {
    const char* text;
    double point, comma;
  } cases[] = {
      {"12,5", 12, 12.5}, {"12.5", 12.5, 12.5}, {"7 dB", 7, 7},     {"", 0, 0},
      {"-", 0, 0},        {" -3.25e1", -32.5, -32.5}, {"1 2.5x", 12.5, 12.5}, {"abc", 0, 0},
  };
  // Reading stops at the first character that cannot continue the number, and blanks are skipped
  // even between digits, so "1 2.5x" gives 12.5. A point is accepted under both locales, but a
  // comma only where it is the decimal character: "12,5" gives 12 or 12.5.
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ValInvariant(c.text), c.point) << c.text;
    ScopedLocaleDecimal comma(",");
    EXPECT_DOUBLE_EQ(ValInvariant(c.text), c.comma) << c.text << " under \",\"";
  }
}

TEST(LocaleInfo, PairsTheListSeparatorWithTheDecimalCharacter) {
  {
    ScopedLocaleDecimal point(".");
    EXPECT_EQ(GetLocaleString(LOCALE_SDECIMAL), ".");
    EXPECT_EQ(GetLocaleString(LOCALE_SLIST), ",");
  }
  {
    ScopedLocaleDecimal comma(",");
    EXPECT_EQ(GetLocaleString(LOCALE_SDECIMAL), ",");
    // The separator changes along with the decimal character, so that a list of numbers such as
    // 1,5;2,5 can still be split.
    EXPECT_EQ(GetLocaleString(LOCALE_SLIST), ";");
  }
  // An unknown item gives an empty text rather than an error.
  EXPECT_EQ(GetLocaleString(0x1234), "");
}

// A list held in memory, so the look-ups can run without a window. Indexes count from 0 and are
// not checked, so callers must stay below ListCount.
class FakeCombo : public IListControl {
 public:
  std::vector<std::pair<std::string, int32_t>> items;
  int ListCount() const override { return static_cast<int>(items.size()); }
  std::string List(int i) const override { return items[static_cast<size_t>(i)].first; }
  int32_t ItemData(int i) const override { return items[static_cast<size_t>(i)].second; }
};

TEST(ListUtils, FindsTheFirstExactEntry) {
  FakeCombo combo;
  EXPECT_EQ(FindItemByText(combo, "dBm"), -1);
  EXPECT_EQ(FindItemByData(combo, 0), -1);
  // Both "dBm" and the data value 2 occur twice, at indexes 1 and 3 and at 1 and 2, so a search
  // that returned the last match would fail. Case must agree, and the beginning of an entry, such
  // as "dB", is not a match.
  combo.items = {{"dBuV", 1}, {"dBm", 2}, {"dBmV", 2}, {"dBm", 3}};
  EXPECT_EQ(FindItemByText(combo, "dBm"), 1);
  EXPECT_EQ(FindItemByText(combo, "DBM"), -1);
  EXPECT_EQ(FindItemByText(combo, "dB"), -1);
  EXPECT_EQ(FindItemByData(combo, 2), 1);
  EXPECT_EQ(FindItemByData(combo, 3), 3);
  EXPECT_EQ(FindItemByData(combo, 4), -1);
}

TEST(Support, HandsOutTheBuildsContacts) {
  clsSupport support;
  // The values are read through the interface, the way a caller that knows only ISupport gets
  // them. The expected phone, fax and email are macros, so the test follows whatever values it is
  // built with.
  ISupport& s = support;
  EXPECT_EQ(s.Address(), "");
  EXPECT_EQ(s.Phone(), VELMAR_TEST_SUPPORT_PHONE);
  EXPECT_EQ(s.Fax(), VELMAR_TEST_SUPPORT_FAX);
  EXPECT_EQ(s.Email(), VELMAR_TEST_SUPPORT_EMAIL);
}

}  // namespace
}  // namespace vel
