// The family Ax setup: a new setup's defaults, the RF level's caption with the level unit,
// the type count's floor, the SAW filter tokens; its setup file: the exact file of a new
// setup, stale rows, files of other families and versions, version 1.4, run backups and a
// load that fails half-way.
#include <gtest/gtest.h>

#include <set>

#include "SetupTestSupport.h"
#include "interfaces/Velface.h"
#include "platform/error/VelError.h"
#include "platform/win/Profile.h"
#include "process/Ax/AxSetupFile.h"
#include "process/Ax/AxSetupModel.h"
#include "process/core/DriverBinding.h"
#include "process/core/SetupFile.h"

using namespace vel;
using namespace vel::process::ax;
using setuptest::CopyFixture;
using setuptest::DataPath;
using setuptest::Key;
using setuptest::ReadBytes;
using setuptest::TempDir;
using setuptest::WriteBytes;

namespace {

// Built at the first call and shared by the tests. The setup to read or write is passed in with
// each call, so the tests do not affect each other through it.
const process::SetupFile& File() {
  static const process::SetupFile file(AxFileLayout());
  return file;
}

// Fixes the product name and version that are written, which the expected file has to contain as
// well.
bool Save(AxSetupModel& s, const std::string& path) { return File().Save(s, "Velmar", "2.01", path); }

bool Load(AxSetupModel& s, const std::string& path, std::string& model, int32_t& mode) {
  return File().Load(s, "Velmar", path, model, mode);
}

// For tests that don't look at the model and mode found in the file.
bool Load(AxSetupModel& s, const std::string& path) {
  std::string model;
  int32_t mode = 0;
  return Load(s, path, model, mode);
}


// The setup's state as one text, so that a single comparison shows whether a load or save changed
// anything in it.
std::string Describe(const AxSetupModel& m) { return setuptest::Describe(m, AxFileLayout()); }

// A copy of the fixture `fixture` with the edits of setuptest::Edited.
std::string EditedFixture(const TempDir& dir, const std::string& name, const std::string& fixture,
                          const std::vector<std::pair<std::string, std::string>>& edits) {
  // The edits go to a copy in the temporary directory; the fixture itself stays as it is for the
  // other tests.
  return setuptest::Edited(dir, name, DataPath(fixture), edits);
}

}  // namespace

// ---- the model ----

TEST(AxSetupModel, NewSetupHoldsTheFamilyDefaults) {
  const AxSetupModel s;
  EXPECT_EQ(s.Count(), 30);
  EXPECT_EQ(s.ListSize(), 1);
  EXPECT_FALSE(s.Dirty());
  // Types 1 to 9 are the static settings, 10 to 12 the fixed columns, and the rest up to 30 are
  // status and measured values.
  EXPECT_EQ(s.Traits().LastStatic, 9);
  EXPECT_EQ(s.Traits().LastFixed, 12);
  EXPECT_EQ(s.Traits().Last, 30);
  EXPECT_EQ(s.Frequency(1), 213.0);
  EXPECT_EQ(s.UserField(1), "My Channel");
  EXPECT_EQ(s.SymbolRate(1), 6.9);
  EXPECT_EQ(s.DefaultSymbolRate(), 6.9);
  EXPECT_EQ(s.OrderOfQam(), 64);
  // Held in hundredths: 15 stands for a factor of 0.15.
  EXPECT_EQ(s.RollOffFactor(), 15);
  EXPECT_EQ(s.SawBw(), 8);
  EXPECT_EQ(s.MaxSettlingTime(), 10);
  EXPECT_EQ(s.LevelUnit(), "dBmV");
  EXPECT_EQ(s.ReferenceSource(), 0);
  EXPECT_EQ(s.BerSamples(), 10);
  EXPECT_EQ(s.Zin(), 75);
  EXPECT_TRUE(s.CoupleDisplayAndSave());
  EXPECT_EQ(s.ModeValue(), 0);
  for (int16_t t = 1; t <= 30; ++t) {
    EXPECT_TRUE(s.Parameter(MP_MEASURE, t)) << t;
    // The static settings are saved but not displayed by default, so display starts at type 10.
    EXPECT_EQ(s.Parameter(MP_DISPLAY, t), t >= 10) << t;
    EXPECT_TRUE(s.Parameter(MP_SAVE, t)) << t;
    EXPECT_EQ(s.Order(t), t);
  }
  EXPECT_EQ(s.Caption(MP_IQPHASE), "I/Q Phase (\u00B0)");
  EXPECT_EQ(s.Caption(MP_PHASJIT), "Phase Jitter (\u00B0 RMS)");
  EXPECT_EQ(s.Caption(MP_SYNC), "Symbol Rate/Carrier Sync");
  EXPECT_EQ(s.XAxis(XA_DISPLAY), XA_SELECTABLE);
  EXPECT_EQ(s.XAxis(XA_RESULT), XA_SELECTABLE);
}

