// The Cx setup file: the exact file of a new setup, files of the Windows program and of
// version 1.6, files of another family or product, stale keys, run backups, and loads
// that fail half-way.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "SetupTestSupport.h"
#include "common/clsIniFile.h"
#include "platform/error/VelError.h"
#include "platform/win/Locale.h"
#include "platform/win/Profile.h"
#include "process/Cx/clsSetup.h"
#include "process/core/SetupFile.h"
#include "tests/common/FileSizeLimit.h"

using namespace vel;
using namespace vel::process::cx;
using setuptest::CopyFixture;
using setuptest::DataPath;
using setuptest::Describe;
using setuptest::ReadBytes;
using setuptest::TempDir;
using setuptest::WriteBytes;

namespace {

// Fixes the product name that Load compares with the file's own. Model and mode are passed
// through, as Load reports them to the caller even for some files it refuses.
bool LoadFile(clsSetup& s, const std::string& path, std::string& model, VmModes& mode) {
  return s.Load("Velmar", path, model, mode);
}

// For tests that look at the setup alone; the reported model and mode are dropped.
bool LoadFile(clsSetup& s, const std::string& path) {
  std::string model;
  VmModes mode = static_cast<VmModes>(0);
  return LoadFile(s, path, model, mode);
}

// The default text tells a key that is absent from a key with an empty value, which comes back as
// an empty string.
std::string Key(const std::string& file, const std::string& section, const std::string& key) {
  return GetPrivateProfileString(section, key, "<missing>", file);
}

// The keys of a section, in file order.
std::vector<std::string> Keys(const std::string& file, const std::string& section) {
  std::vector<std::string> keys;
  // The section comes back as one string of "key=value" entries, each ended by a null character.
  // The size of 1,048,576 characters leaves ample room for the long lists.
  const std::string list = GetPrivateProfileSection(section, file, 1 << 20);
  for (size_t pos = 0; pos < list.size();) {
    // The loop relies on a null after every entry, the last one included; without it the search
    // would give npos and the position would wrap to 0.
    const size_t nul = list.find('\0', pos);
    const std::string entry = list.substr(pos, nul - pos);
    // "Count=3" yields "Count". The cut is at the first equals sign, so one inside the value does
    // no harm.
    keys.push_back(entry.substr(0, entry.find('=')));
    pos = nul + 1;
  }
  return keys;
}

}  // namespace

TEST(CxSetupFile, NewSetupIsWrittenExactlyAsTheKeyTables) {
  TempDir dir;
  clsSetup s;
  s.setMode(vmATSC);
  const std::string path = dir / "new.vms";
  ASSERT_TRUE(s.Save("Velmar", "2.01", Variant(path)));
  // Compared byte for byte, so the order of sections and keys, the number formats and the line
  // ends all count.
  EXPECT_EQ(ReadBytes(path), ReadBytes(DataPath("cx_new_setup.vms")));
  EXPECT_FALSE(s.Dirty());
  // A successful Save adopts the path: title and folder are derived from it and the changed flag
  // is cleared.
  EXPECT_EQ(s.FullPath(), path);
  EXPECT_EQ(s.FileTitle(), "new");
  EXPECT_EQ(s.FilePath(), dir.path());
  EXPECT_EQ(s.ProductName().ToString(), "Velmar");
  EXPECT_EQ(s.AppVersion().ToString(), "2.01");
}

TEST(CxSetupFile, SaveWithoutAPathNeedsAFile) {
  TempDir dir;
  clsSetup s;
  s.setZin(50);
  // Without a path there is nowhere to write. Save answers False rather than raising, and the
  // setup stays marked as changed.
  EXPECT_FALSE(s.Save("Velmar", "2.01"));
  EXPECT_TRUE(s.Dirty());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // A file named "Untitled" counts as no file.
  const std::string path = dir / "Untitled.vms";
  // An explicit path of this name is accepted and written; it is just not used as the target of a
  // later Save without a path.
  ASSERT_TRUE(s.Save("Velmar", "2.01", Variant(path)));
  s.setZin(75);
  EXPECT_FALSE(s.Save("Velmar", "2.01"));
  EXPECT_TRUE(s.Dirty());

  // Once saved elsewhere, a Save without a path goes there; ClearFilename forgets it.
  ASSERT_TRUE(s.Save("Velmar", "2.01", Variant(dir / "a.vms")));
  s.setZin(4);
  EXPECT_TRUE(s.Save("Velmar", "2.02"));
  // The value set after the first save has reached a.vms, which proves where the second Save went.
  EXPECT_EQ(Key(dir / "a.vms", "Static Settings", "Input Impedance (ohm)"), "4");
  s.ClearFilename();
  EXPECT_EQ(s.FullPath(), "");
  EXPECT_EQ(s.FileTitle(), "Untitled");
  // Forgetting the file does not reset the settings.
  EXPECT_EQ(s.Zin(), 4);
  EXPECT_FALSE(s.Save("Velmar", "2.02"));
}

