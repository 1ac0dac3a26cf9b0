// What every family's receiver answers alike over its own headers: the RF level in the
// level unit set, alarm statistics that grow on the receiver's clock, and the
// measurements that take their time again at every channel. One row per family.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sim/Receiver.h"
#include "sim/Scpi.h"

namespace vel::sim {
namespace {

// A measurement whose progress rises with each look: its mode and query, and the steps.
struct Progressing {
  const char* mode;
  const char* query;
  std::vector<const char*> steps;
};

struct Row {
  const char* name;
  const char* family;
  const char* options;  // a "SIM:OPTIONS" line first, or nullptr
  const char* level;
  const char* alarmClear;
  const char* alarmReport;
  int syncField;  // fields of the sync-loss and data-error times in the report
  int dataField;
  const char* modeHeader = nullptr;  // the rest is empty for a family without these measurements
  const char* retune = nullptr;
  std::vector<Progressing> progressing = {};
  const char* crestValue = nullptr;     // a crest factor, read once acquired
  const char* averageSwitch = nullptr;  // the spectrum averaging's switch
};

const std::vector<const char*> kCrest = {"25", "50", "75", "100", "100"};
const std::vector<const char*> kSweeps = {"10", "20", "30", "40", "50", "50"};

std::string PrintName(const ::testing::TestParamInfo<Row>& info) { return info.param.name; }
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const Row kRows[] = {
    {"AxLabelled", "Ax", nullptr, "READ:QAM:RF:LEVEL?", "CONF:ALAR:RES", "READ:ALAR:STAT?", 3, 7},
    {"AxPlain", "Ax", "SIM:OPTIONS 65569", "READ:QAM:RF:LEVEL?", "CONF:ALAR:RES", "READ:ALAR:STAT?", 3, 7},
    {"Bx", "Bx", nullptr, "READ:RF:LEVEL?", "CONF:DVBT:ALAR:RES", "READ:DVBT:ALAR:STAT?", 3, 11,
     "SENS:DVBT:MEAS", "SENS:FREQ:CENT 482000000",
     {{"CCDF", "READ:DVBT:CRES:ACQ?", kCrest},
      {"SP_3", "READ:DVBT:SPEC:AVG:COUN?", kSweeps},
      {"PAR", "READ:DVBT:AVERAGE:PROGRESS?", {"50", "100", "100"}}},
     "READ:DVBT:CREST:MAX?", "SENS:DVBT:SPEC:AVG"},
    {"Cx", "Cx", nullptr, "READ:RF:LEVEL?", "CONF:ALAR:RES", "READ:ATSC:ALAR:STAT?", 3, 11, "SENS:ATSC:MEAS",
     "SENS:ATSC:FREQUENCY:PILOT 476309440",
     {{"CCDF", "READ:ATSC:CRES:ACQ?", kCrest}, {"SP_3", "READ:ATSC:SPEC:AVG:COUN?", kSweeps}},
     "READ:ATSC:CREST:MAX?", "SENS:ATSC:SPEC:AVG"},
    {"Dx", "Dx", nullptr, "READ:RF:LEVEL?", "CONF:ALAR:RES", "READ:QAM:ALAR:STAT?", 3, 11, "SENS:QAM:MEASURE:MODE",
     "SENSE:FREQUENCY:CENTER 482000000",
     {{"CCDF", "READ:QAM:CRES:ACQ?", kCrest}, {"SP_3", "READ:QAM:SPEC:AVG:COUN?", kSweeps}},
     "READ:QAM:CREST:MAX?", "SENS:QAM:SPEC:AVG"},
    {"Ex", "Ex", nullptr, "READ:RF:LEVEL?", "CONF:ALAR:RES", "READ:QAM:ALAR:STAT?", 3, 11, "SENS:QAM:MEASURE:MODE",
     "SENSE:FREQUENCY:CENTER 482000000",
     {{"CCDF", "READ:QAM:CRES:ACQ?", kCrest}, {"SP_3", "READ:QAM:SPEC:AVG:COUN?", kSweeps}},
     "READ:QAM:CREST:MAX?", "SENS:QAM:SPEC:AVG"},
};

class FamilyReadings : public ::testing::TestWithParam<Row> {
 protected:
  FamilyReadings() : rx(GetParam().family) {
    rx.setClock([this] { return seconds; });
    if (GetParam().options) rx.Process(GetParam().options);
  }

