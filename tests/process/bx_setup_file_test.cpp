// The Bx setup file: the exact file of a new setup, a file of the Windows program, the
// defaults of missing sections, stale rows and types, refused files, failed loads, notes
// and run backups.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "SetupTestSupport.h"
#include "interfaces/Velface.h"
#include "platform/error/VelError.h"
#include "platform/win/Profile.h"
#include "process/Bx/BxSetupFile.h"
#include "process/Bx/BxSetupModel.h"
#include "process/core/SetupFile.h"

using namespace vel;
using namespace vel::process::bx;
using setuptest::CopyFixture;
using setuptest::DataPath;
using setuptest::Key;
using setuptest::ReadBytes;
using setuptest::TempDir;
using setuptest::WriteBytes;

namespace {

// The layout is turned into one SetupFile on the first call, and the static keeps it for the rest
// of the run. Sharing it is possible because it is const and each call gets the setup it works on
// as an argument.
const process::SetupFile& File() {
  static const process::SetupFile file(BxFileLayout());
  return file;
}

// The product name and version are fixed here, so the tests below can expect "Velmar" and "2.01"
// in the setup after a save. The setup is passed by non-const reference because a save changes it:
// path, product, version and dirty flag.
bool Save(BxSetupModel& s, const std::string& path) { return File().Save(s, "Velmar", "2.01", path); }

// The model and mode are in-out: a load that stops early leaves them as the caller set them. Tests
// that care therefore fill them with a recognisable value first.
bool Load(BxSetupModel& s, const std::string& path, std::string& model, int32_t& mode) {
  return File().Load(s, "Velmar", path, model, mode);
}

bool Load(BxSetupModel& s, const std::string& path) {
  std::string model;
  int32_t mode = 0;
  return Load(s, path, model, mode);
}


// Turns a setup into text, so that two setups, or one before and after a call, can be compared in
// a single check. The product name and version cannot be part of it: the refused-file test sees
// both change and still expects equal text.
std::string Describe(const BxSetupModel& m) { return setuptest::Describe(m, BxFileLayout()); }

// A copy of the fixture `fixture` with the edits of setuptest::Edited.
std::string Variant_(const TempDir& dir, const std::string& name, const std::string& fixture,
                     const std::vector<std::pair<std::string, std::string>>& edits) {
  return setuptest::Edited(dir, name, DataPath(fixture), edits);
}

// A copy of `fixture` without the section `name` (its heading and its keys).
std::string WithoutSection(const TempDir& dir, const std::string& out, const std::string& fixture,
                           const std::string& name) {
  std::string bytes = ReadBytes(DataPath(fixture));
  const size_t start = bytes.find("[" + name + "]");
  EXPECT_NE(start, std::string::npos) << name;
  // The search starts on the section's own bracket, so the first line break followed by a bracket
  // belongs to the next heading. In "[A]\r\nk=1\r\n[B]" it finds 9, the end becomes 10, and the
  // text left is "[B]". The last section has no such match and is cut to the end of the file.
  size_t end = bytes.find("\n[", start);
  end = end == std::string::npos ? bytes.size() : end + 1;
  bytes.erase(start, end - start);
  WriteBytes(dir / out, bytes);
  return dir / out;
}

}  // namespace

TEST(BxSetupFile, NewSetupIsWrittenExactlyAsTheKeyTables) {
  TempDir dir;
  BxSetupModel s;
  s.SetModeValue(vmDVBT);
  const std::string path = dir / "new.vms";
  ASSERT_TRUE(Save(s, path));
  const std::string written = ReadBytes(path);
  // Comparing bytes also fixes the order of sections and keys, the padding of key names and the
  // line ends, which a key-by-key check would miss.
  EXPECT_EQ(written, ReadBytes(DataPath("bx_new_setup.vms")));
  // A successful save clears the dirty flag and makes the setup remember its file, product and
  // version. Backup, tested further down, must do none of this.
  EXPECT_FALSE(s.Dirty());
  EXPECT_EQ(s.FilePathName(), path);
  EXPECT_EQ(s.ProductNameText(), "Velmar");
  EXPECT_EQ(s.AppVersionText(), "2.01");

  // What reads back is the setup that was written.
  BxSetupModel back;
  // Gives the target a list of its own before loading, to show that the list in the file replaces
  // it.
  back.setListSize(4);
  std::string model;
  int32_t mode = 0;
  ASSERT_TRUE(Load(back, path, model, mode));
  EXPECT_EQ(model, "Bx");
  EXPECT_EQ(mode, vmDVBT);
  back.SetModeValue(vmDVBT);
  EXPECT_EQ(Describe(back), Describe(s));
}