// A Save that fails writes nothing: the old file stays whole, the setup keeps its path and
// its changed flag, and only takes the product name and version it was given.
TEST(CxSetupFile, FailedSaveLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string path = dir / "a.vms";
  clsSetup s;
  ASSERT_TRUE(s.Save("Velmar", "2.00", Variant(path)));
  const std::string saved = ReadBytes(path);

  // A refusal caused by a value gives False, in contrast to the system errors further down, which
  // raise.
  s.setUserField(1, "two\nlines");  // no line break can stand in a value
  EXPECT_FALSE(s.Save("Velmar", "2.01"));
  EXPECT_EQ(ReadBytes(path), saved);
  EXPECT_TRUE(s.Dirty());
  EXPECT_EQ(s.FullPath(), path);
  // Product name and version are taken over before the write is known to succeed, so 2.01 stays
  // although the file still says 2.00.
  EXPECT_EQ(s.AppVersion().ToString(), "2.01");

  // A file the system refuses raises the file error that says why.
  const auto error = [&s](const std::optional<Variant>& to) {
    try {
      s.Save("Velmar", "2.02", to);
    } catch (const VelError& e) {
      return e.Number();
    }
    // Reached when Save raised nothing, whether it returned True or False; 0 then fails the
    // comparison with the expected error number.
    return 0;
  };
  // The line break has to go first, otherwise Save would refuse the value and the system error
  // would not come up.
  s.setUserField(1, "one line");
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  // No path is given, so this save goes to the setup's own file, which has just been made
  // read-only.
  EXPECT_EQ(error(std::nullopt), 75) << "access denied";
  EXPECT_EQ(ReadBytes(path), saved);
  EXPECT_TRUE(s.Dirty());
  EXPECT_EQ(error(Variant(dir / "no/such/folder.vms")), 76) << "path not found";
  EXPECT_EQ(error(Variant(path + "/under.vms")), 76) << "a file where a folder should be";
  std::filesystem::create_directory(dir / "folder.vms");
  EXPECT_EQ(error(Variant(dir / "folder.vms")), 75) << "a folder of that name";
  {
    // The limit of 100 bytes is smaller than a setup file, so the write breaks off part-way as on
    // a full disk. The block ends the limit before the checks below.
    const test::FileSizeLimit full(100);
    try {
      s.Save("Velmar", "2.02", Variant(dir / "full.vms"));
      ADD_FAILURE() << "a full disk raised nothing";
    } catch (const VelError& e) {
      EXPECT_EQ(e.Number(), 61);
      EXPECT_EQ(e.Description(), "Disk full");
    }
  }
  // The part that was written before the error must not be left behind as a file.
  EXPECT_FALSE(std::filesystem::exists(dir / "full.vms"));
  // None of the failed targets replaced the setup's own path.
  EXPECT_EQ(s.FullPath(), path);
}

TEST(CxSetupFile, WindowsProgramFileLoadsEveryValue) {
  TempDir dir;
  const std::string path = CopyFixture(dir, "cx_windows.vms");
  clsSetup s;
  // The mode is set before loading, and the file's own mode is reported separately through the
  // variable below.
  s.setMode(vmATSC);
  std::string model;
  VmModes mode = static_cast<VmModes>(0);
  ASSERT_TRUE(LoadFile(s, path, model, mode));
  EXPECT_EQ(model, "Cx");
  EXPECT_EQ(mode, vmATSC);
  EXPECT_FALSE(s.Dirty());
  EXPECT_FALSE(s.IsBackup());
  EXPECT_EQ(s.FullPath(), path);
  EXPECT_EQ(s.FileTitle(), "cx_windows");

  // ASSERT guards the reads of rows 1 to 3 that follow.
  ASSERT_EQ(s.ListSize(), 3);
  EXPECT_EQ(s.Frequency(1), 57.0);
  EXPECT_EQ(s.UserField(1), "WXYZ-DT");
  EXPECT_EQ(s.SymbolRate(1), 10.7622378);
  EXPECT_EQ(s.Frequency(2), 473.31);
  EXPECT_EQ(s.UserField(2), "Ch 14; Tower B");
  EXPECT_EQ(s.SymbolRate(2), 10.76);
  EXPECT_EQ(s.Frequency(3), 803.3099999);
  EXPECT_EQ(s.UserField(3), "");
  EXPECT_EQ(s.SymbolRate(3), 5.3811189);

  EXPECT_EQ(s.LevelUnit(), "dBµV");
  EXPECT_EQ(s.Zin(), 50);
  EXPECT_EQ(s.HiACP(), 1);
  EXPECT_EQ(s.SawBw(), 6);
  EXPECT_EQ(s.RejFilt(), 1);
  EXPECT_EQ(s.RejFiltNotchWidth(), 3);
  EXPECT_EQ(s.RejFiltNotchFreq(), 1812500);
  EXPECT_EQ(s.ReferenceSource(), 1);
  EXPECT_EQ(s.EqualizerState(), 2);
  EXPECT_EQ(s.BerSamples(), 1000);
  EXPECT_EQ(s.AutoShoulderSAW(), 0);
  EXPECT_EQ(s.DefaultSymbolRate(), 10.76);
  EXPECT_EQ(s.MaxSettlingTime(), 25);
  EXPECT_FALSE(s.CoupleDisplayAndSave());

  ASSERT_EQ(s.Count(), 57);
  // Types shown and types saved. 15 and 19 are in both sets, 1 is saved but not shown, and 17 is
  // shown but not saved.
  const std::set<int> shown{15, 17, 19, 22, 23, 32}, saved{1, 15, 19, 24, 57};
  for (int16_t t = 1; t <= 57; ++t) {
    EXPECT_EQ(s.Parameter(MP_DISPLAY, t), shown.count(t) == 1) << t;
    EXPECT_EQ(s.Parameter(MP_SAVE, t), saved.count(t) == 1) << t;
    // The measure flag is the union of the two sets, so type 1 is measured for being saved and
    // type 17 for being shown.
    EXPECT_EQ(s.Parameter(MP_MEASURE, t), shown.count(t) + saved.count(t) > 0) << t;
  }
  // The file swaps positions 14 with 15 and 17 with 57; position 30 stands for the ones left in
  // place.
  EXPECT_EQ(s.Order(14), 15);
  EXPECT_EQ(s.Order(15), 14);
  EXPECT_EQ(s.Order(17), 57);
  EXPECT_EQ(s.Order(57), 17);
  EXPECT_EQ(s.Order(30), 30);
  EXPECT_EQ(s.Caption(MP_GD), "Group Delay (µs)");
  EXPECT_EQ(s.Caption(MP_PR), "Phase Response (°)");
  // The caption takes its unit from the level unit loaded above and not from a fixed text.
  EXPECT_EQ(s.Caption(MP_RFLEV), "RF Level (dBµV)");
  EXPECT_EQ(s.Caption(MP_SRO), "Symbol Rate Offset (PPM)");
  EXPECT_EQ(s.Caption(MP_ZIN), "Caption 1");

  // The file keeps each line break as the four characters \r\n; Load turns them back into real
  // breaks.
  EXPECT_EQ(s.Notes(),
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
            "\\viewkind4\\uc1\\pard\\f0\\fs20 Site survey \\par\r\n}\r\n");
  EXPECT_TRUE(s.ShowNotesBefore());
  EXPECT_FALSE(s.ShowNotesAfter());
  EXPECT_EQ(s.XAxis(XA_DISPLAY), XA_FREQUENCY);
  EXPECT_EQ(s.XAxis(XA_RESULT), XA_PARAMETER);
}

