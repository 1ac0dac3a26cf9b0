/*
 * Pins down the number, text and date rules of the rt helpers, mostly as tables of input and
 * expected output run through one loop. Failures are part of the contract: ErrorOf turns a raised
 * VelError into its number, so a test can tell an overflow from a type mismatch or a bad argument.
 * Two rounding rules live side by side, half to even in the conversions and half away from zero in
 * Format. Dates are doubles, with whole days counted from 1899-12-30 and the time of day as the
 * fraction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/com/Variant.h"
#include "platform/error/VelError.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"

using namespace vel;

namespace {

// Runs f and returns the runtime error number it raised, 0 when none.
template <class F>
int32_t ErrorOf(F&& f) {
  // Only VelError is turned into a number; an exception of another type passes through and fails
  // the test.
  try {
    f();
  } catch (const VelError& e) {
    return e.Number();
  }
  return 0;
}

}  // namespace

TEST(Runtime, WholeNumbersRoundHalfToEvenAndOverflowRaises6) {
  struct Case {
    double in;
    int32_t out;
  };
  // A tie goes to the even neighbour, and the range is judged after rounding: -32768.5 lies
  // between -32769 and -32768, goes to the even -32768 and so still fits 16 bits.
  for (Case c : std::initializer_list<Case>{{2.5, 2},     {3.5, 4},       {-2.5, -2},   {-3.5, -4},
                                            {0.5, 0},     {1.5, 2},       {2.4999, 2},  {-0.5, 0},
                                            {32767.4, 32767}, {-32768.5, -32768}, {1e-300, 0}}) {
    EXPECT_EQ(rt::CInt(c.in), c.out) << c.in;
    EXPECT_EQ(rt::CLng(c.in), c.out) << c.in;
  }
  EXPECT_EQ(rt::CLng(2147483647.4), 2147483647);
  // The smallest 32-bit value is written as a subtraction because the literal 2147483648 does not
  // fit an int.
  EXPECT_EQ(rt::CLng(-2147483648.5), -2147483647 - 1);
  // 32767.5 is a tie whose even neighbour is 32768, one too many, and -32768.6 rounds to -32769.
  // NaN raises the same error rather than converting to some number.
  for (double v : {32768.0, 32767.5, -32769.0, -32768.6, std::nan(""), 1e300})
    EXPECT_EQ(ErrorOf([&] { rt::CInt(v); }), rt::Overflow) << v;
  for (double v : {2147483648.0, 2147483647.5, -2147483649.0, std::numeric_limits<double>::infinity()})
    EXPECT_EQ(ErrorOf([&] { rt::CLng(v); }), rt::Overflow) << v;
  EXPECT_EQ(ErrorOf([] { rt::CheckedInt16(32768); }), rt::Overflow);
  EXPECT_EQ(rt::CheckedInt16(-32768), -32768);
  EXPECT_EQ(ErrorOf([] { rt::CheckedInt32(2147483648LL); }), rt::Overflow);

  EXPECT_DOUBLE_EQ(rt::Round(2.5), 2);
  EXPECT_DOUBLE_EQ(rt::Round(3.5), 4);
  // 0.125 and 0.375 are exact in binary, so these are true ties: 12.5 hundredths go to 12 and 37.5
  // to 38.
  EXPECT_DOUBLE_EQ(rt::Round(0.125, 2), 0.12);
  EXPECT_DOUBLE_EQ(rt::Round(0.375, 2), 0.38);
  EXPECT_DOUBLE_EQ(rt::Round(-1.25, 1), -1.2);
  EXPECT_DOUBLE_EQ(rt::Round(2.34, 1), 2.3);
  // A double this large has no fraction left, so rounding to three places must give it back
  // unchanged.
  EXPECT_DOUBLE_EQ(rt::Round(1e20, 3), 1e20);
  EXPECT_EQ(ErrorOf([] { rt::Round(1, -1); }), rt::InvalidProcedureCall);
  // Fix cuts towards zero and Int goes down to the next lower whole number, so the two differ only
  // for negative fractions.
  EXPECT_EQ(rt::Fix(-2.5), -2);
  EXPECT_EQ(rt::Int(-2.5), -3);
  EXPECT_EQ(rt::Fix(2.9), 2);
  EXPECT_EQ(rt::Int(2.9), 2);
}

TEST(Runtime, CheckedArithmeticRaisesTheRuntimeNumbers) {
  EXPECT_EQ(ErrorOf([] { rt::Divide(1, 0); }), rt::DivisionByZero);
  // Zero over zero counts as an overflow; only a nonzero dividend over zero raises DivisionByZero.
  EXPECT_EQ(ErrorOf([] { rt::Divide(0, 0); }), rt::Overflow);
  EXPECT_EQ(ErrorOf([] { rt::Divide(1e308, 1e-308); }), rt::Overflow);
  EXPECT_DOUBLE_EQ(rt::Divide(1, 4), 0.25);
  EXPECT_EQ(ErrorOf([] { rt::IntDivide(7, 0.4); }), rt::DivisionByZero);  // 0.4 rounds to 0
  // The quotient -3.5 is cut towards zero, not floored to -4. Mod matches this and takes the sign
  // of the dividend: -7 is 3 times -2, with -1 left over.
  EXPECT_EQ(rt::IntDivide(-7, 2), -3);
  EXPECT_EQ(rt::IntDivide(7.5, 2), 4);  // 7.5 rounds to 8 first
  EXPECT_EQ(rt::Mod(-7, 3), -1);
  EXPECT_EQ(ErrorOf([] { rt::Mod(1, 0); }), rt::DivisionByZero);
  // Both operands fit 32 bits here but the quotient 2147483648 does not; in the next case the
  // operand 3e9 is already too large.
  EXPECT_EQ(ErrorOf([] { rt::IntDivide(-2147483648.0, -1); }), rt::Overflow);
  EXPECT_EQ(ErrorOf([] { rt::IntDivide(3e9, 1); }), rt::Overflow);
  for (double v : {0.0, -1.0, std::nan("")}) EXPECT_EQ(ErrorOf([&] { rt::Log(v); }), rt::InvalidProcedureCall) << v;
  EXPECT_DOUBLE_EQ(rt::Log(std::exp(2.0)), 2.0);
  EXPECT_EQ(ErrorOf([] { rt::Sqr(-1); }), rt::InvalidProcedureCall);
  EXPECT_EQ(ErrorOf([] { rt::CheckedDouble(1e308 * 10); }), rt::Overflow);
}

TEST(Runtime, PlainAndGeneralNumberText) {
  struct Case {
    double in;
    const char* str;
    const char* cstr;
  };
  // Str keeps a leading space where a minus would stand and drops the zero before the point; CStr
  // does neither. Both turn to exponent form at 1E+15 and for 0.00001, while fifteen whole digits
  // and 0.0001 stay plain. Negative zero loses its sign.
  for (Case c : std::initializer_list<Case>{
           {5, " 5", "5"},
           {-2.5, "-2.5", "-2.5"},
           {0.5, " .5", "0.5"},
           {-0.25, "-.25", "-0.25"},
           {0, " 0", "0"},
           {-0.0, " 0", "0"},
           {25.5, " 25.5", "25.5"},
           {2.35, " 2.35", "2.35"},
           {-4, "-4", "-4"},
           {1000, " 1000", "1000"},
           {0.1 + 0.2, " .3", "0.3"},  // 15 significant digits hide the binary tail
           {1.0 / 3, " .333333333333333", "0.333333333333333"},
           {123456789012345, " 123456789012345", "123456789012345"},
           {1e15, " 1E+15", "1E+15"},
           {1e20, " 1E+20", "1E+20"},
           {-1.5e20, "-1.5E+20", "-1.5E+20"},
           {0.0001, " .0001", "0.0001"},
           {0.00001, " 1E-05", "1E-05"},
           {-1.25e-7, "-1.25E-07", "-1.25E-07"},
           {1e100, " 1E+100", "1E+100"},
           {437750000, " 437750000", "437750000"},
       }) {
    EXPECT_EQ(rt::Str(c.in), c.str) << c.in;
    EXPECT_EQ(rt::CStr(c.in), c.cstr) << c.in;
  }
  // A Variant's text is the same rule.
  EXPECT_EQ(Variant(0.5).ToString(), "0.5");
  EXPECT_EQ(Variant(1e20).ToString(), "1E+20");
  EXPECT_EQ(Variant(-0.0).ToString(), "0");
}

TEST(Runtime, FormatPatternsRoundHalfAwayFromZero) {
  struct Case {
    double in;
    const char* pattern;
    const char* out;
  };
  // Ties go away from zero here, unlike CInt: 2.5 gives 3 and -0.5 gives -1. A 0 in the pattern
  // forces a digit and a # does not, so zero under "#" is empty text. When the mantissa rounds up
  // to ten the exponent moves with it, so -9.999 becomes -1.00E+01. Sections split by semicolons
  // serve positive, negative and zero values, and the negative one gets the number without its
  // minus, as in (5).
  for (Case c : std::initializer_list<Case>{
           {2.345, "0.00", "2.35"},  // 2.345 is 2.34499.. in binary: rounded on its decimal text
           {2.5, "0", "3"},
           {-0.5, "0", "-1"},
           {-2.5, "0", "-3"},
           {0.4, "0", "0"},
           {7, "00", "07"},
           {123, "00", "123"},
           {2.34, "0.0", "2.3"},
           {7, "0.0", "7.0"},
           {2.25, "0.0", "2.3"},
           {-2.25, "0.0", "-2.3"},
           {9.96, "0.0", "10.0"},
           {1.0005, "0.000", "1.001"},
           {2.345678, "0.00", "2.35"},
           {-4, "0.00", "-4.00"},
           {0.5, "#0.00", "0.50"},
           {12.3456, "#0.000", "12.346"},
           {0, "#0", "0"},
           {7.5, "#0", "8"},
           {0, "#", ""},
           {42, "#", "42"},
           {0.5, "###.0000000", ".5000000"},
           {474.0000001, "###.0000000", "474.0000001"},
           {1234.5, "###.0000000", "1234.5000000"},
           {0.5, "###0.0000000", "0.5000000"},
           {6.9, "#0.0000000", "6.9000000"},
           {0.12345678, "0.0000000", "0.1234568"},
           {0.00000005, "0.0000000", "0.0000001"},
           {1.5, "#0.000000", "1.500000"},
           {12345, "0.00E+00", "1.23E+04"},
           {0.000123456, "0.00E+00", "1.23E-04"},
           {-9.999, "0.00E+00", "-1.00E+01"},
           {0, "0.00E+00", "0.00E+00"},
           {12345, "0.0E-0", "1.2E4"},
           {1234567.891, "#,##0.00", "1,234,567.89"},
           {0.256, "0.0%", "25.6%"},
           {5, "0 \"dB\"", "5 dB"},
           {-5, "0;(0)", "(5)"},
           {0, "0;(0);\"zero\"", "zero"},
           {1e20, "0", "100000000000000000000"},
           {3.14159, "", "3.14159"},
       }) {
    EXPECT_EQ(rt::Format(c.in, c.pattern), c.out) << c.in << " " << c.pattern;
  }
}

TEST(Runtime, RoundedPlainNumberTextForCommands) {
  // The command forms: rounded by a pattern, then written as plain number text.
  auto cmd = [](double v, const char* pattern) { return rt::Str(rt::Val(rt::Format(v, pattern))); };
  // Going back through Val drops the zeros the pattern forced: 7 becomes "7.0", is read as 7 and
  // written as " 7". The leading space of Str stays for values that are not negative.
  EXPECT_EQ(cmd(2.34, "0.0"), " 2.3");
  EXPECT_EQ(cmd(7, "0.0"), " 7");
  EXPECT_EQ(cmd(2345678 / 1e6, "0.00"), " 2.35");
  EXPECT_EQ(cmd(-4000000 / 1e6, "0.00"), "-4");
  EXPECT_EQ(cmd(0.04, "0.0"), " 0");
}

TEST(Runtime, ValReadsTheLeadingNumber) {
  struct Case {
    const char* in;
    double out;
  };
  // Blanks, tabs and line ends are skipped even between digits, so " 1 2.5abc" reads as 12.5, and
  // reading stops at the first character that cannot continue the number. An exponent mark without
  // digits is ignored. The count of hex digits matters: &HFFFF is a signed 16-bit -1, but
  // &H0000FFFF is 65535.
  for (Case c : std::initializer_list<Case>{
           {" 1 2.5abc", 12.5},
           {"abc", 0},
           {"", 0},
           {"   ", 0},
           {"-2.5", -2.5},
           {"+3", 3},
           {"- 3", -3},
           {".5", 0.5},
           {"1.2.3", 1.2},
           {"1,5", 1},
           {"\t1\r\n5", 15},
           {"1e3", 1000},
           {"1E+3x", 1000},
           {"2.5d-1", 0.25},
           {"1e", 1},
           {"1ex", 1},
           {"12V", 12},
           {"--1", 0},
           {"&HFF", 255},
           {"&hff", 255},
           {"&HFFFF", -1},
           {"&H8000", -32768},
           {"&H0000FFFF", 65535},
           {"&HFFFFFFFF", -1},
           {"&O17", 15},
           {"&H", 0},
           {"&X1", 0},
           {"  437.75 MHz", 437.75},
           {"1e-400", 0},
       }) {
    EXPECT_DOUBLE_EQ(rt::Val(c.in), c.out) << c.in;
  }
  // Too large a number raises, whereas one too small to hold, such as 1e-400 above, quietly
  // becomes 0.
  EXPECT_EQ(ErrorOf([] { rt::Val("1e400"); }), rt::Overflow);
  EXPECT_EQ(ErrorOf([] { rt::Val("&H123456789"); }), rt::Overflow);
}

TEST(Runtime, StrictNumberReading) {
  struct Case {
    const char* in;
    double out;
  };
  // Unlike Val, CDbl must be able to use the whole text; spaces are allowed only around the
  // number.
  for (Case c : std::initializer_list<Case>{
           {"12.5", 12.5}, {"  -3  ", -3}, {".5", 0.5}, {"5.", 5}, {"1E3", 1000}, {"1d-2", 0.01}, {"&H10", 16},
           {"+0", 0}}) {
    EXPECT_DOUBLE_EQ(rt::CDbl(c.in), c.out) << c.in;
    EXPECT_TRUE(rt::TryParseNumber(c.in)) << c.in;
  }
  // Several of these Val would read in part, such as "12V" as 12. The words inf and nan and the 0x
  // form are refused too, although the C library's strtod takes them.
  for (const char* bad : {"", "  ", "abc", "1 2", "12V", "1.2.3", ".", "-", "1e", "1e+", "&H", "&HFG", "inf", "nan",
                          "0x10", "1,5"}) {
    EXPECT_EQ(ErrorOf([&] { rt::CDbl(bad); }), rt::TypeMismatch) << bad;
    EXPECT_FALSE(rt::TryParseNumber(bad)) << bad;
  }
  // The text is well formed but its value is out of range, so the error is Overflow and not
  // TypeMismatch.
  EXPECT_EQ(ErrorOf([] { rt::CDbl("1e400"); }), rt::Overflow);
  EXPECT_EQ(ErrorOf([] { Variant("1e400").ToDouble(); }), rt::Overflow);
  EXPECT_EQ(ErrorOf([] { Variant("12V").ToDouble(); }), rt::TypeMismatch);
  EXPECT_EQ(Variant(" 2.5 ").ToInteger(), 2);
}

TEST(Runtime, TextHelpersCountFromOne) {
  EXPECT_EQ(rt::InStr("SENS:FREQ", ":"), 5);
  EXPECT_EQ(rt::InStr(6, "a,b,c", ","), 0);
  // The start only says where to begin looking: the comma at 2 is passed over, and the result 4
  // still counts from the front of the text.
  EXPECT_EQ(rt::InStr(3, "a,b,c", ","), 4);
  EXPECT_EQ(rt::InStr("abc", "C"), 0);  // case counts
  EXPECT_EQ(rt::InStr("abc", ""), 1);
  // Empty search text is found at the start position itself, up to one past the last character;
  // beyond that the answer is 0.
  EXPECT_EQ(rt::InStr(4, "abc", ""), 4);
  EXPECT_EQ(rt::InStr(5, "abc", ""), 0);
  EXPECT_EQ(rt::InStr("", "a"), 0);
  EXPECT_EQ(ErrorOf([] { rt::InStr(0, "abc", "a"); }), rt::InvalidProcedureCall);
  EXPECT_EQ(rt::InStrRev("a,b,c", ","), 4);
  // The search runs backwards from character 3, so the comma at 4 is not seen.
  EXPECT_EQ(rt::InStrRev("a,b,c", ",", 3), 2);
  EXPECT_EQ(rt::InStrRev("abc", "x"), 0);

  EXPECT_EQ(rt::Mid("KOR-P5", 5), "P5");
  EXPECT_EQ(rt::Mid("KOR-P5", 1, 3), "KOR");
  EXPECT_EQ(rt::Mid("KOR", 3, 10), "R");
  EXPECT_EQ(rt::Mid("KOR", 4), "");
  EXPECT_EQ(rt::Mid("KOR", 2, 0), "");
  EXPECT_EQ(ErrorOf([] { rt::Mid("KOR", 0); }), rt::InvalidProcedureCall);
  EXPECT_EQ(ErrorOf([] { rt::Mid("KOR", 1, -1); }), rt::InvalidProcedureCall);
  EXPECT_EQ(rt::Left("abc", 2), "ab");
  EXPECT_EQ(rt::Left("abc", 9), "abc");
  EXPECT_EQ(rt::Right("abc", 2), "bc");
  EXPECT_EQ(rt::Right("abc", 9), "abc");
  EXPECT_EQ(rt::Right("abc", 0), "");
  EXPECT_EQ(ErrorOf([] { rt::Left("abc", -1); }), rt::InvalidProcedureCall);
  EXPECT_EQ(ErrorOf([] { rt::Right("abc", -1); }), rt::InvalidProcedureCall);

  EXPECT_EQ(rt::Trim("  a b  "), "a b");
  EXPECT_EQ(rt::LTrim("  a "), "a ");
  EXPECT_EQ(rt::RTrim("  a "), "  a");
  EXPECT_EQ(rt::Trim("\ta\t"), "\ta\t");  // only spaces
  EXPECT_EQ(rt::Trim("   "), "");
  // Only the ASCII letters change case; the accented letter comes back as it was.
  EXPECT_EQ(rt::UCase("Cx mode é"), "CX MODE é");
  EXPECT_EQ(rt::LCase("S,M,H,D"), "s,m,h,d");

  EXPECT_EQ(rt::Replace("a,b,,c", ",", ";"), "a;b;;c");
  // Inserted text is not searched again, otherwise this would never end.
  EXPECT_EQ(rt::Replace("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(rt::Replace("a.b.c", ".", ",", 1, 1), "a,b.c");
  EXPECT_EQ(rt::Replace("a.b.c", ".", ",", 3), "b,c");  // the text before start is dropped
  EXPECT_EQ(rt::Replace("abc", "", "x"), "abc");
  EXPECT_EQ(rt::Replace("aBc", "b", "x"), "aBc");
  EXPECT_EQ(rt::Replace("abc", "b", "x", 9), "");
  EXPECT_EQ(ErrorOf([] { rt::Replace("abc", "b", "x", 0); }), rt::InvalidProcedureCall);

  using V = std::vector<std::string>;
  EXPECT_EQ(rt::Split("a,b,,c", ","), (V{"a", "b", "", "c"}));
  // The limit counts the parts, and the last part keeps the rest with its separators.
  EXPECT_EQ(rt::Split("a,b,c", ",", 2), (V{"a", "b,c"}));
  // Empty text gives no parts at all, while a lone separator gives two empty ones.
  EXPECT_EQ(rt::Split("", ","), V{});
  EXPECT_EQ(rt::Split(",", ","), (V{"", ""}));
  EXPECT_EQ(rt::Split("a b", ""), (V{"a b"}));
  EXPECT_EQ(rt::Split("a b"), (V{"a", "b"}));
  EXPECT_EQ(rt::Split("a<>b", "<>"), (V{"a", "b"}));
  EXPECT_EQ(rt::Join({"a", "", "c"}, ","), "a,,c");
  EXPECT_EQ(rt::Join({}, ","), "");
  EXPECT_EQ(rt::Join(rt::Split("x;y;z", ";"), ";"), "x;y;z");
}

TEST(Runtime, DatePartsAndArithmetic) {
  const double d = DateSerial(2004, 3, 5) + TimeSerial(14, 5, 9);
  EXPECT_EQ(rt::Year(d), 2004);
  EXPECT_EQ(rt::Month(d), 3);
  EXPECT_EQ(rt::Day(d), 5);
  EXPECT_EQ(rt::Hour(d), 14);
  EXPECT_EQ(rt::Minute(d), 5);
  EXPECT_EQ(rt::Second(d), 9);
  EXPECT_EQ(rt::Weekday(d), 6);  // a Friday
  EXPECT_EQ(rt::Weekday(0), 7);  // 1899-12-30, a Saturday
  EXPECT_EQ(DateSerial(1899, 12, 30), 0);
  EXPECT_EQ(DateSerial(2000, 1, 1), 36526);
  // Months outside 1 to 12 carry into the year. Month 0 is the December before, so -11 is January
  // 2003 and -12 is December 2002.
  EXPECT_EQ(DateSerial(2004, 13, 1), DateSerial(2005, 1, 1));
  EXPECT_EQ(DateSerial(2004, 0, 1), DateSerial(2003, 12, 1));
  EXPECT_EQ(DateSerial(2004, -11, 1), DateSerial(2003, 1, 1));
  EXPECT_EQ(DateSerial(2004, -12, 1), DateSerial(2002, 12, 1));
  EXPECT_EQ(DateSerial(2004, 3, 0), DateSerial(2004, 2, 29));
  // Days before the month in the first year of a 400-year cycle (2000, 1600) count back too.
  EXPECT_EQ(DateSerial(2000, 3, 0), 36585);  // 2000-02-29
  // Day 0 is the last day of the month before, so day -59 lies 60 days before 1 March: the 29 days
  // of February 2000 and the 31 of January.
  EXPECT_EQ(DateSerial(2000, 3, -59), DateSerial(2000, 1, 1));
  EXPECT_EQ(DateSerial(1600, 3, 0), DateSerial(1600, 2, 29));
  EXPECT_EQ(DateSerial(2001, 1, -365), DateSerial(2000, 1, 1));
  // The nearest second, carrying over midnight.
  const double late = DateSerial(2024, 12, 31) + TimeSerial(23, 59, 59.6);
  // 59.6 seconds round to 60, which carries through minute, hour, day and month into the new year.
  EXPECT_EQ(rt::Year(late), 2025);
  EXPECT_EQ(rt::Hour(late), 0);
  EXPECT_EQ(rt::Second(DateSerial(2024, 1, 1) + TimeSerial(1, 2, 3.4)), 3);
  // Before 1899-12-30 the day counts back and the time forwards.
  EXPECT_EQ(rt::Day(-1.25), 29);
  EXPECT_EQ(rt::Hour(-1.25), 6);

  auto ymdhns = [](double v) {
    return rt::FormatDateTime(v, "yyyy-mm-dd hh:nn:ss");
  };
  EXPECT_EQ(ymdhns(rt::DateAdd("s", 30, d)), "2004-03-05 14:05:39");
  EXPECT_EQ(ymdhns(rt::DateAdd("n", 60, d)), "2004-03-05 15:05:09");
  EXPECT_EQ(ymdhns(rt::DateAdd("h", 10, d)), "2004-03-06 00:05:09");
  EXPECT_EQ(ymdhns(rt::DateAdd("d", -5, d)), "2004-02-29 14:05:09");
  // A day the target month lacks is pulled back to that month's last day, here 31 to 29 February.
  EXPECT_EQ(ymdhns(rt::DateAdd("m", 1, DateSerial(2004, 1, 31))), "2004-02-29 00:00:00");
  EXPECT_EQ(ymdhns(rt::DateAdd("m", -3, DateSerial(2004, 1, 15))), "2003-10-15 00:00:00");
  EXPECT_EQ(ymdhns(rt::DateAdd("yyyy", 1, DateSerial(2004, 2, 29))), "2005-02-28 00:00:00");
  EXPECT_EQ(ymdhns(rt::DateAdd("S", 0, d)), ymdhns(d));
  // Simply adding half a day to -1.25 would give -0.75, which reads as 18:00 on 30 December, a day
  // too late. The sum has to be made on a continuous time line and then turned back into this
  // form.
  EXPECT_EQ(ymdhns(rt::DateAdd("h", 12, -1.25)), "1899-12-29 18:00:00");
  EXPECT_EQ(ymdhns(rt::DateAdd("h", 24, -1.25)), "1899-12-30 06:00:00");
  EXPECT_EQ(ErrorOf([] { rt::DateAdd("x", 1, 0); }), rt::InvalidProcedureCall);
}

TEST(Runtime, FormatDateTimePatterns) {
  const double d = DateSerial(2004, 3, 5) + TimeSerial(9, 7, 3);
  struct Case {
    const char* pattern;
    const char* out;
  };
  // The letter m means the month unless it follows the hours, so "hh:mm:ss" shows minute 07 while
  // "mm" alone shows month 03. The letter n always means minutes.
  for (Case c : std::initializer_list<Case>{
           {"yymmdd", "040305"},
           {"yyyymmdd", "20040305"},
           {"HhNn", "0907"},
           {"hhnn", "0907"},
           {"dd/mm/yyyy", "05/03/2004"},
           {"hh:mm:ss", "09:07:03"},
           {"h:m:s", "9:7:3"},
           {"d/m/yy", "5/3/04"},
           {"mm", "03"},
           {"yyyy-mm-dd hh:mm", "2004-03-05 09:07"},
           {"\"day\" d", "day 5"},
           {"c", "05/03/2004 09:07:03"},
       }) {
    EXPECT_EQ(rt::FormatDateTime(d, c.pattern), c.out) << c.pattern;
  }
  // The "c" pattern leaves out a time of midnight, and also the date when the day number is 0.
  EXPECT_EQ(rt::FormatDateTime(DateSerial(2004, 3, 5), "c"), "05/03/2004");
  EXPECT_EQ(rt::FormatDateTime(TimeSerial(23, 0, 0), "c"), "23:00:00");
}