TEST(AxSetupModel, RfLevelCaptionCarriesTheCurrentUnit) {
  AxSetupModel s;
  EXPECT_EQ(s.Caption(MP_RFLEV), "RF Level (dBmV)");
  s.setLevelUnit("dBm");
  EXPECT_EQ(s.Caption(MP_RFLEV), "RF Level (dBm)");
  s.SetDirty(false);
  // The current unit is cut off before the caption is stored and added again when it is read. The
  // caption therefore follows a later change of the unit.
  s.setCaption(MP_RFLEV, "Level (dBm)");
  EXPECT_EQ(s.StoredCaption(MP_RFLEV), "Level");
  EXPECT_TRUE(s.Dirty());
  // Written while another unit is current, the old unit is part of the caption.
  s.setCaption(MP_RFLEV, "Level (dBmV)");
  // Only the current unit is cut off. "(dBmV)" stays in the stored text while dBm is set, and the
  // current unit is added after it.
  EXPECT_EQ(s.Caption(MP_RFLEV), "Level (dBmV) (dBm)");
  // The same caption again leaves the setup unchanged.
  s.SetDirty(false);
  s.setCaption(MP_RFLEV, "Level (dBmV)");
  // Writing the default caption back counts as no change either, so neither call may mark the
  // setup as changed.
  s.setCaption(MP_STATUS, "Status");
  EXPECT_FALSE(s.Dirty());
  try {
    // Type 31 lies beyond the count of 30. The error must carry number 9, and a call that returns
    // normally is reported as a failure.
    s.setCaption(31, "x");
    ADD_FAILURE() << "no error";
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), 9);
  }
}

TEST(AxSetupModel, TypeCountHasAFloorOfThirty) {
  AxSetupModel s;
  // A count below 30 is raised to 30 without an error and without marking the setup as changed.
  s.setCount(12);
  EXPECT_EQ(s.Count(), 30);
  EXPECT_FALSE(s.Dirty());
  s.setCount(31);
  EXPECT_EQ(s.Count(), 31);
  // A type added by a larger count starts blank: no flags, position 0 and an empty caption. The
  // existing thirty keep their values.
  for (int a = 0; a < 3; ++a) EXPECT_FALSE(s.Parameter(a, 31));
  EXPECT_EQ(s.Order(31), 0);
  EXPECT_EQ(s.Caption(31), "");
  EXPECT_EQ(s.Caption(30), "Data Errors (%)");
  EXPECT_TRUE(s.Parameter(MP_SAVE, 30));
  EXPECT_FALSE(s.Dirty());
}

TEST(AxSetupModel, SawFilterTokensMatchTheDriversOptionList) {
  // Bandwidths 0 and 3 have no token. The helper below dereferences the result, so it may be
  // called only for bandwidths that have one.
  EXPECT_FALSE(AxSawFilterToken(0));
  EXPECT_FALSE(AxSawFilterToken(3));
  auto passes = [](const std::string& options, int32_t bw) {
    return process::binding::HasOption(options, *AxSawFilterToken(bw));
  };
  // The middle entry is one token although it names two options. It stands for 6 and 7 MHz alike,
  // so both pass or fail together; 8 and 2 MHz each depend on an entry of their own.
  const std::string all = "KOR-P3,KOR-P24 (or KOR-P26),KOR-P27";
  EXPECT_TRUE(passes(all, 6));
  EXPECT_TRUE(passes(all, 7));
  EXPECT_TRUE(passes(all, 8));
  EXPECT_FALSE(passes(all, 2));
  const std::string no67 = "KOR-P3,KOR-P27";
  EXPECT_FALSE(passes(no67, 6));
  EXPECT_FALSE(passes(no67, 7));
  EXPECT_TRUE(passes(no67, 8));
  const std::string only67 = "KOR-P24 (or KOR-P26)";
  EXPECT_TRUE(passes(only67, 6));
  EXPECT_TRUE(passes(only67, 7));
  EXPECT_FALSE(passes(only67, 8));
  EXPECT_TRUE(passes("KOR-P29", 2));
}