TEST(CxSetupFile, SavingALoadedFileKeepsEveryKey) {
  TempDir dir;
  const std::string original = DataPath("cx_windows.vms");
  const std::string path = CopyFixture(dir, "cx_windows.vms");
  clsSetup s;
  s.setMode(vmATSC);
  ASSERT_TRUE(LoadFile(s, path));
  const std::string before = Describe(s);
  // No path is given, so the save goes over the copy in the temporary folder. The original stays
  // as the reference for the comparison.
  ASSERT_TRUE(s.Save("Velmar", "2.01"));

  clsIniFile sections;
  sections.setFullPath(original);
  std::vector<std::string> names;
  // Without this check an empty list of sections would let the loop below pass without comparing
  // anything.
  ASSERT_GT(sections.GetSectionsEx(names), 0);
  for (const std::string& section : names)
    for (const std::string& key : Keys(original, section))
      EXPECT_EQ(Key(path, section, key), Key(original, section, key)) << "[" << section << "] " << key;
  // The key of another family stays; the file keeps its line ends.
  EXPECT_EQ(Key(path, "Static Settings", "Channel Bandwidth (MHz)"), "7");
  // The rewritten file still has the carriage returns of the Windows program.
  EXPECT_NE(ReadBytes(path).find("[Frequency List]\r\nCount=3\r\n"), std::string::npos);

  // A second setup reads the saved file, so nothing can be left over from the one that wrote it.
  clsSetup again;
  again.setMode(vmATSC);
  ASSERT_TRUE(LoadFile(again, path));
  EXPECT_EQ(Describe(again), before);
}

