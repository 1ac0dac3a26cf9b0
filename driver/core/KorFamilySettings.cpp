// General receiver settings: the 10 MHz reference source, the unit levels are reported
// in, and the receiver's clock. No copy is kept: every get asks the receiver.
#include <cmath>
#include <vector>

#include "driver/core/KorFamilyDriver.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"

namespace vel::driver {
namespace {

// The driver sends the external reference whether or not option EXTREF is fitted; the
// measurement process asks first. The read takes the reply exactly as it came, without
// the reply parser, and leaves Prefix, Postfix and ResponseString alone.
const PropertySpec kSetup10MhzRef{
    .name = "Setup10MhzRef",
    .header = "SENS:REF ",
    .words = {{korInternal, "INT"}, {korExternal, "EXT"}},
    .invalid = "Invalid Property Value",
    .query = "SENS:REF?",
    .expect = "EXT,INT",
    .unknownText = "Device reported an unrecognised equalizer setting (%r)",
    .presetPrefix = false,
    .parse = false,
};

// The expected words only let a reply through the command layer ("DBM" and "MV" both
// occur in "DBMV"); the unit is found by exact comparison. A unit outside the six is
// refused before anything is sent; a reply that is none of them at every try reads as dBmV,
// the first unit, and the read says what came.
const PropertySpec kSetupLevelUnit{
    .name = "SetupLevelUnit",
    .header = "UNIT:LEVEL:POWER ",
    .words = {{korDBMV, "DBMV"}, {korDBPW, "DBPW"}, {korDBUW, "DBUW"}, {korDBM, "DBM"}, {korDBUV, "DBUV"},
              {korMV, "MV"}},
    .query = "UNIT:LEVEL:POWER?",
    .expect = "DBMV,DBPW,DBUW,DBM,DBUV,MV",
    .unknown = Unrecognised::Zero,
};

// The clock: written as three numbers joined by ",", read back the same way.
const PropertySpec kSetupTime{.name = "SetupTime", .header = "SYST:Time ", .query = "SYST:TIME?"};
const PropertySpec kSetupDate{.name = "SetupDate", .header = "SYST:DATE ", .query = "SYST:DATE?"};

// The first three fields of a clock reply as whole numbers: each read by the user's
// number rules and cut down to a whole number. Fewer fields, a field that is no number
// or one outside 16 bits fails the get.
std::vector<int16_t> ClockFields(const std::string& value, const std::string& source) {
  const std::vector<std::string> parts = rt::Split(value, ",");
  if (parts.size() < 3) throw VelError(rt::TypeMismatch, source, "Fewer than three clock fields: " + value);
  const char dec = LocaleDecimalChar();
  std::vector<int16_t> fields;
  for (int i = 0; i < 3; ++i) {
    std::string text = parts[i];
    if (dec != '.')
      for (char& c : text)
        if (c == dec) c = '.';
    fields.push_back(rt::CInt(rt::Int(rt::CDbl(text))));
  }
  return fields;
}

// Two-digit years as the runtime widens them: 0 to 29 are 2000 to 2029, 30 to 99 the
// 1900s. The receiver is set with two digits and may answer with two.
int WidenYear(int year) {
  if (year >= 0 && year < 30) return 2000 + year;
  if (year >= 30 && year < 100) return 1900 + year;
  return year;
}

std::string Digits(int n) { return std::to_string(n); }

}  // namespace

KorReferenceSources KorFamilyDriver::Setup10MhzRef() { return static_cast<KorReferenceSources>(GetWord(kSetup10MhzRef)); }
void KorFamilyDriver::setSetup10MhzRef(KorReferenceSources value) { Let(kSetup10MhzRef, value); }

KorSetupLevelUnits KorFamilyDriver::SetupLevelUnit() { return static_cast<KorSetupLevelUnits>(GetWord(kSetupLevelUnit)); }
void KorFamilyDriver::setSetupLevelUnit(KorSetupLevelUnits value) { Let(kSetupLevelUnit, value); }

void KorFamilyDriver::setSetupTime(double value) {
  // Only the time of day counts: 09:05:03 goes out as 9,5,3.
  Armed(kSetupTime, Direction::Let, [&] {
    SendCommand(std::string(kSetupTime.header) + Digits(rt::Hour(value)) + "," + Digits(rt::Minute(value)) + "," +
                Digits(rt::Second(value)));
  });
}

void KorFamilyDriver::setSetupDate(double value) {
  // Only the calendar date counts: 27 May 2004 goes out as 04,5,27.
  Armed(kSetupDate, Direction::Let, [&] {
    const std::string yy = rt::Format(rt::Year(value) % 100, "00");
    SendCommand(std::string(kSetupDate.header) + yy + "," + Digits(rt::Month(value)) + "," + Digits(rt::Day(value)));
  });
}

// A time of day alone; 0 on a stop. A reply that is no clock is asked for again.
double KorFamilyDriver::SetupTime() {
  const auto time = [&](const std::string& text) {
    const std::vector<int16_t> f = ClockFields(text, ClassName());
    return TimeSerial(f[0], f[1], f[2]);
  };
  const std::string value = GetText(kSetupTime, {.check = [&](double, const std::string& text) { time(text); }});
  return mobjPacelet.StopRequested() ? 0 : time(value);
}

// A date alone; 0 on a stop. A date outside the years 100 to 9999 fails the get.
double KorFamilyDriver::SetupDate() {
  const auto date = [&](const std::string& text) {
    const std::vector<int16_t> f = ClockFields(text, ClassName());
    const double day = DateSerial(WidenYear(f[0]), f[1], f[2]);
    if (!(day >= DateSerial(100, 1, 1) && day <= DateSerial(9999, 12, 31)))
      throw VelError(rt::InvalidProcedureCall, ClassName(), "Date outside the years 100 to 9999: " + text);
    return day;
  };
  const std::string value = GetText(kSetupDate, {.check = [&](double, const std::string& text) { date(text); }});
  return mobjPacelet.StopRequested() ? 0 : date(value);
}

}  // namespace vel::driver