// ---- the setup file ----

TEST(AxSetupFile, NewSetupIsWrittenExactlyAndReadsBack) {
  TempDir dir;
  AxSetupModel s;
  // A new model has mode 0, but the expected file contains the QAM mode, so it has to be set
  // before saving.
  s.SetModeValue(vmQAM);
  const std::string path = dir / "new.vms";
  ASSERT_TRUE(Save(s, path));
  EXPECT_EQ(ReadBytes(path), ReadBytes(DataPath("ax_new_setup.vms")));
  EXPECT_FALSE(s.Dirty());
  EXPECT_EQ(s.FilePathName(), path);

  AxSetupModel back;
  // Starts from values that differ from the file, so the comparison fails if the load leaves old
  // rows or an old symbol rate behind.
  back.setListSize(4);
  back.setSymbolRate(1, 1);
  std::string model;
  int32_t mode = 0;
  ASSERT_TRUE(Load(back, path, model, mode));
  EXPECT_EQ(model, "Ax");
  EXPECT_EQ(mode, vmQAM);
  // The mode of the file comes back through the output argument. It is set on the model here so
  // that both descriptions are made under the same mode.
  back.SetModeValue(vmQAM);
  EXPECT_EQ(Describe(back), Describe(s));

  // Symbol rates keep three decimals in the file.
  s.setSymbolRate(1, 5.056941);
  s.setDefaultSymbolRate(6.8745);
  ASSERT_TRUE(Save(s, path));
  EXPECT_EQ(Key(path, "Frequency List", "Symbol Rate 01"), "5.057");
  ASSERT_TRUE(Load(back, path));
  EXPECT_EQ(back.SymbolRate(1), 5.057);
  EXPECT_EQ(back.DefaultSymbolRate(), 6.875);
}

TEST(AxSetupFile, ShorterListKeepsTheUserFieldsOfTheRowsBeyondIt) {
  TempDir dir;
  const std::string path = dir / "a.vms";
  AxSetupModel s;
  auto fill = [&](int32_t n) {
    s.setListSize(n);
    for (int32_t i = 1; i <= n; ++i) {
      s.setFrequency(i, 100 + i);
      s.setUserField(i, "ch" + std::to_string(i));
      s.setSymbolRate(i, 6.9);
    }
  };
  // Five rows and 32 types are saved first, then three rows and 30 types to the same path, so the
  // second save meets entries it no longer needs.
  fill(5);
  s.setCount(32);
  ASSERT_TRUE(Save(s, path));
  fill(3);
  s.setCount(30);
  ASSERT_TRUE(Save(s, path));
  EXPECT_EQ(Key(path, "Frequency List", "Count"), "3");
  for (const char* nn : {"04", "05"}) {
    // Frequencies and symbol rates beyond the new count are deleted, but the user fields of those
    // rows stay. The blanks belong to the key: "Frequency" is padded to the width of "Symbol
    // Rate".
    EXPECT_EQ(Key(path, "Frequency List", std::string("Frequency   ") + nn), "<missing>") << nn;
    EXPECT_EQ(Key(path, "Frequency List", std::string("Symbol Rate ") + nn), "<missing>") << nn;
  }
  EXPECT_EQ(Key(path, "Frequency List", "User Field  04"), "ch4");
  EXPECT_EQ(Key(path, "Frequency List", "User Field  05"), "ch5");
  EXPECT_EQ(Key(path, "Frequency List", "Frequency   03"), "103.0000000");
  for (const char* section : {"Parameters to Display", "Parameters to Save", "Parameter Captions"}) {
    EXPECT_EQ(Key(path, section, "Parameter 31"), "<missing>") << section;
    EXPECT_EQ(Key(path, section, "Parameter 32"), "<missing>") << section;
  }
  // Positions are cleared beyond the new count like the flags and captions; position 30, the last
  // valid one, must survive.
  EXPECT_EQ(Key(path, "Parameters Display Order", "Position 32"), "<missing>");
  EXPECT_EQ(Key(path, "Parameters Display Order", "Position 30"), "30");

  // Without a path an untitled setup writes nothing; so does one named "Untitled".
  AxSetupModel untitled;
  // Without a path argument the setup's own path is used, and an untitled setup has none to write
  // to. The name "Untitled" counts as such whatever its extension.
  EXPECT_FALSE(File().Save(untitled, "Velmar", "2.01", std::nullopt));
  untitled.SetFilePathName(dir / "Untitled.txt");
  EXPECT_FALSE(File().Save(untitled, "Velmar", "2.01", std::nullopt));
  EXPECT_FALSE(std::filesystem::exists(dir / "Untitled.txt"));
}