  // The report's fields as a driver decodes them: a labelled one loses its quotes, labels
  // and "%" signs.
  std::vector<std::string> Report() {
    std::string text = rx.Query(GetParam().alarmReport);
    std::vector<std::string> fields;
    for (std::string field : SplitParams(Unquote(text))) {
      if (field.find('=') != std::string::npos) field = field.substr(field.find('=') + 1);
      if (field.find('%') != std::string::npos) field.erase(field.find('%'));
      fields.push_back(Trim(field));
    }
    return fields;
  }

  static long Seconds(const std::string& duration) {
    const std::vector<std::string> parts = SplitParams([&] {
      std::string t = duration;
      for (char& c : t) c = c == ':' ? ',' : c;
      return t;
    }());
    return parts.size() == 3 ? std::stol(parts[0]) * 3600 + std::stol(parts[1]) * 60 + std::stol(parts[2]) : -1;
  }

  // The share of the time between two reports for which an alarm was active, in percent,
  // as the measurement processes work it out from their two snapshots.
  double Growth(const std::vector<std::string>& first, const std::vector<std::string>& second, int field) {
    const long monitored = Seconds(second[0]) - Seconds(first[0]);
    return monitored > 0 ? 100.0 * (Seconds(second[field]) - Seconds(first[field])) / monitored : -1;
  }

