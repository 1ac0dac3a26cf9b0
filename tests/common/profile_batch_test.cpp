// ProfileBatch: many writes made as one give the file that the same writes made one by one
// give; reads see the file as the batch found it; a refused or failed batch changes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/win/Profile.h"

namespace vel {
namespace {

using test::TempFolder;

struct W {
  std::string section, key;
  std::optional<std::string> value;
};

const char kFile[] =
    "; kept\r\n"
    "[Frequency List]\r\n"
    "Count=5\r\n"
    "Frequency   01=474.0000000\r\n"
    "; a comment between entries\r\n"
    "Frequency   02=482.0000000\r\n"
    "\r\n"
    "[Static Settings]\r\n"
    "level unit=dBm\r\n"
    "Other Family=7\r\n"
    "\r\n"
    "[Backup]\r\n"
    "Dirty=True\r\n";

TEST(ProfileBatch, GivesTheFileTheSingleWritesGive) {
  const std::vector<W> writes = {
      {"Frequency List", "Count", "3"},                // in place
      {"Frequency List", "Frequency   03", "490.0"},   // new key after the last entry
      {"Frequency List", "Frequency   02", std::nullopt},
      {"Static Settings", "Level Unit", "dBuV"},       // the file's spelling of the name kept
      {"  Static Settings ", " New Key ", "x"},
      {"Notes", "Template", "a\\r\\nb"},               // a new section at the end
      {"Notes", "Show Before", "0"},
      {"Notes", "Template", "c"},                      // a key of the new section again
      {"X-Axis", "Display Grid", "2"},
      {"Frequency List", "Frequency   09", std::nullopt},  // nothing to remove
      {"Notes", "Show Before", std::nullopt},              // added and removed again
  };
  TempFolder dir;
  for (const char* start : {kFile, ""}) {
    dir.Write("one.ini", start);
    dir.Write("batch.ini", start);
    if (!*start) {
      std::remove((dir / "one.ini").c_str());
      std::remove((dir / "batch.ini").c_str());
    }
    for (const W& w : writes) ASSERT_TRUE(WritePrivateProfileString(w.section, w.key, w.value, dir / "one.ini"));
    ProfileBatch batch(dir / "batch.ini");
    for (const W& w : writes) ASSERT_TRUE(batch.Write(w.section, w.key, w.value));
    ASSERT_TRUE(batch.Commit());
    EXPECT_EQ(dir.Read("batch.ini"), dir.Read("one.ini")) << "starting from \"" << start << "\"";
  }
}

TEST(ProfileBatch, DuplicatedKeysGiveWhatSingleWritesGive) {
  struct Case {
    const char* start;
    std::vector<W> writes;
  } cases[] = {
      // Removing the first "k" leaves the second for the write to replace.
      {"[S]\nk=1\nk=2\n", {{"S", "k", std::nullopt}, {"S", "k", "3"}}},
      {"[S]\nk=1\nj=0\nK=2\nk=4\n", {{"S", "k", std::nullopt}, {"S", "k", std::nullopt}, {"S", "k", "3"}}},
      {"[S]\nk=1\nk=2\n", {{"S", "k", std::nullopt}, {"S", "k", std::nullopt}, {"S", "k", "3"}}},
      {"[S]\nk=1\nk=2\n[T]\nk=9\n", {{"S", "k", std::nullopt}, {"S", "k", "3"}, {"S", "k", "5"}}},
  };
  TempFolder dir;
  for (const auto& c : cases) {
    dir.Write("one.ini", c.start);
    dir.Write("batch.ini", c.start);
    for (const W& w : c.writes) ASSERT_TRUE(WritePrivateProfileString(w.section, w.key, w.value, dir / "one.ini"));
    ProfileBatch batch(dir / "batch.ini");
    for (const W& w : c.writes) ASSERT_TRUE(batch.Write(w.section, w.key, w.value));
    ASSERT_TRUE(batch.Commit());
    EXPECT_EQ(dir.Read("batch.ini"), dir.Read("one.ini")) << "starting from \"" << c.start << "\"";
  }
}

TEST(ProfileBatch, ReadsTheSectionWithTheEmptyName) {
  TempFolder dir;
  dir.Write("a.ini", "[]\nk=v\n");
  ProfileBatch batch(dir / "a.ini");
  EXPECT_EQ(batch.GetString("", "k", "d"), "v");
  EXPECT_EQ(batch.GetString("", "k", "d"), GetPrivateProfileString("", "k", "d", dir / "a.ini"));
}

TEST(ProfileBatch, ReadsTheFileAsItFoundIt) {
  TempFolder dir;
  dir.Write("a.ini", kFile);
  ProfileBatch batch(dir / "a.ini");
  ASSERT_TRUE(batch.Write("Frequency List", "Count", "9"));
  // A single write made meanwhile reaches the file, not what the batch reads.
  ASSERT_TRUE(WritePrivateProfileString("Static Settings", "Other Family", "8", dir / "a.ini"));
  EXPECT_EQ(GetPrivateProfileInt("Static Settings", "Other Family", 0, dir / "a.ini"), 8);
  EXPECT_EQ(batch.GetInt("Static Settings", "Other Family", 0), 7);
  EXPECT_EQ(batch.GetInt("frequency list", "COUNT", 1), 5);
  EXPECT_EQ(batch.GetString("Static Settings", "Level Unit", "x"), "dBm");
  EXPECT_EQ(batch.GetString("Static Settings", "Missing", "def  "), "def");
  EXPECT_EQ(batch.GetInt("Nowhere", "Count", 57), 57);
  ASSERT_TRUE(batch.Commit());  // on the file as it is now: both writes are there
  EXPECT_EQ(GetPrivateProfileInt("Frequency List", "Count", 1, dir / "a.ini"), 9);
  EXPECT_EQ(GetPrivateProfileInt("Static Settings", "Other Family", 0, dir / "a.ini"), 8);

  ProfileBatch none(dir / "missing.ini");
  EXPECT_EQ(none.GetString("A", "B", "d"), "d");
}

TEST(ProfileBatch, RefusedAndFailedWritesChangeNothing) {
  TempFolder dir;
  dir.Write("a.ini", kFile);
  ProfileBatch batch(dir / "a.ini");
  EXPECT_FALSE(batch.Write("Notes", "Template", "two\nlines"));
  EXPECT_FALSE(batch.Write("Notes", "a=b", "x"));
  EXPECT_FALSE(batch.Write("Bad]", "k", "x"));
  EXPECT_FALSE(batch.Write("Notes", "[k]", "plain"));
  EXPECT_TRUE(batch.Commit());  // nothing queued
  EXPECT_EQ(dir.Read("a.ini"), kFile);

  ::chmod((dir / "a.ini").c_str(), 0444);
  ProfileBatch readOnly(dir / "a.ini");
  ASSERT_TRUE(readOnly.Write("Frequency List", "Count", "1"));
  EXPECT_FALSE(readOnly.Commit());
  EXPECT_EQ(dir.Read("a.ini"), kFile);

  ProfileBatch noFolder(dir / "no/such/folder.ini");
  ASSERT_TRUE(noFolder.Write("A", "B", "C"));
  EXPECT_FALSE(noFolder.Commit());
}

}  // namespace
}  // namespace vel