TEST(CxSetupFile, Version16FileIsImported) {
  TempDir dir;
  const std::string path = CopyFixture(dir, "cx_version16.vms");
  clsSetup s;
  std::string model;
  VmModes mode = static_cast<VmModes>(0);
  ASSERT_TRUE(LoadFile(s, path, model, mode));
  EXPECT_EQ(model, "Cx");
  // The file has no mode of its own to read, so an import reports ATSC.
  EXPECT_EQ(mode, vmATSC);
  EXPECT_EQ(s.AppVersion().ToString(), "1.6");

  // The centre frequency becomes the pilot, a quarter of the symbol rate below it.
  ASSERT_EQ(s.ListSize(), 2);
  // With a symbol rate of 10.7622378, for example, a quarter is 2.69055945 MHz, so a centre of
  // 215.69055945 would give the pilot 213.
  EXPECT_EQ(s.Frequency(1), 213.0);
  EXPECT_EQ(s.Frequency(2), 598.0);
  EXPECT_EQ(s.UserField(2), "Old Two");
  EXPECT_EQ(s.LevelUnit(), "dBmV");
  EXPECT_EQ(s.EqualizerState(), 0);
  EXPECT_EQ(s.MaxSettlingTime(), 12);
  EXPECT_EQ(s.BerSamples(), 100);

  ASSERT_EQ(s.Count(), 57);
  // Display flags under the old indexes 8, 9, 10, 11, 19, 23; save flags under 1, 9, 12, 24.
  const std::set<int> shown{14, 15, 16, 22, 19, 17}, saved{10, 15, 23, 18};
  // Old flags are moved to the new type numbers: index 9 becomes type 15, which is why 15 appears
  // in both sets, and index 24 becomes type 18.
  for (int16_t t = 1; t <= 57; ++t) {
    EXPECT_EQ(s.Parameter(MP_DISPLAY, t), shown.count(t) == 1) << t;
    EXPECT_EQ(s.Parameter(MP_SAVE, t), saved.count(t) == 1) << t;
  }
  const std::vector<int16_t> order{1,  3,  10, 12, 9,  8,  13, 2,  4,  5,  6,  7,  11, 14, 15,
                                   16, 22, 23, 21, 20, 34, 33, 50, 52, 19, 35, 36, 37, 17, 18,
                                   24, 25, 26, 27, 28, 29, 30, 31, 32, 38, 39, 40, 41, 42, 43,
                                   44, 45, 46, 47, 48, 49, 51, 53, 54, 55, 56, 57};
  // The list counts from 0 and positions from 1, hence p - 1. Position 8, for instance, holds type
  // 2.
  for (int16_t p = 1; p <= 57; ++p) EXPECT_EQ(s.Order(p), order[p - 1]) << "position " << p;

  EXPECT_EQ(s.Caption(MP_FREQUENCY), "Pilot Frequency (MHz)");
  // The unit is removed from an imported caption as well, because it is added again when the
  // caption is shown.
  EXPECT_EQ(s.StoredCaption(MP_RFLEV), "RF Level");
  // Captions follow the same renumbering as the flags: the text of old index 1 ends up at this
  // type.
  EXPECT_EQ(s.Caption(MP_BERSAMPLES), "Legacy 1");
  EXPECT_EQ(s.Caption(MP_TIMESTAMP), "Legacy 24");
  EXPECT_EQ(s.Caption(MP_SER), "Seg Err Ratio");  // a type 1.6 did not have keeps its caption
  // No [Notes] and no [X-Axis]: both template switches on, both axes selectable.
  EXPECT_TRUE(s.ShowNotesBefore());
  EXPECT_TRUE(s.ShowNotesAfter());
  EXPECT_EQ(s.XAxis(XA_RESULT), XA_SELECTABLE);
  EXPECT_FALSE(s.Dirty());

  // Version 1.6 wrote no [Hardware]: one that a later tool added is not read.
  const std::string tagged = dir / "tagged.vms";
  WriteBytes(tagged, ReadBytes(path) + "\n[Hardware]\nModel=Bx\nMode=13\n");
  clsSetup t;
  // Model and mode are cleared before the second load, so the values checked below cannot be left
  // over from the first.
  model.clear();
  mode = static_cast<VmModes>(0);
  ASSERT_TRUE(LoadFile(t, tagged, model, mode));
  // The appended section names Bx and another mode, and neither has an effect on a version 1.6
  // file.
  EXPECT_EQ(model, "Cx");
  EXPECT_EQ(mode, vmATSC);
  EXPECT_EQ(t.Frequency(2), 598.0);
  EXPECT_EQ(t.Order(8), 2);
}

TEST(CxSetupFile, LegacyIndexes) {
  // The 24 types of version 1.6 map both ways; the others follow the file's own count.
  for (int32_t l = 1; l <= 24; ++l) EXPECT_EQ(LegacyParameterIndex(LegacyParameterType(l), 24), l);
  // Indexes past the 24 known ones continue above type 57: 25 + 33 = 58.
  EXPECT_EQ(LegacyParameterType(25), 58);
  // A type that version 1.6 lacked is placed after the file's count: 24 + 1 = 25 for type 2 and 24
  // + 6 = 30 for type 11. With a count of 30, type 2 moves to 30 + 1 = 31.
  EXPECT_EQ(LegacyParameterIndex(2, 24), 25);
  EXPECT_EQ(LegacyParameterIndex(11, 24), 30);
  EXPECT_EQ(LegacyParameterIndex(24, 24), 31);
  EXPECT_EQ(LegacyParameterIndex(57, 24), 57);
  EXPECT_EQ(LegacyParameterIndex(2, 30), 31);
  // Types above 57 go back by the offset used for 58: 60 - 33 = 27.
  EXPECT_EQ(LegacyParameterIndex(60, 24), 27);
}

TEST(CxSetupFile, FileOfAnotherFamilyIsReportedAndChangesNothing) {
  TempDir dir;
  const std::string windows = CopyFixture(dir, "cx_windows.vms");
  const std::string bx = CopyFixture(dir, "bx_setup.vms");
  clsSetup s;
  s.setMode(vmATSC);
  ASSERT_TRUE(LoadFile(s, windows));
  // An unsaved change on top of the loaded file, so the test can see whether a refused load drops
  // the change or its flag.
  s.setZin(2);
  const std::string before = Describe(s);
  std::string model;
  VmModes mode = static_cast<VmModes>(0);
  EXPECT_FALSE(LoadFile(s, bx, model, mode));
  // Model and mode are reported although the file is refused, so the caller can tell which family
  // the file belongs to.
  EXPECT_EQ(model, "Bx");
  EXPECT_EQ(mode, vmDVBT);
  EXPECT_EQ(Describe(s), before);
  EXPECT_TRUE(s.Dirty());
  // The setup still belongs to the file it was loaded from, so a Save without a path would not go
  // to the refused one.
  EXPECT_EQ(s.FullPath(), windows);
}