TEST(BxSetupFile, WindowsProgramFileLoadsEveryValue) {
  TempDir dir;
  const std::string path = CopyFixture(dir, "bx_windows.vms");
  BxSetupModel s;
  // The file holds 50, so the check on Zin below passes only if the load overwrites a value that
  // was already set.
  s.setZin(2);
  std::string model;
  int32_t mode = 0;
  ASSERT_TRUE(Load(s, path, model, mode));
  EXPECT_EQ(model, "Bx");
  EXPECT_EQ(mode, vmDVBT);
  EXPECT_FALSE(s.Dirty());
  EXPECT_FALSE(s.BackupFlag());
  EXPECT_EQ(s.FilePathName(), path);

  // An ASSERT, because the row reads that follow make sense only if rows 1 to 3 exist.
  ASSERT_EQ(s.ListSize(), 3);
  EXPECT_EQ(s.UserField(1), "Transmitter A");
  EXPECT_EQ(s.Frequency(1), 177.5);
  EXPECT_EQ(s.Priority(1), 0);
  // A semicolon inside a value is ordinary text and must not cut the value short as a comment
  // would.
  EXPECT_EQ(s.UserField(2), "Ch 21; Mast B");
  EXPECT_EQ(s.Frequency(2), 474.0);
  EXPECT_EQ(s.Priority(2), 1);
  EXPECT_EQ(s.UserField(3), "");
  EXPECT_EQ(s.Frequency(3), 858.1234567);
  EXPECT_EQ(s.Priority(3), 0);

  EXPECT_EQ(s.Zin(), 50);
  EXPECT_EQ(s.HiACP(), 1);
  EXPECT_EQ(s.SawBw(), 7);
  EXPECT_EQ(s.ChanBw(), 7);
  EXPECT_EQ(s.LevelUnit(), "dBµV");
  EXPECT_EQ(s.ReferenceSource(), 1);
  EXPECT_EQ(s.BerSamples(), 1000);
  EXPECT_EQ(s.SystOpt(), 3);
  EXPECT_EQ(s.AutoShoulderSAW(), 0);
  EXPECT_EQ(s.DefaultPriority(), 0);
  EXPECT_EQ(s.MaxSettlingTime(), 25);
  EXPECT_FALSE(s.CoupleDisplayAndSave());

  ASSERT_EQ(s.Count(), 60);
  // The two sets overlap only in part, so each combination occurs: 12 is shown and saved, 15 only
  // shown, 21 only saved, 2 neither. Of these only type 2 is not measured.
  const std::set<int> shown{12, 13, 14, 15, 17, 20, 22, 30, 60}, saved{1, 4, 8, 12, 13, 14, 17, 21, 59};
  for (int16_t t = 1; t <= 60; ++t) {
    EXPECT_EQ(s.Parameter(MP_DISPLAY, t), shown.count(t) == 1) << t;
    EXPECT_EQ(s.Parameter(MP_SAVE, t), saved.count(t) == 1) << t;
    // Measured: shown or saved.
    EXPECT_EQ(s.Parameter(MP_MEASURE, t), shown.count(t) + saved.count(t) > 0) << t;
  }
  // The index is the position and the result is the type shown there. The fixture swaps two pairs,
  // 15 with 17 and 59 with 60, while position 1 keeps its own type.
  EXPECT_EQ(s.Order(15), 17);
  EXPECT_EQ(s.Order(17), 15);
  EXPECT_EQ(s.Order(59), 60);
  EXPECT_EQ(s.Order(60), 59);
  EXPECT_EQ(s.Order(1), 1);
  EXPECT_EQ(s.Caption(MP_STATUS), "Status of Channel");
  EXPECT_EQ(s.Caption(MP_RFLEV), "RF Level (dBµV)");
  EXPECT_EQ(s.Caption(MP_PR), "Phase Resp. (°)");
  EXPECT_EQ(s.Caption(MP_GD), "Group Delay (µs)");
  EXPECT_EQ(s.Caption(60), "My Extra (µs)");
  EXPECT_EQ(s.Notes(), "Operator: \r\nSite: Mast B");
  EXPECT_TRUE(s.ShowNotesBefore());
  EXPECT_FALSE(s.ShowNotesAfter());
  EXPECT_EQ(s.XAxis(XA_DISPLAY), XA_PARAMETER);
  EXPECT_EQ(s.XAxis(XA_RESULT), XA_FREQUENCY);

  // Saved again and read back: nothing is lost on the way.
  const std::string before = Describe(s);
  // No path is given, so the save goes to the file name that the load recorded in the setup. That
  // is why the same path is read back next.
  ASSERT_TRUE(File().Save(s, "Velmar", "2.01", std::nullopt));
  BxSetupModel again;
  ASSERT_TRUE(Load(again, path));
  EXPECT_EQ(Describe(again), before);
}

