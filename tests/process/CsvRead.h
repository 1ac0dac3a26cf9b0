#pragma once
// Results files read back by Python's csv module, as a spreadsheet would read them.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "SetupTestSupport.h"

extern char** environ;

namespace setuptest {

using Rows = std::vector<std::vector<std::string>>;

// Files read by Python's csv module, each with its separator; one row per record. One
// interpreter reads them all: it takes seconds to start on a slow disk.
inline std::vector<Rows> ReadCsv(const std::vector<std::pair<std::string, std::string>>& files) {
  const std::string script =
      "import csv,sys\n"
      "a = sys.argv[1:]\n"
      "for path, sep in zip(a[0::2], a[1::2]):\n"
      "  with open(path, newline='', encoding='utf-8') as f:\n"
      "    for row in csv.reader(f, delimiter=sep, strict=True):\n"
      "      sys.stdout.write('\\x1f'.join(row) + '\\x1e')\n"
      "  sys.stdout.write('\\x1d')\n";
  TempDir dir;
  const std::string out = dir / "parsed";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args{"python3", "-c", script};
  for (const auto& [path, sep] : files) {
    args.push_back(path);
    args.push_back(sep);
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "python3 does not start";
    return {};
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "csv could not read the files";
  std::vector<Rows> all(1);
  const std::string text = ReadBytes(out);
  std::vector<std::string> fields;
  std::string field;
  for (const char c : text) {
    if (c == '\x1f' || c == '\x1e') {
      fields.push_back(field);
      field.clear();
      if (c == '\x1e') {
        all.back().push_back(fields);
        fields.clear();
      }
    } else if (c == '\x1d') {
      all.emplace_back();
    } else {
      field += c;
    }
  }
  all.pop_back();
  return all;
}


// Rows a, then rows b.
inline Rows Join(Rows a, const Rows& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Files written with their separators and the rows each should read back as; Check reads
// them all by csv in one go and compares each with its rows.
struct CsvExpectations {
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<Rows> expected;
  void Expect(const std::string& path, const std::string& sep, const Rows& rows) {
    files.emplace_back(path, sep);
    expected.push_back(rows);
  }
  void Check() const {
    const std::vector<Rows> read = ReadCsv(files);
    ASSERT_EQ(read.size(), expected.size());
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], expected[i]) << files[i].first;
  }
};

}  // namespace setuptest