TEST(CxSetupFile, RefusedFiles) {
  TempDir dir;
  const std::string base = ReadBytes(DataPath("cx_windows.vms"));
  // Writes a copy of the good file with the given texts replaced at their first occurrence. Each
  // text must occur in the file: replace throws when find returns npos.
  auto variant = [&](const std::string& name,
                     const std::vector<std::pair<std::string, std::string>>& edits) {
    std::string bytes = base;
    for (const auto& [from, to] : edits) bytes.replace(bytes.find(from), from.size(), to);
    WriteBytes(dir / name, bytes);
    return dir / name;
  };
  // `mode` is what the caller's mode variable holds afterwards (it passes vmQAM).
  struct Case {
    // "keep" in the model column means that the load stopped before it reported a model. The
    // product name and version are reported even for a refused file, and the name must match in
    // case too, as "VELMAR" shows.
    std::string path, productName, appVersion, model;
    VmModes mode;
  };
  const std::vector<Case> cases = {
      {variant("other.vms", {{"Name=Velmar", "Name=Otherprog"}}), "Otherprog", "2.01", "keep", vmQAM},
      {variant("case.vms", {{"Name=Velmar", "Name=VELMAR"}}), "VELMAR", "2.01", "keep", vmQAM},
      {variant("v14.vms", {{"Version=2.01", "Version=1.4"}}), "Velmar", "1.4", "keep", vmQAM},
      // Version 1.6 without "Equalizer State" is no file of this family: no product name.
      {variant("v16.vms", {{"Version=2.01", "Version=1.6"}, {"Equalizer State=2", "Equaliser=2"}}),
       "", "1.6", "keep", vmQAM},
      {variant("nomodel.vms", {{"Model=Cx", "Modell=Cx"}}), "Velmar", "2.01", "", vmATSC},
      {variant("dx.vms", {{"Model=Cx", "Model=Dx"}, {"Mode=14", "Mode=8"}}), "Velmar", "2.01", "Dx", vmJ83C},
      // Without "Mode" the file's mode reads as ATSC, the family's own.
      {variant("nomode.vms", {{"Model=Cx", "Model=Dx"}, {"Mode=14", "Modus=8"}}), "Velmar", "2.01", "Dx",
       vmATSC},
  };
  for (const Case& c : cases) {
    // A new setup for each file, so that the product name and version left by one refused load
    // cannot pass for the result of the next.
    clsSetup s;
    const std::string before = Describe(s);
    // Start values that a load would not produce for these files, so an untouched variable can be
    // told from one that was written.
    std::string model = "keep";
    VmModes mode = vmQAM;
    EXPECT_FALSE(LoadFile(s, c.path, model, mode)) << c.path;
    EXPECT_EQ(s.ProductName().ToString(), c.productName) << c.path;
    EXPECT_EQ(s.AppVersion().ToString(), c.appVersion) << c.path;
    EXPECT_EQ(model, c.model) << c.path;
    EXPECT_EQ(mode, c.mode) << c.path;
    // Product name and version have changed while this description has not, so the check covers
    // the settings and leaves those two out.
    EXPECT_EQ(Describe(s), before) << c.path;
  }
  clsSetup s;
  std::string model = "keep";
  VmModes mode = vmQAM;
  // A file that does not exist and an empty path both give False without raising, and the caller's
  // variables stay as they were.
  EXPECT_FALSE(LoadFile(s, dir / "missing.vms", model, mode));
  EXPECT_FALSE(LoadFile(s, "", model, mode));
  EXPECT_EQ(model, "keep");
  EXPECT_EQ(s.ProductName().ToString(), "");
}

TEST(CxSetupFile, StaleRowsAndTypesAreDeleted) {
  TempDir dir;
  const std::string path = dir / "rows.vms";
  clsSetup s;
  // The file is first written with long lists; the shorter save below then has something to
  // remove.
  s.setListSize(12);
  for (int32_t i = 1; i <= 12; ++i) s.setUserField(i, "row " + std::to_string(i));
  s.setCount(60);
  ASSERT_TRUE(s.Save("Velmar", "2.01", Variant(path)));
  // One Count key and three keys for each of the 12 rows: 1 + 36 = 37.
  EXPECT_EQ(Keys(path, "Frequency List").size(), 1u + 36u);
  // The added type has an empty caption, but its key is there; a missing key would read as
  // "<missing>".
  EXPECT_EQ(Key(path, "Parameter Captions", "Parameter 60"), "");

  s.setListSize(3);
  s.setCount(57);
  ASSERT_TRUE(s.Save("Velmar", "2.01"));
  // Rows 04 to 12 are gone, not merely hidden behind a smaller count, and the remaining keys keep
  // their order.
  EXPECT_EQ(Keys(path, "Frequency List"),
            (std::vector<std::string>{"Count", "Frequency   01", "User Field  01", "Symbol Rate 01",
                                      "Frequency   02", "User Field  02", "Symbol Rate 02",
                                      "Frequency   03", "User Field  03", "Symbol Rate 03"}));
  for (const char* section : {"Parameters to Display", "Parameters to Save", "Parameter Captions"}) {
    // Exactly one key is left for each of the 57 types, so no key of types 58 to 60 survives.
    EXPECT_EQ(Keys(path, section).size(), 57u) << section;
    EXPECT_EQ(Key(path, section, "Parameter 58"), "<missing>") << section;
  }
  EXPECT_EQ(Key(path, "Parameters Display Order", "Position 60"), "<missing>");
  EXPECT_EQ(Key(path, "Parameters Display Order", "Position 57"), "57");
}