TEST(BxSetupFile, MissingSectionsReadTheReaderDefaults) {
  TempDir dir;
  {
    BxSetupModel s;
    ASSERT_TRUE(Load(s, WithoutSection(dir, "a.vms", "bx_windows.vms", "Static Settings")));
    EXPECT_EQ(s.LevelUnit(), "dBmV");
    // The defaults for a missing key are the reader's own and can differ from those of a new
    // setup: the results test expects 10 samples from an untouched setup, here it is 100.
    EXPECT_EQ(s.BerSamples(), 100);
    EXPECT_EQ(s.SawBw(), 8);
    EXPECT_EQ(s.ChanBw(), 8);
    EXPECT_EQ(s.Zin(), 75);
    EXPECT_EQ(s.HiACP(), 0);
    EXPECT_EQ(s.ReferenceSource(), 0);
    EXPECT_EQ(s.SystOpt(), 1);
    EXPECT_EQ(s.AutoShoulderSAW(), 1);
    EXPECT_EQ(s.DefaultPriority(), 1);
    EXPECT_EQ(s.MaxSettlingTime(), 10);
    EXPECT_TRUE(s.CoupleDisplayAndSave());
  }
  {
    BxSetupModel s;
    ASSERT_TRUE(Load(s, WithoutSection(dir, "b.vms", "bx_windows.vms", "Frequency List")));
    // A missing list does not give an empty setup but one row, at 213 with priority 1 and no user
    // field.
    ASSERT_EQ(s.ListSize(), 1);
    EXPECT_EQ(s.Frequency(1), 213);
    EXPECT_EQ(s.UserField(1), "");
    EXPECT_EQ(s.Priority(1), 1);
  }
  {
    BxSetupModel s;
    ASSERT_TRUE(Load(s, WithoutSection(dir, "c.vms", "bx_windows.vms", "Parameter Captions")));
    for (int16_t t = 1; t <= s.Count(); ++t) EXPECT_EQ(s.StoredCaption(t), "") << t;
  }
  {
    BxSetupModel s;
    WithoutSection(dir, "d0.vms", "bx_windows.vms", "Parameters to Display");
    std::string bytes = ReadBytes(dir / "d0.vms");
    // WithoutSection starts from the fixture each time, so a second section has to be cut by hand
    // from the copy it made. The cut has the same bounds: from the heading up to the next one.
    const size_t start = bytes.find("[Parameters to Save]");
    bytes.erase(start, bytes.find("\n[", start) + 1 - start);
    WriteBytes(dir / "d.vms", bytes);
    ASSERT_TRUE(Load(s, dir / "d.vms"));
    // With neither section present no type is shown or saved, and the measure flag, which follows
    // from those two, is off as well.
    for (int16_t t = 1; t <= s.Count(); ++t)
      for (int a = 0; a < 3; ++a) EXPECT_FALSE(s.Parameter(a, t)) << t;
  }
  {
    // Without [Parameters], [Notes], [X-Axis] and [Hardware] "Mode".
    BxSetupModel s;
    WithoutSection(dir, "e0.vms", "bx_windows.vms", "Notes");
    std::string bytes = ReadBytes(dir / "e0.vms");
    // The closing bracket matters: "[Parameters]" does not match "[Parameters to Save]" or the
    // other headings that start with the same word.
    for (const char* name : {"[X-Axis]", "[Parameters]"}) {
      const size_t start = bytes.find(name);
      const size_t end = bytes.find("\n[", start);
      bytes.erase(start, (end == std::string::npos ? bytes.size() : end + 1) - start);
    }
    // Nine characters are seven for "Mode=13" and two for the line end, so no blank line stays
    // behind.
    bytes.erase(bytes.find("Mode=13\r\n"), 9);
    WriteBytes(dir / "e.vms", bytes);
    std::string model;
    int32_t mode = 0;
    ASSERT_TRUE(Load(s, dir / "e.vms", model, mode));
    // The mode went in as 0, so this value was filled in by the load although the file has no key
    // for it.
    EXPECT_EQ(mode, vmDVBT);
    // Without a stored count the reader falls back to 59, and the fixture's extra type 60 is not
    // loaded.
    EXPECT_EQ(s.Count(), 59);
    EXPECT_EQ(s.Notes(), "");
    // Both flags default to true when the section is missing, whereas a new setup saves "Show
    // Before" as 0, as the notes test below shows.
    EXPECT_TRUE(s.ShowNotesBefore());
    EXPECT_TRUE(s.ShowNotesAfter());
    EXPECT_EQ(s.XAxis(XA_DISPLAY), XA_SELECTABLE);
    EXPECT_EQ(s.XAxis(XA_RESULT), XA_SELECTABLE);
  }
}