TEST(AxSetupFile, FilesOfOtherFamiliesAndVersionsAreRefused) {
  TempDir dir;
  CopyFixture(dir, "ax_new_setup.vms");
  struct Case {
    std::string path, model;
    int32_t mode;
    std::string version;
  };
  // A refused file can still report its model and mode, which tells the caller what family it
  // belongs to. The model is compared with regard to case, so "ax" is refused too.
  const std::vector<Case> cases = {
      {CopyFixture(dir, "bx_new_setup.vms"), "Bx", vmDVBT, "2.01"},
      {EditedFixture(dir, "ex.vms", "ax_new_setup.vms", {{"Model=Ax", "Model=Ex"}, {"Mode=4", "Mode=7"}}), "Ex", vmJ83B,
       "2.01"},
      {EditedFixture(dir, "lower.vms", "ax_new_setup.vms", {{"Model=Ax", "Model=ax"}}), "ax", vmQAM, "2.01"},
      // Version 1.6 wrote no family Ax files: neither output is touched.
      {EditedFixture(dir, "v16.vms", "ax_new_setup.vms", {{"Version=2.01", "Version=1.6"}}), "", 99, "1.6"},
      {EditedFixture(dir, "v1.vms", "ax_new_setup.vms", {{"Version=2.01", "Version="}}), "", 99, ""},
  };
  for (const Case& c : cases) {
    AxSetupModel s;
    // Neither value is a default, so the checks can tell a setup that was left alone from one that
    // was reset.
    s.setZin(2);
    s.SetProductName("before");
    const std::string before = Describe(s);
    std::string model;
    // A value none of the files contains, so it remains visible when the load does not write the
    // mode.
    int32_t mode = 99;
    EXPECT_FALSE(Load(s, c.path, model, mode)) << c.path;
    EXPECT_EQ(model, c.model) << c.path;
    EXPECT_EQ(mode, c.mode) << c.path;
    // Product name and version are taken from the file even if it is refused, while the settings
    // compared through Describe must stay the same.
    EXPECT_EQ(s.ProductNameText(), "Velmar") << c.path;
    EXPECT_EQ(s.AppVersionText(), c.version) << c.path;
    EXPECT_EQ(Describe(s), before) << c.path;
  }
  // Another product's file names that product.
  AxSetupModel s;
  std::string model = "keep";
  int32_t mode = 99;
  EXPECT_FALSE(Load(s, EditedFixture(dir, "other.vms", "ax_new_setup.vms", {{"Name=Velmar", "Name=Other"}}), model, mode));
  EXPECT_EQ(s.ProductNameText(), "Other");
  EXPECT_EQ(model, "keep");
  // A missing file is a plain refusal with false and raises no error.
  EXPECT_FALSE(Load(s, dir / "missing.vms", model, mode));
}