TEST(CxSetupFile, NumbersAndSwitchesAsTheFileWritesThem) {
  TempDir dir;
  const std::string path = dir / "n.vms";
  clsSetup s;
  s.setListSize(100);
  // More decimals than the file holds. It writes seven, rounded, so 474.123456789 becomes
  // 474.1234568 and a reload gives that number.
  s.setFrequency(100, 474.123456789);
  s.setSymbolRate(100, 0.5);
  s.setFrequency(1, -0.25);
  s.setRejFiltNotchFreq(1666000.5);
  ASSERT_TRUE(s.Save("Velmar", "2.01", Variant(path)));
  // Row numbers are padded to at least two digits: row 1 is written as "01", while row 100 takes
  // three.
  EXPECT_EQ(Key(path, "Frequency List", "Frequency   100"), "474.1234568");
  EXPECT_EQ(Key(path, "Frequency List", "Symbol Rate 100"), "0.5000000");
  EXPECT_EQ(Key(path, "Frequency List", "Frequency   01"), "-0.2500000");
  // This key has no fixed number of decimals, and it holds the number as the setter took it, with
  // no conversion to the unit in the key's name.
  EXPECT_EQ(Key(path, "Static Settings", "Rej. Filter Notch Freq (MHz)"), "1666000.5");
  clsSetup back;
  ASSERT_TRUE(LoadFile(back, path));
  EXPECT_EQ(back.Frequency(100), 474.1234568);
  EXPECT_EQ(back.RejFiltNotchFreq(), 1666000.5);
}

TEST(CxSetupFile, NumbersKeepTheirPointUnderADecimalCommaLocale) {
  TempDir dir;
  const std::string path = dir / "comma.vms";
  ScopedLocaleDecimal comma(",");
  clsSetup s;
  s.setSymbolRate(1, 5.3811189);
  s.setRejFiltNotchFreq(1812500.5);
  ASSERT_TRUE(s.Save("Velmar", "2.01", Variant(path)));
  // The setup's files must be readable under another locale, so the point is written although the
  // comma is in force.
  EXPECT_EQ(Key(path, "Frequency List", "Frequency   01"), "213.0000000");
  EXPECT_EQ(Key(path, "Frequency List", "Symbol Rate 01"), "5.3811189");
  EXPECT_EQ(Key(path, "Static Settings", "Rej. Filter Notch Freq (MHz)"), "1812500.5");
  // A number that a user's tool wrote with the locale's comma reads as well.
  ASSERT_TRUE(WritePrivateProfileString("Frequency List", "Frequency   01", "474,25", path));
  clsSetup back;
  ASSERT_TRUE(LoadFile(back, path));
  // Reading is more lenient than writing: the comma counts as the decimal sign here.
  EXPECT_EQ(back.Frequency(1), 474.25);
  EXPECT_EQ(back.SymbolRate(1), 5.3811189);
  EXPECT_EQ(back.RejFiltNotchFreq(), 1812500.5);
}

TEST(CxSetupFile, NotesTemplateKeepsItsLineBreaks) {
  TempDir dir;
  const std::string path = dir / "notes.vms";
  clsSetup s;
  s.setNotes("{\\rtf1 first\\par\r\nsecond}");
  ASSERT_TRUE(s.Save("Velmar", "2.01", Variant(path)));
  // A value has to fit on one line, so each line break is stored as four visible characters. The
  // backslashes of the RTF text itself are not doubled.
  EXPECT_EQ(Key(path, "Notes", "Template"), "{\\rtf1 first\\par\\r\\nsecond}");
  clsSetup back;
  ASSERT_TRUE(LoadFile(back, path));
  EXPECT_EQ(back.Notes(), "{\\rtf1 first\\par\r\nsecond}");
  // The switch was written as off and is read as off; it reads as on where the [Notes] section is
  // missing.
  EXPECT_FALSE(back.ShowNotesBefore());

  // Text that held the four characters already comes back with a line break there.
  ASSERT_TRUE(WritePrivateProfileString("Notes", "Template", "a\\r\\nb", path));
  ASSERT_TRUE(LoadFile(back, path));
  // Load cannot tell these four characters from a stored line break, so such text does not survive
  // a round trip.
  EXPECT_EQ(back.Notes(), "a\r\nb");
}

