/*
 * Drives the CSV event log through IChronelLog and checks what lands on disk by reading the day's
 * file back as records. Each test gets its own temporary folder and a virtual clock, so file names
 * and timestamps are predictable. The log's settings are shared between objects, so the fixture
 * sets folder, filter and categories before a test and resets folder and filter before deleting
 * the directory. Later expectations often count records or events from earlier steps of the same
 * test, so the order of calls matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/error/ErrorService.h"
#include "platform/eventlog/ChronelLog.h"
#include "platform/runtime/Clock.h"

using namespace vel;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR LF pairs intact for the parser. A file that cannot be opened gives an empty
// string, which ParseCsv turns into zero records.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Records of a CSV text (quoted fields, doubled quotes, CR LF between records).
std::vector<std::vector<std::string>> ParseCsv(const std::string& s) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quoted) {
      // Both quotes are consumed here and one is kept, so "a ""b""" in the file becomes a "b". A
      // quote with no second one after it closes the field.
      if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') field += s[++i];
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      // Reached only outside quotes, so a line break inside a quoted field stays part of that
      // field instead of starting a record.
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  // The closing CR LF has already opened one more record, which is dropped so that rows.size()
  // counts real ones. A last record without its CR LF would lack its final field, so checking for
  // five fields also checks the line end.
  if (rows.back().empty() && field.empty()) rows.pop_back();
  return rows;
}

class EventLog : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "velmar-eventlog-XXXXXX").string();
    // mkdtemp replaces the X's in place, which is why it needs the string's own buffer and why dir
    // is taken from tmpl afterwards.
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    dir = tmpl;
    clock->SetNow(DateSerial(2025, 3, 5) + TimeSerial(14, 5, 9));
    log.setLogFolder(dir.string());
    log.setFilterFile("");
    // The switches are shared, so a category turned off elsewhere would otherwise suppress entries
    // that a test expects.
    for (int c = 1; c <= 6; ++c) log.setCategoryEnabled(c, true);
  }
  void TearDown() override {
    log.setLogFolder("");
    log.setFilterFile("");
    // With an error_code, remove_all reports a failed delete instead of throwing out of the
    // teardown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path Today() const { return dir / "EVENT20250305.CSV"; }

  // Declared before log, so it is destroyed after it.
  ScopedVirtualClock clock{DateSerial(2025, 3, 5)};
  IChronelLog log;
  fs::path dir;
};

}  // namespace

TEST_F(EventLog, EntriesAreQuotedCsvLinesInTheDaysFile) {
  log.LogEvent(6, "Kor", "SYST:ERR?", "");
  log.LogEvent(5, "Kor", "", "-113,\"Undefined header\"");
  log.LogEvent(4, "Velmar", "a,b \"c\"\r\nnext line", "x\ny");
  EXPECT_EQ(log.EventFile(clock->Now()), Today().string());
  const std::string text = ReadAll(Today());
  // The inner find stops at the header's CR LF and the outer one at the next, so the raw bytes of
  // exactly two records are compared, quoting included.
  EXPECT_EQ(text.substr(0, text.find("\r\n", text.find("\r\n") + 2) + 2),
            "\"Date\",\"Category\",\"Source\",\"Text\",\"Detail\"\r\n"
            "\"2025-03-05 14:05:09\",\"6\",\"Kor\",\"SYST:ERR?\",\"\"\r\n");
  auto rows = ParseCsv(text);
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& r : rows) EXPECT_EQ(r.size(), 5u);
  EXPECT_EQ(rows[2], (std::vector<std::string>{"2025-03-05 14:05:09", "5", "Kor", "", "-113,\"Undefined header\""}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"2025-03-05 14:05:09", "4", "Velmar", "a,b \"c\"\r\nnext line", "x\ny"}));

  // The date of the clock picks the file: across midnight a new file begins, with its header.
  clock->SetNow(DateSerial(2025, 3, 5) + TimeSerial(23, 59, 59));
  log.LogEvent(6, "Kor", "before", "");
  clock->Advance(2);
  log.LogEvent(6, "Kor", "after", "");
  // The header, the three entries above and "before"; "after" falls at 00:00:01 the next day and
  // goes to the other file.
  EXPECT_EQ(ParseCsv(ReadAll(Today())).size(), 5u);
  auto next = ParseCsv(ReadAll(dir / "EVENT20250306.CSV"));
  ASSERT_EQ(next.size(), 2u);
  EXPECT_EQ(next[0][0], "Date");
  EXPECT_EQ(next[1][0], "2025-03-06 00:00:01");
  EXPECT_EQ(next[1][3], "after");
}

TEST_F(EventLog, AllObjectsShareOneStateAndSwitchedOffCategoriesWriteNothing) {
  IChronelLog driver;
  EXPECT_EQ(driver.LogFolder(), dir.string());
  EXPECT_TRUE(driver.CategoryEnabled(77));  // never switched: on

  // Start-up of the main program.
  log.setFilterFile((dir / "filter.txt").string());
  log.setLogLevel(1);
  for (int c : {1, 2, 3}) log.setCategoryEnabled(c, false);
  log.setLogMode(1);
  log.setCategoryEnabled(4, true);
  log.setCategoryEnabled(5, false);
  log.setCategoryEnabled(6, false);
  EXPECT_EQ(driver.FilterFile(), (dir / "filter.txt").string());
  EXPECT_EQ(driver.LogLevel(), 1);
  EXPECT_EQ(driver.LogMode(), 1);
  for (int c : {1, 2, 3, 5, 6}) {
    EXPECT_FALSE(driver.CategoryEnabled(c)) << c;
    driver.LogEvent(c, "Kor", "off", "");
  }
  // Stronger than counting rows: a suppressed entry must not even create the file with its header.
  EXPECT_FALSE(fs::exists(Today()));

  // A driver's probe switches error messages off and on for everyone.
  driver.setCategoryEnabled(4, false);
  EXPECT_FALSE(log.CategoryEnabled(4));
  log.LogEvent(4, "Velmar", "hidden", "");
  driver.setCategoryEnabled(4, true);
  log.LogEvent(4, "Velmar", "shown", "");
  auto rows = ParseCsv(ReadAll(Today()));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][3], "shown");
}

// Category 4 carries the error messages: what the error service raises while the main
// program has switched it on, except around a driver's probe, which clears the setting.
TEST_F(EventLog, RaisedErrorsAreLoggedInCategory4WhileTheServiceIsOn) {
  ErrorService errors;
  // Both flags are put back after the last raise, so the test leaves them as it found them.
  const bool savedEnabled = errors.Enabled(), savedSwitch = errors.Switch();
  auto raise = [&](const char* what) {
    try {
      errors.Raise(vbObjectError + 2005, "clsKorCx.MeasureMode", what);
    } catch (const VelError& e) {
      EXPECT_EQ(e.Description(), what);  // the error itself is unchanged
    }
  };
  // Of the four raises, only the second finds the service, its switch and category 4 all on; each
  // of the others has one of them off.
  errors.setEnabled(false);
  raise("service off");
  errors.setEnabled(true);
  errors.setSwitch(true);
  raise("Let MeasureMode failed");
  errors.setSwitch(false);
  raise("expected by a probe");
  errors.setSwitch(true);
  log.setCategoryEnabled(4, false);
  raise("category off");
  log.setCategoryEnabled(4, true);
  errors.setEnabled(savedEnabled);
  errors.setSwitch(savedSwitch);

  auto rows = ParseCsv(ReadAll(Today()));
  ASSERT_EQ(rows.size(), 2u);
  // The error's source and description fill Source and Text, and its number goes into Detail as
  // decimal text.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"2025-03-05 14:05:09", "4", "clsKorCx.MeasureMode",
                                               "Let MeasureMode failed", std::to_string(vbObjectError + 2005)}));
}

TEST_F(EventLog, FilterFileExcludesSourcesAndCategories) {
  const fs::path filter = dir / "filter.txt";
  log.setFilterFile(filter.string());
  log.LogEvent(6, "Kor", "no filter file yet", "");
  {
    std::ofstream f(filter, std::ios::binary);
    // The entries below show the rules: lines starting with ; or # and blank lines exclude
    // nothing, blanks around a name are ignored, and a number excludes a category.
    f << "; remote-control traffic off\r\n  Kor  \r\n\r\n# and category 4\r\n4\r\n";
  }
  log.LogEvent(6, "Kor", "excluded source", "");
  log.LogEvent(4, "Velmar", "excluded category", "");
  log.LogEvent(6, "kor", "other source (case counts)", "");
  log.LogEvent(3, "Velmar", "kept", "");
  // A changed filter file is read again.
  {
    std::ofstream f(filter, std::ios::binary | std::ios::trunc);
    f << "3\n";
  }
  // Two writes in quick succession can carry the same file time, so it is moved five seconds ahead
  // to make the change visible.
  fs::last_write_time(filter, fs::last_write_time(filter) + std::chrono::seconds(5));
  log.LogEvent(3, "Velmar", "now excluded", "");
  log.LogEvent(6, "Kor", "now kept", "");

  std::vector<std::string> texts;
  for (const auto& r : ParseCsv(ReadAll(Today()))) texts.push_back(r[3]);
  EXPECT_EQ(texts, (std::vector<std::string>{"Text", "no filter file yet", "other source (case counts)", "kept",
                                             "now kept"}));
}

TEST_F(EventLog, MissingOrUnusableFolderLosesTheEntryQuietly) {
  log.setFilterFile((dir / "no-such-dir" / "filter.txt").string());
  // No folder, a folder that does not exist, and a path that is a plain file.
  for (std::string folder : {std::string(), (dir / "missing").string(), (dir / "file.txt").string()}) {
    if (folder.find("file.txt") != std::string::npos) std::ofstream(folder) << "x";
    log.setLogFolder(folder);
    EXPECT_NO_THROW(log.LogEvent(4, "Velmar", "lost", ""));
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_EQ(ReadAll(dir / "file.txt"), "x");

  // Something that is not a plain file under the event file's name: no hang, no entry.
  log.setLogFolder(dir.string());
  // Opening a FIFO for writing normally blocks until a reader appears, so a log that simply opened
  // this name would hang the test.
  ASSERT_EQ(mkfifo(Today().c_str(), 0644), 0);
  EXPECT_NO_THROW(log.LogEvent(4, "Velmar", "lost", ""));
  fs::remove(Today());
  fs::create_directory(Today());
  EXPECT_NO_THROW(log.LogEvent(4, "Velmar", "lost", ""));
  EXPECT_TRUE(fs::is_directory(Today()));
}

TEST_F(EventLog, ChangedReachesEveryObjectAndNeverEscapesLogEvent) {
  int a = 0, b = 0;
  log.setChangedHandler([&] { ++a; });
  {
    IChronelLog other;
    other.setChangedHandler([&] { ++b; });
    // One real change calls the handlers of both objects once, whichever object made it.
    other.setCategoryEnabled(2, false);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    other.setCategoryEnabled(2, false);  // no change, no event
    log.setLogLevel(1);
    EXPECT_EQ(a, 1);
    log.LogEvent(4, "Velmar", "written", "");
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
    log.LogEvent(2, "Velmar", "switched off: nothing written", "");
    EXPECT_EQ(a, 2);
  }
  log.setCategoryEnabled(2, true);  // the dropped object is not called
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 2);

  // A handler that logs itself raises no further event; one that throws stops nothing.
  log.setChangedHandler([&] {
    ++a;
    log.LogEvent(4, "Velmar", "from the handler", "");
    throw std::runtime_error("handler failed");
  });
  // The handler raises a from 3 to 4, and its nested entry is written without calling it again,
  // which would otherwise recurse without end.
  EXPECT_NO_THROW(log.LogEvent(4, "Velmar", "outer", ""));
  EXPECT_EQ(a, 4);
  auto rows = ParseCsv(ReadAll(Today()));
  // Header, "written", "outer" and the nested entry; "outer" comes first because it is on disk
  // before the handler runs.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2][3], "outer");
  EXPECT_EQ(rows[3][3], "from the handler");
  // The handler refers to the local a, while log is a fixture member that outlives this function.
  log.setChangedHandler(nullptr);
}