TEST(AxSetupFile, Version14FileIsTranslated) {
  TempDir dir;
  // Works on a copy, because the translated setup is later saved over this file.
  const std::string path = CopyFixture(dir, "ax_version14.vms");
  AxSetupModel s;
  std::string model;
  int32_t mode = 0;
  ASSERT_TRUE(Load(s, path, model, mode));
  // [Hardware] of such a file means nothing.
  EXPECT_EQ(model, "Ax");
  EXPECT_EQ(mode, vmQAM);
  EXPECT_EQ(s.AppVersionText(), "1.4");
  EXPECT_FALSE(s.Dirty());

  ASSERT_EQ(s.ListSize(), 2);
  EXPECT_EQ(s.Frequency(1), 306.0);
  EXPECT_EQ(s.UserField(1), "Kanal S21");
  EXPECT_EQ(s.SymbolRate(1), 6.875);
  EXPECT_EQ(s.Frequency(2), 858.25);
  EXPECT_EQ(s.UserField(2), "Netz B; Ost");
  // The old file's fourth decimal survives the load; rounding to three happens only when saving.
  EXPECT_EQ(s.SymbolRate(2), 5.0569);
  EXPECT_EQ(s.LevelUnit(), "dB\u00B5V");
  EXPECT_EQ(s.ReferenceSource(), 1);
  EXPECT_EQ(s.OrderOfQam(), 256);
  EXPECT_EQ(s.RollOffFactor(), 13);
  EXPECT_EQ(s.BerSamples(), 1000);
  EXPECT_EQ(s.SawBw(), 7);
  EXPECT_EQ(s.Zin(), 50);
  EXPECT_EQ(s.DefaultSymbolRate(), 6.875);
  EXPECT_EQ(s.MaxSettlingTime(), 30);
  EXPECT_FALSE(s.CoupleDisplayAndSave());

  ASSERT_EQ(s.Count(), 30);
  // The type shown at each position. The first five come from the old order, positions 6 to 9 hold
  // the added types 4, 5, 6 and 8, then the old order goes on up to position 24, and the other six
  // added types follow.
  const std::vector<int16_t> order{3,  7,  2,  1,  9,  4,  5,  6,  8,  11, 10, 12, 16, 25, 23,
                                   17, 21, 22, 27, 24, 15, 26, 13, 14, 18, 19, 20, 28, 29, 30};
  for (int16_t p = 1; p <= 30; ++p) EXPECT_EQ(s.Order(p), order[static_cast<size_t>(p - 1)]) << p;
  // Types that the old numbering did not have. They come in neither displayed nor saved; type 26
  // is an old one that is off in both as well.
  const std::set<int> added{4, 5, 6, 8, 18, 19, 20, 28, 29, 30};
  const std::set<int> shown{10, 11, 12, 13, 15, 16};
  for (int16_t t = 1; t <= 30; ++t) {
    EXPECT_EQ(s.Parameter(MP_DISPLAY, t), shown.count(t) == 1) << t;
    EXPECT_EQ(s.Parameter(MP_SAVE, t), added.count(t) == 0 && t != 26) << t;
    // Measuring follows from the other two flags: type 14 is only saved and is measured, type 26
    // is neither shown nor saved and is not.
    EXPECT_EQ(s.Parameter(MP_MEASURE, t), s.Parameter(MP_DISPLAY, t) || s.Parameter(MP_SAVE, t)) << t;
  }
  // Captions under their old numbers; the new types keep the ones the setup had.
  EXPECT_EQ(s.StoredCaption(3), "Old 01");
  EXPECT_EQ(s.StoredCaption(7), "Old 02");
  EXPECT_EQ(s.StoredCaption(13), "Old 19");
  EXPECT_EQ(s.StoredCaption(25), "Old 10");
  EXPECT_EQ(s.StoredCaption(MP_RFLEV), "RF Level");
  EXPECT_EQ(s.StoredCaption(MP_IQPHASE), "I/Q Phase (\u00B0)");
  EXPECT_EQ(s.StoredCaption(MP_PHASJIT), "Phase Jitter (\u00B0 RMS)");
  EXPECT_EQ(s.StoredCaption(4), "Rolloff Factor");
  EXPECT_EQ(s.StoredCaption(29), "Sync Errors (%)");
  EXPECT_EQ(s.Notes(), "Operator:\r\nSite:");
  EXPECT_FALSE(s.ShowNotesBefore());
  EXPECT_TRUE(s.ShowNotesAfter());
  EXPECT_EQ(s.XAxis(XA_DISPLAY), XA_PARAMETER);
  EXPECT_EQ(s.XAxis(XA_RESULT), XA_FREQUENCY);

  // Saved again, the file has today's layout and reads back the same (symbol rates with
  // three decimals).
  s.setSymbolRate(2, 5.057);
  s.SetDirty(false);
  const std::string before = Describe(s);
  // With no path given it writes to the path it was loaded from, replacing the old layout.
  ASSERT_TRUE(File().Save(s, "Velmar", "2.01", std::nullopt));
  EXPECT_EQ(Key(path, "Hardware", "Model"), "Ax");
  AxSetupModel again;
  ASSERT_TRUE(Load(again, path));
  EXPECT_EQ(Describe(again), before);
}