  double seconds = 1000;
  Receiver rx;
};

INSTANTIATE_TEST_SUITE_P(Families, FamilyReadings, ::testing::ValuesIn(kRows), PrintName);

// The families whose receivers have a crest-factor acquisition and spectrum averaging.
class FamilyProgress : public FamilyReadings {};
std::vector<Row> WithProgress() {
  std::vector<Row> rows;
  for (const Row& row : kRows) {
    if (row.modeHeader) rows.push_back(row);
  }
  return rows;
}
INSTANTIATE_TEST_SUITE_P(Families, FamilyProgress, ::testing::ValuesIn(WithProgress()), PrintName);

TEST_P(FamilyReadings, TheLevelIsAnsweredInTheUnitSet) {
  const struct {
    const char* unit;
    const char* reply;
  } units[] = {{"DBUV", "62.4 (dBuV)"}, {"DBM", "-44.6 (dBm)"},  {"DBMV", "2.4 (dBmV)"},
               {"DBPW", "45.4 (dBpW)"}, {"DBUW", "-14.6 (dBuW)"}, {"MV", "1.318 (mV)"}};
  EXPECT_EQ(rx.Query(GetParam().level), "62.4 (dBuV)") << "the unit after a reset";
  for (const auto& u : units) {
    rx.Process(std::string("UNIT:LEVEL:POWER ") + u.unit);
    EXPECT_EQ(rx.Query(GetParam().level), u.reply) << u.unit;
  }
  rx.Process("*RST");
  EXPECT_EQ(rx.Query(GetParam().level), "62.4 (dBuV)");
}

TEST_P(FamilyReadings, AlarmStatisticsGrowOnTheReceiversClockFromTheClear) {
  const Row& row = GetParam();
  // Counting starts at the first report of a register never cleared.
  EXPECT_EQ(Seconds(Report()[0]), 0);
  seconds += 90;
  EXPECT_EQ(Seconds(Report()[0]), 90);

  // A clean channel: the monitoring time grows, no alarm time with it.
  rx.Process(row.alarmClear);
  seconds += 5;
  const std::vector<std::string> first = Report();
  seconds += 12.4;
  const std::vector<std::string> second = Report();
  ASSERT_GE(second.size(), 11u) << rx.Query(row.alarmReport);
  EXPECT_EQ(Seconds(first[0]), 5);
  EXPECT_EQ(Seconds(second[0]), 17);
  EXPECT_EQ(Growth(first, second, row.syncField), 0.0);
  EXPECT_EQ(Growth(first, second, row.dataField), 0.0);

  // Alarms injected for a share of the time read that share from the growth.
  rx.Process("SIM:ALARM SYNC,25");
  rx.setAlarmShare("DATA", 10);
  rx.Process(row.alarmClear);
  seconds += 5;
  const std::vector<std::string> third = Report();
  seconds += 20;
  const std::vector<std::string> fourth = Report();
  EXPECT_EQ(Growth(third, fourth, row.syncField), 25.0);
  EXPECT_EQ(Growth(third, fourth, row.dataField), 10.0);
  EXPECT_EQ(fourth[row.syncField + 1], "24.0") << "the report's own share: 6 s of 25 s";

  rx.Process("SIM:ALARM NONE");
  EXPECT_EQ(Seconds(Report()[row.syncField]), 0);
}

TEST_P(FamilyProgress, AMeasurementTakesItsTimeAgainAfterARetuneOrANewModeSelection) {
  const Row& row = GetParam();
  const std::string mode = std::string(row.modeHeader) + " ";
  auto looks = [&](const Progressing& p) {
    std::vector<std::string> seen;
    for (size_t i = 0; i < p.steps.size(); ++i) seen.push_back(rx.Query(p.query));
    return seen;
  };
  rx.Process(std::string(row.averageSwitch) + " ON");
  rx.Process(std::string(row.averageSwitch) + ":COUN 50");
  for (const Progressing& p : row.progressing) {
    SCOPED_TRACE(p.query);
    const std::vector<std::string> steps(p.steps.begin(), p.steps.end());
    rx.Process(mode + p.mode);
    EXPECT_EQ(looks(p), steps);
    // The next channel: retuned, the mode selected again from another one.
    rx.Process(row.retune);
    rx.Process(mode + "NORM");
    rx.Process(mode + p.mode);
    EXPECT_EQ(looks(p), steps);
    // The same mode selected again at the same frequency starts afresh too.
    rx.Process(mode + p.mode);
    EXPECT_EQ(rx.Query(p.query), steps.front());
  }
  // The crest factors only in their modes, and only once acquired.
  const char* crest = row.progressing.front().query;
  rx.Process(mode + "NORM");
  EXPECT_EQ(rx.Query(crest), "---");
  EXPECT_EQ(rx.Query(row.crestValue), "---");
  rx.Process(mode + "CCDF");
  EXPECT_EQ(rx.Query(row.crestValue), "---");
  for (int look = 0; look < 4; ++look) rx.Query(crest);
  EXPECT_NE(rx.Query(row.crestValue), "---");
  // Averaging switched off and on again, or a new count, start the sweeps afresh.
  rx.Process(mode + "SP_3");
  rx.Query(row.progressing[1].query);
  rx.Process(std::string(row.averageSwitch) + ":COUN 30");
  EXPECT_EQ(rx.Query(row.progressing[1].query), "10");
  rx.Query(row.progressing[1].query);
  rx.Process(std::string(row.averageSwitch) + " OFF");
  rx.Process(std::string(row.averageSwitch) + " ON");
  EXPECT_EQ(rx.Query(row.progressing[1].query), "10");
}

// A command the receiver refuses (a value out of range, a word it does not know) leaves
// the receiver where it was: a measurement under way goes on from where it stood.
TEST_P(FamilyProgress, ARefusedCommandLeavesAMeasurementUnderWayWhereItStands) {
  const Row& row = GetParam();
  const std::string mode = std::string(row.modeHeader) + " ";
  const std::string retune = row.retune;
  const std::string averaging = row.averageSwitch;
  const Progressing& crest = row.progressing[0];
  const Progressing& sweeps = row.progressing[1];
  const struct {
    const Progressing& measurement;
    std::vector<std::string> refused;
  } cases[] = {
      {crest, {retune.substr(0, retune.find(' ')) + " 1", mode + "NOSUCHMODE", mode}},
      {sweeps, {averaging + ":COUN 0", averaging + ":COUN 1000", averaging + " MAYBE", retune + "X"}},
  };
  rx.Process(averaging + " ON");
  rx.Process(averaging + ":COUN 50");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.measurement.query);
    rx.Process(mode + c.measurement.mode);
    EXPECT_EQ(rx.Query(c.measurement.query), c.measurement.steps[0]);
    for (const std::string& line : c.refused) {
      rx.Process(line);
      EXPECT_EQ(rx.Errors().size(), 1u) << line << " is refused";
      rx.ClearErrors();
    }
    EXPECT_EQ(rx.Query(c.measurement.query), c.measurement.steps[1]) << "it goes on";
  }
}

}  // namespace
}  // namespace vel::sim
