// Engine operations that take a family's row: the standard and the measurement mode
// with the driver's copy of it, tables of value pairs fetched with one query, the
// response reads that wait for a pair, and the spectrum's averaging and span ends.
#include "driver/core/KorFamilyDriver.h"
#include "driver/core/KorReply.h"
#include "driver/core/KorWholeNumber.h"
#include "platform/runtime/Runtime.h"

namespace vel::driver {
namespace {

// The words of all fifteen standards, for the refusal of the ones a family cannot drive.
constexpr std::string_view kModeWords[] = {"NYQI", "NYQM", "NYQN", "QAM",  "QAMA", "J83A", "J83B", "J83C",
                                           "MPEG", "M83A", "M83B", "M83C", "DVBT", "ATSC", "NTSC"};

// Tries of a response query until its reply holds a pair of numbers.
constexpr int kResponseTries = 10;

}  // namespace

// ---- standard and measurement mode ----

void KorFamilyDriver::LetMode(const PropertySpec& row, int32_t value) {
  const std::string name(row.name);
  if (value < korNYQI || value > korNTSC)
    Raise(name, kordrv::Raised(kordrv::kInvalidPropertyValue),
          "Invalid property value (" + name + " = " + GeneralNumberText(value) + ")");
  bool driven = false;
  for (const auto& w : row.words) driven = driven || w.value == value;
  if (!driven)
    Raise(name, kordrv::Raised(kordrv::kInvalidPropertyValue),
          "Invalid property value (" + name + " = " + std::string(kModeWords[value - 1]) + ")");
  // Cleared before anything is sent, so that a failed switch leaves nothing trusted.
  SignalPathChanged();
  mblnMeasureModeValid = false;
  mblnInstalledHardwareValid = false;
  Let(row, value);
}

void KorFamilyDriver::LetMeasureMode(const PropertySpec& row, int32_t value) {
  Let(row, value,
      {.after =
           [&] {
             mlngMeasureMode = value;
             mblnMeasureModeValid = true;
           },
       .cleanup = [&] { mblnMeasureModeValid = false; }});
}

int32_t KorFamilyDriver::GetMeasureMode(const PropertySpec& row) {
  mstrPrefix = "---";
  // The measurement gets read this in their guards, often several times per value.
  if (mblnMeasureModeValid) return mlngMeasureMode;
  return GetWord(row, {.onValue = [&](double v) {
                   mlngMeasureMode = static_cast<int32_t>(v);
                   mblnMeasureModeValid = true;
                 }});
}

// ---- tables of value pairs ----

// A table with fewer entries than it holds has "---" fields, the receiver's own: the query
// has no "---" rule (QueryString), and only a reply that is no table is asked for again, as
// a link that gives no reply is.
void KorFamilyDriver::FetchTable(const PropertySpec& row, PairTable& table, bool& blnValid) {
  blnValid = false;
  Armed(row, Direction::Get, [&] {
    const std::string query(row.query);
    const auto takes = [&](const std::string& came) {
      if (!table.Takes(came)) RaiseRuntime(rt::TypeMismatch);
    };
    std::string reply;
    const Verdict verdict = QueryString(query, reply, takes);
    // A stop keeps the old cells and leaves the table to be fetched again.
    if (mobjPacelet.StopRequested()) return;
    if (verdict.end != Asked::Read) ReadCame(query, reply, verdict, [&] { takes(reply); });
    table.Fill(reply);
    blnValid = true;
  });
}

double KorFamilyDriver::TableCell(const std::string& member, PairTable& table, bool& blnValid,
                                  const std::function<void()>& measure, int16_t intNumber, int column,
                                  bool blnRefuseEmpty) {
  if (!blnValid) measure();
  if (mobjPacelet.StopRequested()) return 0;
  if (intNumber < 1 || intNumber > table.Rows())
    Raise(member, kordrv::Raised(kordrv::kQueryFailed), "Get " + member + ": index value out of range");
  const std::string& text = table.Cell(intNumber, column);
  if (text.empty() && blnRefuseEmpty)
    Raise(member, kordrv::Raised(kordrv::kQueryFailed), "Get " + member + ": no value available");
  if (text == "---") {
    mstrPrefix = "---";
    return 0;
  }
  mstrPrefix = "";
  return ReadNumber(text);
}

// ---- responses ----

// The receiver answers with a single number (or none) while the response is still
// being measured, so the read asks again, 1 s apart, until a pair comes. A reply of
// "---" is already asked for again by the command layer, and "---,---" parses as the
// pair 0, 0 with the prefix "---": no value, but no error either. A reply whose first two
// fields are not numbers, "---" or nothing is one that could not be read, asked again by
// the command layer.
double KorFamilyDriver::ResponseRead(const PropertySpec& row, bool blnSecond) {
  GuardMode(row);
  double dblResult = 0;
  Armed(row, Direction::Get, [&] {
    const std::string query(row.query);
    const auto numbers = [](const std::string& came) {
      const std::vector<std::string> fields = rt::Split(SplitReply(came).value, ",", 3);
      for (size_t i = 0; i < fields.size() && i < 2; ++i) FieldNumber(fields[i]);
    };
    std::string reply;
    for (int intTry = 1; intTry <= kResponseTries; ++intTry) {
      mstrPrefix = "---";
      const Verdict verdict = SendCommand(query, &reply, std::nullopt, ",", numbers);
      if (mobjPacelet.StopRequested()) return;
      // A reply of "---" the command layer did not take is read here as the pair it may be.
      if (verdict.end != Asked::Read) ReadCame(query, reply, verdict, [&] { numbers(reply); });
      if (ParseValuePair(reply)) {
        dblResult = blnSecond ? mdblPairValue2 : mdblPairValue1;
        return;
      }
      mobjPacelet.Wait(1);
    }
    ReadCame(query, reply, [&] {
      RaiseDirect(std::string(row.name), kordrv::Raised(kordrv::kQueryFailed),
                  "Invalid Kor response string (" + reply + ")");
    });
  });
  return dblResult;
}

// ---- spectrum ----

// The count is checked whatever the stop request; 0 switches averaging off and leaves
// the receiver's count as it was.
void KorFamilyDriver::LetAverageCount(const PropertySpec& row, std::string_view header, int16_t value) {
  GuardMode(row);
  if (value < 0 || value > 999)
    Raise(std::string(row.name), kordrv::Raised(kordrv::kInvalidPropertyValue),
          std::string(row.name) + " value out of range");
  Armed(row, Direction::Let, [&] {
    if (value == 0) {
      SendCommand(std::string(header) + " OFF");
      return;
    }
    SendCommand(std::string(header) + " ON");
    SendCommand(std::string(header) + ":COUN " + std::to_string(value));
  });
}

// The count only while averaging is on; off (or a state word the receiver should not
// send) reads 0 without asking for the count. Each of the two reads is a get of its own
// under the member's name and wording, after the member's guard.
int16_t KorFamilyDriver::GetAverageCount(const PropertySpec& row, std::string_view header) {
  mstrPrefix = "---";
  GuardMode(row);
  const std::string stateQuery = std::string(header) + "?";
  const std::string countQuery = std::string(header) + ":COUN?";
  PropertySpec state = row;
  state.modes = {};
  state.query = stateQuery;
  state.expect = "0,OFF,1,ON";
  state.replies = {{1, "1"}, {1, "ON"}};
  state.unknown = Unrecognised::Zero;
  if (GetWord(state) != 1 || mobjPacelet.StopRequested()) return 0;
  PropertySpec count = row;
  count.modes = {};
  count.query = countQuery;
  int16_t intCount = 0;
  GetNumber(count, WholeNumber16(intCount));
  return intCount;
}

// The span ends go to the receiver in MHz. Each end is checked against the receiver's
// other end, read afresh by `otherEnd` (a failure of that read is reported as that
// read's own; a value that is no number is outside). While a stop is requested that
// read returns 0 and the value goes out unchecked.
void KorFamilyDriver::LetSpanEnd(const PropertySpec& row, double value, bool blnStart, const SpanLimits& limits,
                                 const std::function<double()>& otherEnd) {
  Let(row, value / limits.unit, {.guard = [&] {
        const double dblOther = otherEnd();
        const bool blnOutside = blnStart ? !(value >= -limits.edge && value <= dblOther - limits.minSpan)
                                         : !(value >= dblOther + limits.minSpan && value <= limits.edge);
        if (blnOutside && !mobjPacelet.StopRequested())
          Raise(std::string(row.name), kordrv::Raised(kordrv::kInvalidPropertyValue),
                std::string(row.name) + " value out of range");
      }});
}

double KorFamilyDriver::GetSpanEnd(const PropertySpec& row, const SpanLimits& limits) {
  return GetNumber(row) * limits.unit;
}

}  // namespace vel::driver