TEST(BxSetupFile, StaleRowsAndTypesAreDeleted) {
  TempDir dir;
  const std::string path = dir / "a.vms";
  BxSetupModel s;
  // Each row's values depend on its number, so rows are distinct, and the lambda can both grow and
  // shrink the list.
  auto fill = [&](int32_t n) {
    s.setListSize(n);
    for (int32_t i = 1; i <= n; ++i) {
      s.setFrequency(i, 100 + i);
      s.setUserField(i, "ch" + std::to_string(i));
      s.setPriority(i, i % 2);
    }
  };
  // Counts how many of a row's three keys are in the file, from 0 to 3. The word is padded with
  // blanks to twelve characters and the number to two digits, as in "Frequency   03", and the
  // blanks belong to the key name.
  auto rowKeys = [&](int32_t i) {
    const std::string nn = (i < 10 ? "0" : "") + std::to_string(i);
    int present = 0;
    for (const char* word : {"User Field  ", "Frequency   ", "Priority    "})
      present += Key(path, "Frequency List", word + nn) != "<missing>";
    return present;
  };
  fill(15);
  // Two types more than the usual 59, so that the file holds rows 60 and 61 for the later save to
  // remove.
  s.setCount(61);
  ASSERT_TRUE(Save(s, path));
  EXPECT_EQ(Key(path, "Parameters to Save", "Parameter 61"), "0");

  // Each save goes over the longer list in the same file. At 12 rows 13 to 15 must vanish, at 3
  // rows 4 to 12, which covers both two-digit and zero-padded key names. Rows left behind would be
  // stale data under a smaller count.
  for (const int32_t n : {12, 3}) {
    fill(n);
    ASSERT_TRUE(Save(s, path));
    EXPECT_EQ(Key(path, "Frequency List", "Count"), std::to_string(n));
    for (int32_t i = 1; i <= 15; ++i) EXPECT_EQ(rowKeys(i), i <= n ? 3 : 0) << n << " rows, row " << i;
  }

  // A fresh object that never had 61 types, so the save cannot know from the setup which keys are
  // left over in the file.
  BxSetupModel fewer;  // 59 types
  ASSERT_TRUE(Save(fewer, path));
  for (const char* section : {"Parameters to Display", "Parameters to Save", "Parameter Captions"}) {
    EXPECT_EQ(Key(path, section, "Parameter 60"), "<missing>") << section;
    EXPECT_EQ(Key(path, section, "Parameter 61"), "<missing>") << section;
    EXPECT_NE(Key(path, section, "Parameter 59"), "<missing>") << section;
  }
  EXPECT_EQ(Key(path, "Parameters Display Order", "Position 61"), "<missing>");
  EXPECT_EQ(Key(path, "Parameters", "Count"), "59");
}

