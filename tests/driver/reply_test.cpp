// Reply parsing, value pairs, the value-list helper and the number forms of commands.
#include <gtest/gtest.h>

#include "platform/win/Locale.h"

#include <clocale>

#include "driver/core/KorNumbers.h"
#include "common/modParameterUtilities.h"
#include "tests/driver/DriverFixture.h"

namespace vel::test {
namespace {

// One row holds the raw reply and the three texts it must split into. The value is what
// ParseResponse returns, while prefix and postfix are left behind on the driver object.
struct ReplyCase {
  const char* reply;
  const char* prefix;
  const char* value;
  const char* postfix;
};

// GoogleTest builds a new fixture for each test, so every test starts with an unparsed driver, but
// calls within one test see what earlier calls left.
class ReplyParsing : public DriverTest {
 protected:
  CxProbe driver;
};

TEST_F(ReplyParsing, SplitsEveryReplyOfTheTable) {
  // A reply without a value gets the prefix "---", even when it has a postfix, as "(x)" does.
  // "UND" is widened to "UNDER", and whatever follows a marker becomes the value, so "UNDERR"
  // leaves "R".
  const ReplyCase cases[] = {
      {"<0.5", "<", "0.5", ""},
      {"\"UND\"", "UNDER", "", ""},
      {"-23.4 (AVG)", "", "-23.4", "(AVG)"},
      {"", "---", "", ""},
      {"---", "---", "", ""},
      {"UND", "UNDER", "", ""},
      {"UNDER12", "UNDER", "12", ""},
      {"NORF", "NORF", "", ""},
      {"NORF 3.5", "NORF", "3.5", ""},
      {"OVER", "OVER", "", ""},
      {"\"12.5\"", "", "12.5", ""},
      {"\"", "---", "", ""},
      {"12.5 (x)", "", "12.5", "(x)"},
      {"(x)", "---", "", "(x)"},
      {" <3", "", "<3", ""},
      {">7", ">", "7", ""},
      {"*4.2", "*", "4.2", ""},
      {"UNDERR", "UNDER", "R", ""},
      {"12 ( a ) (b) ", "", "12", "( a ) (b)"},
  };
  // One driver goes through all rows, so each row also checks that the one before left nothing: ""
  // follows "-23.4 (AVG)" and must clear the postfix "(AVG)".
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("reply [") + c.reply + "]");
    // This call comes first because the accessors below read what it stored.
    EXPECT_EQ(driver.ParseResponse(c.reply), c.value);
    EXPECT_EQ(driver.Prefix().ToString(), c.prefix);
    EXPECT_EQ(driver.Postfix().ToString(), c.postfix);
    EXPECT_EQ(driver.ResponseString().ToString(), c.reply);  // quotes kept
  }
  // " <3" reads as the number 0: the value text does not begin with a number.
  EXPECT_EQ(driver::ReadNumber("<3"), 0);
}

// Before the first parse the prefix is empty, which keeps "nothing parsed yet" apart from the
// "---" of an empty reply.
TEST_F(ReplyParsing, AFreshObjectHasEmptyTexts) {
  EXPECT_EQ(driver.Prefix().ToString(), "");
  EXPECT_EQ(driver.Postfix().ToString(), "");
  EXPECT_EQ(driver.ResponseString().ToString(), "");
}

// The steps build on each other: each expectation of an unchanged value rests on the call before
// it, so their order matters.
TEST_F(ReplyParsing, ValuePairs) {
  EXPECT_TRUE(driver.ParseValuePair("1.5, -2"));
  EXPECT_DOUBLE_EQ(driver.mdblPairValue1, 1.5);
  EXPECT_DOUBLE_EQ(driver.mdblPairValue2, -2);
  // One number replaces only the first; the empty reply neither.
  EXPECT_FALSE(driver.ParseValuePair("7"));
  EXPECT_DOUBLE_EQ(driver.mdblPairValue1, 7);
  EXPECT_DOUBLE_EQ(driver.mdblPairValue2, -2);
  EXPECT_FALSE(driver.ParseValuePair(""));
  EXPECT_DOUBLE_EQ(driver.mdblPairValue1, 7);
  EXPECT_DOUBLE_EQ(driver.mdblPairValue2, -2);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  // Parts after the second are ignored; the parts are trimmed and read as numbers.
  EXPECT_TRUE(driver.ParseValuePair("<3 , 4dB, 9"));
  // The "<" goes to the prefix before the first part is read as 3; " 4dB" gives 4 and the 9 is
  // dropped.
  EXPECT_DOUBLE_EQ(driver.mdblPairValue1, 3);
  EXPECT_DOUBLE_EQ(driver.mdblPairValue2, 4);
  EXPECT_EQ(driver.Prefix().ToString(), "<");
  // A part too large for a double is a failure of the routine, never an error.
  EXPECT_FALSE(driver.ParseValuePair("1E400, 2"));
  // The first part already overflows, so the second value keeps the 4 of the call before instead
  // of becoming 2.
  EXPECT_DOUBLE_EQ(driver.mdblPairValue2, 4);
  EXPECT_FALSE(driver.ParseValuePair("5, 1E400"));
  // The first value is stored before the second part is read, so 5 stays although the call returns
  // false.
  EXPECT_DOUBLE_EQ(driver.mdblPairValue1, 5);
  EXPECT_DOUBLE_EQ(driver.mdblPairValue2, 4);
}