TEST(CxSetupFile, MissingSectionsAndKeysReadTheirDefaults) {
  TempDir dir;
  const std::string path = dir / "sparse.vms";
  WriteBytes(path,
             "[Application]\nName=Velmar\nVersion=2.01\n[Hardware]\nModel=Cx\n"
             "[Parameter Captions]\nParameter 17=MISSING\nParameter 18=\nParameter 20=Offset\n");
  clsSetup s;
  // A caption set before the load shows which of the file's entries replace it and which leave it
  // alone.
  s.setCaption(MP_STATUS, "Channel State");
  std::string model;
  VmModes mode = static_cast<VmModes>(0);
  ASSERT_TRUE(LoadFile(s, path, model, mode));
  EXPECT_EQ(mode, vmATSC);
  // With no [Frequency List] the setup gets one channel with default values, not an empty list.
  EXPECT_EQ(s.ListSize(), 1);
  EXPECT_EQ(s.Frequency(1), 213);
  EXPECT_EQ(s.UserField(1), "");
  EXPECT_EQ(s.SymbolRate(1), 10.7622378);
  EXPECT_EQ(s.RejFiltNotchFreq(), 1.75e6);
  EXPECT_EQ(s.Zin(), 75);
  EXPECT_EQ(s.Count(), 57);
  // With no display order in the file, each position gets the type of its own number.
  for (int16_t p = 1; p <= 57; ++p) EXPECT_EQ(s.Order(p), p);
  EXPECT_FALSE(s.Parameter(MP_MEASURE, 20));
  EXPECT_EQ(s.Caption(MP_STATUS), "Channel State");  // "MISSING" keeps what the setup held
  EXPECT_EQ(s.Caption(MP_TIMESTAMP), "");            // an empty value is a caption
  EXPECT_EQ(s.Caption(MP_FREQOFF), "Offset");
  // Type 19's neighbours above are named in the file, but this type is not, so it shows its
  // default caption.
  EXPECT_EQ(s.Caption(MP_SRO), "Symbol Rate Offset (Hz)");
  EXPECT_TRUE(s.ShowNotesBefore());
  EXPECT_TRUE(s.ShowNotesAfter());
  EXPECT_TRUE(s.CoupleDisplayAndSave());
}

TEST(CxSetupFile, RunBackupRestoresTheSetupItWasMadeFrom) {
  TempDir dir;
  const std::string own = dir / "a.vms";
  const std::string backup = dir / "BACKUP_x.vms";
  clsSetup s;
  s.setMode(vmATSC);
  ASSERT_TRUE(s.Save("Velmar", "2.00", Variant(own)));
  // Changed after the save, so the setup and its own file now differ; the backup has to carry this
  // value.
  s.setSawBw(2);
  s.SetRunNotes("line one\r\nline two");
  s.SetRunShowNotesAfter(true);
  // Unlike Save, Backup leaves the setup's path, changed flag and version as they were. They go
  // into the [Backup] section for a later load.
  ASSERT_TRUE(s.Backup("Velmar", "2.01", Variant(backup)));
  EXPECT_EQ(s.FullPath(), own);
  EXPECT_TRUE(s.Dirty());
  EXPECT_EQ(s.AppVersion().ToString(), "2.00");
  EXPECT_EQ(Key(backup, "Backup", "Full Path"), own);
  EXPECT_EQ(Key(backup, "Backup", "Dirty"), "True");
  EXPECT_EQ(Key(backup, "Backup", "Notes"), "line one\\r\\nline two");
  // This switch is written as the number -1, while the changed flag above is written as the word
  // True.
  EXPECT_EQ(Key(backup, "Backup", "Show After"), "-1");
  // The user's own file still holds the value from before the change.
  EXPECT_EQ(Key(own, "Static Settings", "SAW Filter Bandwidth (MHz)"), "8");

  clsSetup resumed;
  ASSERT_TRUE(LoadFile(resumed, backup));
  EXPECT_TRUE(resumed.IsBackup());
  // The path comes from the [Backup] section and not from the file that was read, so a later Save
  // goes to the user's own file.
  EXPECT_EQ(resumed.FullPath(), own);
  EXPECT_TRUE(resumed.Dirty());
  EXPECT_EQ(resumed.SawBw(), 2);
  EXPECT_EQ(resumed.RunNotes(), "line one\r\nline two");
  EXPECT_TRUE(resumed.RunShowNotesAfter());
  EXPECT_EQ(resumed.ProductName().ToString(), "Velmar");
  // The version recorded at the time of the backup, and not the 2.01 passed to Backup.
  EXPECT_EQ(resumed.AppVersion().ToString(), "2.00");
  resumed.ClearBackupFlag();
  EXPECT_FALSE(resumed.IsBackup());

  // Saving over a backup keeps its [Backup] section.
  ASSERT_TRUE(resumed.Save("Velmar", "2.01", Variant(backup)));
  // The flag was cleared before the save, so finding it set here shows that the section in the
  // file survived.
  clsSetup again;
  ASSERT_TRUE(LoadFile(again, backup));
  EXPECT_TRUE(again.IsBackup());
  // A plain setup file clears the backup flag.
  ASSERT_TRUE(LoadFile(again, own));
  // The same object was a backup a moment ago; the flag is set anew on each load.
  EXPECT_FALSE(again.IsBackup());
  EXPECT_FALSE(again.Dirty());
}