TEST(BxSetupFile, RefusedFilesLeaveTheSetupAlone) {
  TempDir dir;
  // Each case holds the file and what the setup and the two arguments must contain after the
  // refusal.
  struct Case {
    std::string path, productName, appVersion, model;
    int32_t mode;
  };
  // The load checks in steps. A wrong product name, even one that differs only in case, stops it
  // before model and mode are read, so they stay "keep" and vmQAM. With the right product both are
  // filled in, and then any model other than exactly "Bx" is refused. A missing model reads as
  // empty and a missing mode as vmDVBT.
  const std::vector<Case> cases = {
      {Variant_(dir, "other.vms", "bx_windows.vms", {{"Name=Velmar", "Name=Otherprog"}}), "Otherprog", "2.01",
       "keep", vmQAM},
      {Variant_(dir, "case.vms", "bx_windows.vms", {{"Name=Velmar", "Name=velmar"}}), "velmar", "2.01", "keep",
       vmQAM},
      {Variant_(dir, "ex.vms", "bx_windows.vms", {{"Model=Bx", "Model=Ex"}, {"Mode=13", "Mode=7"}}), "Velmar",
       "2.01", "Ex", vmJ83B},
      {Variant_(dir, "nomodel.vms", "bx_windows.vms", {{"Model=Bx", "Modell=Bx"}, {"Mode=13", "Mod=7"}}),
       "Velmar", "2.01", "", vmDVBT},
      {Variant_(dir, "lower.vms", "bx_windows.vms", {{"Model=Bx", "Model=bx"}}), "Velmar", "2.01", "bx", vmDVBT},
      {CopyFixture(dir, "cx_windows.vms"), "Velmar", "2.01", "Cx", vmATSC},
  };
  for (const Case& c : cases) {
    BxSetupModel s;
    s.setZin(2);
    s.SetProductName("before");
    s.SetAppVersion("0.9");
    const std::string before = Describe(s);
    std::string model = "keep";
    int32_t mode = vmQAM;
    EXPECT_FALSE(Load(s, c.path, model, mode)) << c.path;
    EXPECT_EQ(s.ProductNameText(), c.productName) << c.path;
    EXPECT_EQ(s.AppVersionText(), c.appVersion) << c.path;
    EXPECT_EQ(model, c.model) << c.path;
    EXPECT_EQ(mode, c.mode) << c.path;
    // The product name and version have been taken from the file by now, but no setting, row or
    // flag in the description may have moved.
    EXPECT_EQ(Describe(s), before) << c.path;
  }

  // A missing file changes nothing at all.
  BxSetupModel s;
  s.SetProductName("before");
  std::string model = "keep";
  int32_t mode = vmQAM;
  // Unlike a refused file, a missing one does not even replace the product name.
  EXPECT_FALSE(Load(s, dir / "missing.vms", model, mode));
  EXPECT_EQ(s.ProductNameText(), "before");
  EXPECT_EQ(model, "keep");
  EXPECT_EQ(mode, vmQAM);

  // A file of this family is read whatever version wrote it.
  BxSetupModel old;
  EXPECT_TRUE(Load(old, Variant_(dir, "old.vms", "bx_windows.vms", {{"Version=2.01", "Version="}})));
  EXPECT_EQ(old.ListSize(), 3);
}

TEST(BxSetupFile, LoadThatFailsHalfWayChangesNothing) {
  TempDir dir;
  // Both files pass the product and model checks and fail later. A count of 58 is below the 59
  // types a setup has; 40000 is above 32767, the largest 16-bit integer. The bad priority is in
  // the second of three rows, so a load that wrote straight into the setup would leave the first
  // row changed.
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {Variant_(dir, "58.vms", "bx_windows.vms", {{"[Parameters]\r\nCount=60", "[Parameters]\r\nCount=58"}}),
       1001},
      {Variant_(dir, "big.vms", "bx_windows.vms", {{"Priority    02=1", "Priority    02=40000"}}), 6},
  };
  for (const auto& [path, number] : cases) {
    BxSetupModel s;
    s.setZin(2);
    const std::string before = Describe(s);
    // These loads throw where a refused file returns false, so a caller has to handle both. The
    // failure line is reached only if nothing was thrown.
    try {
      Load(s, path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const VelError& e) {
      EXPECT_EQ(e.Number(), number) << path;
    }
    EXPECT_EQ(Describe(s), before) << path;
  }
}

