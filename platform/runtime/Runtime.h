#pragma once
// The number, text and date rules of the BASIC-style runtime that the receivers' command
// forms, the settings files and the messages were built on. C++ gives none of them for
// free: conversion to an integer rounds half to even, pattern formatting rounds half away
// from zero, plain number text drops the 0 before the point, reading a number takes the
// leading numeric part. Write them here once and use them everywhere.
//
// Numbers are written with "." as the decimal character: callers that show a number in
// the user's locale replace it there.
//
// Errors are the runtime's numbered errors (platform/error/VelError.h, namespace rt):
// 5 invalid procedure call, 6 overflow, 11 division by zero, 13 type mismatch.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel::rt {

// ---- Conversion to whole numbers ------------------------------------------------------

// To a 16-bit / 32-bit integer, half to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2); a result
// outside the type's range (or NaN) raises 6.
int16_t CInt(double value);
int32_t CLng(double value);
// Range checks of a whole-number result: outside the type's range raises 6.
int16_t CheckedInt16(long long value);
int32_t CheckedInt32(long long value);
// Half to even at `digits` decimals (0 to 22; a negative count raises 5). The rounding
// works on the binary value, as the runtime's does: Round(0.125, 2) = 0.12.
double Round(double value, int digits = 0);
// Whole part towards zero (Fix(-2.5) = -2) and towards minus infinity (Int(-2.5) = -3).
double Fix(double value);
double Int(double value);

// ---- Checked arithmetic ---------------------------------------------------------------

// a / b: b = 0 raises 11 (0 / 0 raises 6, as the runtime does); an infinite result 6.
double Divide(double a, double b);
// Integer division and remainder on the operands rounded to 32 bits (half to even):
// a zero divisor raises 11.
int32_t IntDivide(double a, double b);
int32_t Mod(double a, double b);
// Natural logarithm: a value of 0 or less raises 5.
double Log(double value);
// Square root: a negative value raises 5.
double Sqr(double value);
// Raises 6 when `value` is infinite or NaN (the result of a double operation that
// overflowed); returns it otherwise.
double CheckedDouble(double value);

// ---- Numbers to text ------------------------------------------------------------------

// Shortest text up to 15 significant digits, "." as the decimal character, an exponent
// from 1E+15 up and below 1E-04 ("1E+20", "1.5E-05"), no leading blank, the 0 before
// the point kept: CStr(0.5) = "0.5", CStr(-0.25) = "-0.25".
std::string CStr(double value);
// The runtime's Str: as CStr, but a leading blank for a number that is not negative and
// no 0 before the point: Str(5) = " 5", Str(0.5) = " .5", Str(-0.25) = "-.25".
std::string Str(double value);
// Format with a number pattern: "0" a digit always shown, "#" a digit shown when
// significant, "." the decimal point, "," (between digit places) digit grouping,
// "E+00" / "E-00" (also "e") an exponent, "%" the value times 100, a text in double
// quotes or after "\" shown as is, up to three sections separated by ";" (positive;
// negative; zero). Rounds half away from zero on the decimal text of the value
// (Format(2.345, "0.00") = "2.35", Format(-0.5, "0") = "-1"). "###.0000000" writes 0.5
// as ".5000000"; "#" writes 0 as the empty text. An empty pattern gives CStr.
std::string Format(double value, std::string_view pattern);

// ---- Text to numbers ------------------------------------------------------------------

// The runtime's Val: the leading numeric part of the text, blanks (space, tab, CR, LF)
// skipped anywhere in it, "." as the decimal point, an exponent with E or D, "&H" hex and
// "&O" octal (4 digits or fewer read as a 16-bit value: Val("&HFFFF") = -1); 0 when the
// text does not begin with a number. Val(" 1 2.5abc") = 12.5.
double Val(std::string_view text);
// Val's reading of a text that begins with a number; nothing for one that begins with none
// (where Val gives 0, which is no reading). A number past a double's range raises 6 as in Val.
std::optional<double> LeadingNumber(std::string_view text);
// Strict reading for "the text must be a number": blanks around the number allowed, a
// sign, digits with an optional "." and exponent, or "&H"/"&O"; anything else (also the
// empty text) raises 13. TryParseNumber returns nothing in place of the error.
double CDbl(std::string_view text);
std::optional<double> TryParseNumber(std::string_view text);

// ---- Text helpers (positions are 1-based) ---------------------------------------------

// Position of `find` in `text` from `start` on, 0 when absent; an empty `find` gives
// `start` (0 when start is beyond the text); start < 1 raises 5.
int InStr(std::string_view text, std::string_view find);
int InStr(int start, std::string_view text, std::string_view find);
// Last position of `find` ending at or before `start` (-1: the end of the text).
int InStrRev(std::string_view text, std::string_view find, int start = -1);
// `length` characters from `start` on (all when omitted); start < 1 or length < 0
// raises 5; a start beyond the text gives the empty text.
std::string Mid(std::string_view text, int start, std::optional<int> length = std::nullopt);
// The first / last `length` characters; a negative length raises 5.
std::string Left(std::string_view text, int length);
std::string Right(std::string_view text, int length);
// Blanks (spaces only, as the runtime does) removed at both ends / the start / the end.
std::string Trim(std::string_view text);
std::string LTrim(std::string_view text);
std::string RTrim(std::string_view text);
// Letters A-Z / a-z changed; other bytes (UTF-8 sequences included) unchanged.
std::string UCase(std::string_view text);
std::string LCase(std::string_view text);
// Every `find` replaced (at most `count` times; -1: all), exact comparison. As the
// runtime does, the result begins at `start`: the text before it is dropped. An empty
// `find` gives the text from `start` unchanged; start < 1 or count < -1 raises 5.
std::string Replace(std::string_view text, std::string_view find, std::string_view with,
                    int start = 1, int count = -1);
// Split at every `delimiter` (at most `limit` parts, the last holding the rest; -1: all).
// The empty text gives no parts; an empty delimiter gives the whole text as one part.
std::vector<std::string> Split(std::string_view text, std::string_view delimiter = " ",
                               int limit = -1);
std::string Join(const std::vector<std::string>& parts, std::string_view delimiter = " ");

// ---- Dates (the day-counting date: days since 1899-12-30, time of day as fraction) ----
// DateSerial and TimeSerial are in platform/runtime/Clock.h.

// Parts of a date; the time is taken to the nearest second (23:59:59.6 is the next day).
int Year(double date);
int Month(double date);
int Day(double date);
int Hour(double date);
int Minute(double date);
int Second(double date);
// Day of the week, 1 = Sunday .. 7 = Saturday.
int Weekday(double date);
// The date `number` (its whole part) units after `date`: "yyyy" years, "m" months (the day kept, or the
// month's last day), "d" days, "h" hours, "n" minutes, "s" seconds; another interval
// raises 5.
double DateAdd(std::string_view interval, double number, double date);
// Format a date: "yyyy" / "yy" year, "m" / "mm" month, "d" / "dd" day, "h" / "hh" hour,
// "n" / "nn" minute ("m" / "mm" right after an hour or before a second is the minute, as
// the runtime reads "hh:mm:ss"), "s" / "ss" second, "c" the date as "dd/mm/yyyy" and the
// time as "hh:mm:ss" (the date alone when there is no time of day, the time alone for a
// date of 0); letters are read without case ("HhNn"); other characters and texts in
// double quotes are shown as they are.
std::string FormatDateTime(double date, std::string_view pattern);

}  // namespace vel::rt