TEST(AxSetupFile, Version14NumberingTables) {
  // The translation's own edges with a short file (m = 12) and a longer one.
  EXPECT_EQ(LegacyParameterIndex(4, 12), 13);
  EXPECT_EQ(LegacyParameterIndex(30, 12), 22);
  EXPECT_EQ(LegacyParameterIndex(31, 20), 21);
  EXPECT_EQ(LegacyParameterType(21), 31);
  EXPECT_EQ(LegacyPosition(5, 20), 5);
  // A result of 0 marks a position that belongs to an added type. Positions 6 to 9 are such, so
  // later ones shift by four: 24 becomes 20.
  EXPECT_EQ(LegacyPosition(6, 20), 0);
  EXPECT_EQ(LegacyPosition(24, 20), 20);
  EXPECT_EQ(LegacyPosition(25, 20), 0);
  EXPECT_EQ(AddedParameterAtPosition(9, 20), 8);
  // Beyond the old positions the added types continue in order: 17 - 12 = 5 picks the fifth, type
  // 18, and 22 the tenth, type 30. There is no eleventh, so 23 gives 0.
  EXPECT_EQ(AddedParameterAtPosition(17, 12), 18);
  EXPECT_EQ(AddedParameterAtPosition(22, 12), 30);
  EXPECT_EQ(AddedParameterAtPosition(23, 12), 0);
  // For the 20 old numbers the two translations must undo each other, or flags and captions would
  // end up at different types.
  for (int32_t n = 1; n <= 20; ++n) EXPECT_EQ(LegacyParameterIndex(LegacyParameterType(n), 20), n) << n;
}

TEST(AxSetupFile, RunBackupReportsTheSetupItWasMadeFrom) {
  TempDir dir;
  const std::string own = dir / "a.vms";
  const std::string backup = dir / "BACKUP_x.vms";
  AxSetupModel s;
  // Gives the setup a path of its own and a file without the changes that follow, so the backup
  // differs from it.
  ASSERT_TRUE(Save(s, own));
  s.setOrderOfQam(16);
  s.SetRunNotes("n1\r\nn2");
  s.SetRunShowNotesAfter(false);
  ASSERT_TRUE(File().Backup(s, "Velmar", "2.02", backup));
  // Unlike Save, a backup neither takes over the new path nor clears the changed mark; the user's
  // file is still out of date.
  EXPECT_EQ(s.FilePathName(), own);
  EXPECT_TRUE(s.Dirty());

  AxSetupModel resumed;
  ASSERT_TRUE(Load(resumed, backup));
  EXPECT_TRUE(resumed.BackupFlag());
  // The resumed setup points to the original file and counts as changed, so its next save without
  // a path goes there and not into the backup.
  EXPECT_EQ(resumed.FilePathName(), own);
  EXPECT_TRUE(resumed.Dirty());
  EXPECT_EQ(resumed.OrderOfQam(), 16);
  EXPECT_EQ(resumed.RunNotes(), "n1\r\nn2");
  EXPECT_FALSE(resumed.RunShowNotesAfter());
  // The version is that of the setup the backup was made from, not the 2.02 passed to Backup.
  EXPECT_EQ(resumed.AppVersionText(), "2.01");

  AxSetupModel plain;
  ASSERT_TRUE(Load(plain, own));
  EXPECT_FALSE(plain.BackupFlag());
}

TEST(AxSetupFile, LoadThatFailsHalfWayChangesNothing) {
  TempDir dir;
  // Text where a number belongs must raise error 13, and 40000, which is beyond the 16-bit limit
  // of 32767, error 6.
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {EditedFixture(dir, "qam.vms", "ax_new_setup.vms", {{"Order Of QAM=64", "Order Of QAM=many"}}), 13},
      {EditedFixture(dir, "big.vms", "ax_new_setup.vms", {{"Rolloff Factor=15", "Rolloff Factor=40000"}}), 6},
  };
  for (const auto& [path, number] : cases) {
    AxSetupModel s;
    s.setZin(2);
    const std::string before = Describe(s);
    try {
      Load(s, path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const VelError& e) {
      EXPECT_EQ(e.Number(), number) << path;
    }
    // Settings read before the bad entry must not have reached the setup, so a failed load cannot
    // leave a mixture of old and new values.
    EXPECT_EQ(Describe(s), before) << path;
  }
  // A caption that reads "MISSING" keeps the one the setup has.
  AxSetupModel s;
  s.setCaption(MP_CI, "Mine");
  // The edit replaces the caption text inside the file, so the key is present and only its value
  // reads "MISSING".
  ASSERT_TRUE(Load(s, EditedFixture(dir, "m.vms", "ax_new_setup.vms", {{"C/I (dB)", "MISSING"}})));
  EXPECT_EQ(s.StoredCaption(MP_CI), "Mine");
}