TEST(BxSetupFile, NotesKeepTheirLineBreaksOnOneLine) {
  TempDir dir;
  const std::string path = dir / "n.vms";
  BxSetupModel s;
  s.setNotes("a\r\nb");
  s.setShowNotesAfter(true);
  ASSERT_TRUE(Save(s, path));
  // A value has to fit on one line of the file, so the line break is stored as the four characters
  // backslash, r, backslash, n.
  EXPECT_EQ(Key(path, "Notes", "Template"), "a\\r\\nb");
  EXPECT_EQ(Key(path, "Notes", "Show Before"), "0");
  // True is stored as -1 and false as 0.
  EXPECT_EQ(Key(path, "Notes", "Show After"), "-1");
  BxSetupModel back;
  ASSERT_TRUE(Load(back, path));
  EXPECT_EQ(back.Notes(), "a\r\nb");

  // Four characters "\r\n" typed into a template come back as a line break.
  ASSERT_TRUE(WritePrivateProfileString("Notes", "Template", "x\\r\\ny\\r\\n", path));
  ASSERT_TRUE(Load(back, path));
  EXPECT_EQ(back.Notes(), "x\r\ny\r\n");
  try {
    process::ProcessCrLf("a", 2);
    ADD_FAILURE() << "no error";
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), 1000);
    EXPECT_EQ(e.Source(), "clsSetup, ProcessCrLf");
    EXPECT_EQ(e.Description(), "Invalid mode number, 2");
  }
}

TEST(BxSetupFile, RunBackupRestoresTheSetupItWasMadeFrom) {
  TempDir dir;
  const std::string own = dir / "a.vms";
  const std::string backup = dir / "BACKUP_x.vms";
  BxSetupModel s;
  // Saving first gives the setup its own file and version 2.01; the edit after it makes the setup
  // dirty. The backup has to preserve all three facts.
  ASSERT_TRUE(Save(s, own));
  s.setChanBw(6);
  s.SetRunNotes("line one\r\nline two");
  s.SetRunShowNotesAfter(true);
  // The version passed here differs from the one the setup holds, to show which of them ends up
  // where.
  ASSERT_TRUE(File().Backup(s, "Velmar", "2.02", backup));
  // The backup is written to another file, but the setup keeps its own path, stays dirty and keeps
  // its version, so a run can go on as if nothing had been saved.
  EXPECT_EQ(s.FilePathName(), own);
  EXPECT_TRUE(s.Dirty());
  EXPECT_EQ(s.AppVersionText(), "2.01");
  EXPECT_EQ(Key(backup, "Backup", "Full Path"), own);
  EXPECT_EQ(Key(backup, "Backup", "Dirty"), "True");
  // The version recorded is the one the setup held, 2.01, not the 2.02 of the program writing the
  // backup.
  EXPECT_EQ(Key(backup, "Backup", "App Version"), "2.01");
  EXPECT_EQ(Key(backup, "Backup", "Notes"), "line one\\r\\nline two");
  EXPECT_EQ(Key(backup, "Backup", "Show After"), "-1");

  BxSetupModel resumed;
  ASSERT_TRUE(Load(resumed, backup));
  EXPECT_TRUE(resumed.BackupFlag());
  // The path comes from the backup section, not from the file just read, so a later save without a
  // path goes to the user's own setup file. The dirty flag returns too, since the change to ChanBw
  // was never saved there.
  EXPECT_EQ(resumed.FilePathName(), own);
  EXPECT_TRUE(resumed.Dirty());
  EXPECT_EQ(resumed.ChanBw(), 6);
  EXPECT_EQ(resumed.RunNotes(), "line one\r\nline two");
  EXPECT_TRUE(resumed.RunShowNotesAfter());
  EXPECT_EQ(resumed.AppVersionText(), "2.01");

  // A backup that names no setup file keeps the file it was read from.
  ASSERT_TRUE(WritePrivateProfileString("Backup", "Full Path", "/etc/passwd", backup));
  ASSERT_TRUE(Load(resumed, backup));
  // The setup still held its own path from the load before, so this also shows that the old path
  // is replaced and not kept.
  EXPECT_EQ(resumed.FilePathName(), backup);
}

TEST(BxSetupFile, FailedBackupMarksNoFileAsResumable) {
  TempDir dir;
  BxSetupModel s;
  s.setUserField(1, "two\nlines");  // no line break can stand in a value: the Save fails
  const std::string backup = dir / "BACKUP_y.vms";
  EXPECT_FALSE(File().Backup(s, "Velmar", "2.01", backup));
  EXPECT_EQ(Key(backup, "Backup", "Full Path"), "<missing>");
  // The key check above would also pass for a file without the backup section; this one requires
  // that the failed backup leaves no file at all.
  EXPECT_FALSE(std::filesystem::exists(backup));
  // The setup was never saved, so it has no path, and the failed backup must not give it one or
  // clear its dirty flag.
  EXPECT_EQ(s.FilePathName(), "");
  EXPECT_TRUE(s.Dirty());
}