TEST(CxSetupFile, BackupPathIsTakenOnlyWhenItNamesASetupFile) {
  TempDir dir;
  const std::string backup = dir / "BACKUP_y.vms";
  clsSetup s;
  s.setZin(50);
  ASSERT_TRUE(s.Backup("Velmar", "2.01", Variant(backup)));  // an untitled setup
  // The keys are written with empty values for an untitled setup, so they read as empty and not as
  // "<missing>".
  EXPECT_EQ(Key(backup, "Backup", "Full Path"), "");
  EXPECT_EQ(Key(backup, "Backup", "Product Name"), "");
  // The setup still stands for no file, with what it held before the backup.
  EXPECT_EQ(s.FullPath(), "");
  EXPECT_EQ(s.FileTitle(), "Untitled");
  EXPECT_EQ(s.ProductName().ToString(), "");
  EXPECT_EQ(s.AppVersion().ToString(), "");
  EXPECT_TRUE(s.Dirty());
  struct Case {
    // The name must end in .vms, in capitals or not, and the last extension counts, so
    // "mine.vms.sh" is turned down. The named file need not exist: mine.VMS is never created here.
    std::string recorded, expected;
  };
  const std::vector<Case> cases = {
      {"", ""},                                     // the setup was untitled
      {dir / "mine.VMS", dir / "mine.VMS"},         // a setup file
      {"/etc/passwd", backup},                      // not a setup file: keep the file read
      {dir / "mine.vms.sh", backup},
  };
  for (const Case& c : cases) {
    // One key is rewritten in place, so the four loads differ in nothing but the recorded path.
    ASSERT_TRUE(WritePrivateProfileString("Backup", "Full Path", c.recorded, backup));
    clsSetup r;
    ASSERT_TRUE(LoadFile(r, backup));
    EXPECT_EQ(r.FullPath(), c.expected) << c.recorded;
  }
}

// A value that raises half-way leaves the setup exactly as it was; the error reaches the caller.
TEST(CxSetupFile, FailedLoadLeavesTheSetupUnchanged) {
  TempDir dir;
  const std::string good = CopyFixture(dir, "cx_windows.vms");
  const std::string base = ReadBytes(good);
  struct Case {
    // The values fail in two ways: "many" and the empty text are no numbers, the others do not fit
    // their type. 3000000000 exceeds the 32-bit limit of 2147483647, while 40000, 99999 and -32769
    // fall outside the 16-bit range of -32768 to 32767.
    std::string from, to;
    int32_t error;
  };
  const std::vector<Case> cases = {
      {"BER Integration (Samples)=1000", "BER Integration (Samples)=many", rt::TypeMismatch},
      {"Maximum Settling Time (sec)=25", "Maximum Settling Time (sec)=", rt::TypeMismatch},
      {"Input Impedance (ohm)=50", "Input Impedance (ohm)=3000000000", rt::Overflow},
      {"High ACP Filter=1", "High ACP Filter=40000", rt::Overflow},
      {"Position 40=40", "Position 40=-32769", rt::Overflow},
      {"[Parameters]\r\nCount=57", "[Parameters]\r\nCount=99999", rt::Overflow},
  };
  for (const Case& c : cases) {
    clsSetup s;
    s.setMode(vmATSC);
    // The setup starts with a good file's values, so a half-finished load would show as a mix of
    // old and new.
    ASSERT_TRUE(LoadFile(s, good));
    // Makes the setup differ from the file and sets the changed flag, which the failed load must
    // not clear.
    s.setUserField(1, "edited");
    const std::string before = Describe(s);
    std::string bytes = base;
    bytes.replace(bytes.find(c.from), c.from.size(), c.to);
    const std::string bad = dir / "bad.vms";
    WriteBytes(bad, bytes);
    try {
      LoadFile(s, bad);
      // Reached if the load returned at all, with True or with False; an unreadable value has to
      // raise.
      ADD_FAILURE() << c.to << ": no error";
    } catch (const VelError& e) {
      EXPECT_EQ(e.Number(), c.error) << c.to;
    }
    EXPECT_EQ(Describe(s), before) << c.to;
    // The path must not move to the bad file, or the next Save would write there.
    EXPECT_EQ(s.FullPath(), good);
    EXPECT_TRUE(s.Dirty());
  }
}

TEST(CxSetupFile, ProcessCrLfModes) {
  using process::ProcessCrLf;
  struct Case {
    // Mode 0 turns each pair of carriage return and line feed into four visible characters, and
    // mode 1 turns them back. Lone breaks and half sequences stay: in "\r\r\n\n" the middle two
    // characters form the pair and the outer two are kept.
    std::string in;
    int32_t mode;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"a\r\nb\r\n", 0, "a\\r\\nb\\r\\n"},
      {"lone\rcr and\nlf", 0, "lone\rcr and\nlf"},
      {"\r\r\n\n", 0, "\r\\r\\n\n"},
      {"a\\r\\nb", 1, "a\r\nb"},
      {"\\r\\r\\n\\n", 1, "\\r\r\n\\n"},
      {"", 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ProcessCrLf(c.in, c.mode), c.out) << c.in;
  try {
    // Other mode numbers raise error 1000, even for a text that contains nothing to convert.
    ProcessCrLf("x", 2);
    ADD_FAILURE();
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), 1000);
    EXPECT_EQ(e.Source(), "clsSetup, ProcessCrLf");
    EXPECT_EQ(e.Description(), "Invalid mode number, 2");
  }
}