TEST(ReadNumber, TakesTheLeadingNumber) {
  EXPECT_DOUBLE_EQ(driver::ReadNumber("-23.4"), -23.4);
  // Blanks between digits are skipped, so "1 2.5" reads as 12.5, and reading stops at the "d".
  EXPECT_DOUBLE_EQ(driver::ReadNumber(" 1 2.5dB"), 12.5);
  EXPECT_DOUBLE_EQ(driver::ReadNumber("1.5E3x"), 1500);
  EXPECT_DOUBLE_EQ(driver::ReadNumber("abc"), 0);
  EXPECT_DOUBLE_EQ(driver::ReadNumber(""), 0);
}

TEST(GetDisplayValue, EntryByIndexAndThePlain380) {
  using modParameterUtilities::GetDisplayValue;
  EXPECT_EQ(GetDisplayValue("7=7,8=8", 1), "8");
  // The list is cut at the commas without trimming, so the blank after the comma stays in the
  // name.
  EXPECT_EQ(GetDisplayValue("GPIB=Trasso.clsGPIB, RS232=Trasso.clsComm", 1), " RS232");
  EXPECT_EQ(GetDisplayValue("solo", 0), "solo");
  // The list has the indexes 0 and 1, so 2 is the first one past the end and -1 lies before the
  // start.
  for (int16_t index : {int16_t{2}, int16_t{-1}}) {
    try {
      GetDisplayValue("7=7,8=8", index);
      ADD_FAILURE() << "no error for " << index;
    } catch (const VelError& e) {
      EXPECT_EQ(e.Number(), 380);
      EXPECT_EQ(e.Source(), "modParameterUtilities.GetDisplayValue");
      EXPECT_EQ(e.Description(), "Invalid Property Value (intIndex = " + std::to_string(index) + ")");
    }
  }
  EXPECT_THROW(GetDisplayValue("", 0), VelError);
}

TEST(NumberForms, PlainRoundedAndGeneral) {
  // A number that is not negative gets a blank where the minus sign would stand, and 0.5 loses its
  // leading zero.
  EXPECT_EQ(driver::PlainNumberText(5), " 5");
  EXPECT_EQ(driver::PlainNumberText(-2.5), "-2.5");
  EXPECT_EQ(driver::PlainNumberText(0.5), " .5");
  EXPECT_EQ(driver::PlainNumberText(10000000009.0), " 10000000009");
  EXPECT_EQ(driver::RoundedNumberText(2.34, "0.0"), " 2.3");
  EXPECT_EQ(driver::RoundedNumberText(7, "0.0"), " 7");
  EXPECT_EQ(driver::RoundedNumberText(10762237.84, "0.0"), " 10762237.8");
  // Rounding to one decimal leaves 474000000.0, and the trailing ".0" is not written.
  EXPECT_EQ(driver::RoundedNumberText(474000000.04, "0.0"), " 474000000");
  // This form has no blank for the sign.
  EXPECT_EQ(driver::GeneralNumberText(15), "15");
  EXPECT_EQ(driver::GeneralNumberText(2.5), "2.5");
  EXPECT_EQ(driver::GeneralNumberText(-1), "-1");
}

TEST(NumberForms, GeneralFollowsTheUsersDecimalCharacter) {
  ScopedLocaleDecimal comma(",");
  EXPECT_EQ(driver::GeneralNumberText(2.5), "2,5");
  EXPECT_EQ(driver::PlainNumberText(2.5), " 2.5");  // commands never follow the locale
  EXPECT_EQ(driver::RoundedNumberText(10762237.84, "0.0"), " 10762237.8");
}

}  // namespace
}  // namespace vel::test
