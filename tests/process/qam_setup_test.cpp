// The J.83 QAM setups of families Ex and Dx: a new setup's values, the type count and its
// floor, the exact file of a new setup, a lossless round trip, the reader's defaults,
// stale keys, the rolloff key in any case, and files of the other family refused with
// its model and mode.
#include <gtest/gtest.h>

#include <filesystem>

#include "SetupTestSupport.h"
#include "interfaces/ICheckHardware.h"
#include "interfaces/IDriver.h"
#include "interfaces/IMeasure.h"
#include "interfaces/ISetup.h"
#include "interfaces/ISupport.h"
#include "interfaces/Velface.h"
#include "platform/com/ComObject.h"
#include "platform/error/VelError.h"
#include "platform/win/Locale.h"
#include "platform/win/Profile.h"
#include "process/Dx/DxFamily.h"
#include "process/Ex/ExFamily.h"
#include "process/core/SetupFile.h"
#include "process/qam/QamSetupFile.h"
#include "process/qam/QamSetupModel.h"

using namespace vel;
using namespace vel::process::qam;
using vel::process::ex::ExFamily;
using vel::process::ex::ExFileLayout;
using setuptest::DataPath;
using setuptest::Edited;
using setuptest::Key;
using setuptest::ReadBytes;
using setuptest::TempDir;
using setuptest::WriteBytes;

namespace {

// Built on the first call and shared by the tests after that; the tests use it through a const
// reference.
const process::SetupFile& ExFile() {
  static const process::SetupFile file(ExFileLayout());
  return file;
}
const process::SetupFile& DxFile() {
  static const process::SetupFile file(process::dx::DxFileLayout());
  return file;
}
// The family is recognised by the address of its shared object, not by its tag. Any family other
// than that of ExFamily() is handled with the Dx layout.
const process::SetupFile& FileOf(const QamSetupModel& s) { return &s.Family() == &ExFamily() ? ExFile() : DxFile(); }

// Product name and version are fixed here. Load passes the same product name, which has to match
// the one in the file, including its case.
bool Save(QamSetupModel& s, const std::string& path) { return FileOf(s).Save(s, "Velmar", "2.01", path); }
// Returns false for a file that is refused. The model and mode found in the file are delivered in
// that case too, so a caller can tell whose file it was.
bool Load(QamSetupModel& s, const std::string& path, std::string& model, int32_t& mode) {
  return FileOf(s).Load(s, "Velmar", path, model, mode);
}
bool Load(QamSetupModel& s, const std::string& path) {
  std::string model;
  int32_t mode = 0;
  return Load(s, path, model, mode);
}
// Puts a setup into one string so that two setups, or one before and after a call, can be compared
// at once. The order of QAM and the roll-off are appended to the shared description.
std::string Describe(const QamSetupModel& m) {
  return setuptest::Describe(m, &m.Family() == &ExFamily() ? ExFileLayout() : process::dx::DxFileLayout()) +
         "|qam=" + std::to_string(m.OrderOfQam()) + "|rof=" + std::to_string(m.RollOffFactor());
}
// Gives 0 when the call throws nothing, and otherwise the number of the VelError. Other exception
// types pass through and fail the test. The description is joined to its source with a "|", so one
// comparison checks both.
int32_t ErrorNumber(const std::function<void()>& call, std::string* description = nullptr) {
  try {
    call();
  } catch (const VelError& e) {
    if (description) *description = e.Description() + "|" + e.Source();
    return e.Number();
  }
  return 0;
}

}  // namespace

TEST(QamSetupModel, NewExSetupHoldsTheFamilyDefaults) {
  QamSetupModel s(ExFamily());
  EXPECT_FALSE(s.Dirty());
  EXPECT_EQ(s.Count(), 55);
  // The type numbers fall into ranges: 1 to 11 are static settings, 12 to 14 the fixed columns
  // user field, frequency and symbol rate, and from 15, the status, to 55 come the result types.
  EXPECT_EQ(s.Traits().Last, 55);
  EXPECT_EQ(s.Traits().LastStatic, 11);
  EXPECT_EQ(s.Traits().LastFixed, 14);
  ASSERT_EQ(s.ListSize(), 1);
  EXPECT_EQ(s.Frequency(1), 213.0);
  EXPECT_EQ(s.UserField(1), "My Channel");
  EXPECT_EQ(s.SymbolRate(1), 5.056941);
  EXPECT_EQ(s.DefaultSymbolRate(), 5.056941);
  EXPECT_EQ(s.OrderOfQam(), 64);
  EXPECT_EQ(s.RollOffFactor(), 18);
  EXPECT_EQ(s.Zin(), 75);
  EXPECT_EQ(s.SawBw(), 8);
  EXPECT_EQ(s.LevelUnit(), "dBm");
  EXPECT_EQ(s.BerSamples(), 10);
  EXPECT_EQ(s.MaxSettlingTime(), 10);
  EXPECT_EQ(s.ReferenceSource(), 0);
  EXPECT_EQ(s.EqualizerState(), 1);
  EXPECT_EQ(s.AutoShoulderSAW(), 1);
  EXPECT_TRUE(s.CoupleDisplayAndSave());
  EXPECT_EQ(s.Caption(MP_RFLEV), "RF Level (dBm)");
  EXPECT_EQ(s.Caption(MP_SER), "Seg Err Ratio");
  EXPECT_EQ(s.Caption(MP_SES), "Seg Err / s");
  EXPECT_EQ(s.Caption(MP_PR), "Phase Response (°)");
  EXPECT_EQ(s.Caption(MP_EVM), "EVM (% RMS)");
  EXPECT_EQ(s.Caption(MP_ORDEROFQAM), "Order of QAM");
  // A static setting such as the level unit is measured and saved but not displayed, unlike the
  // status below.
  EXPECT_TRUE(s.Parameter(MP_MEASURE, MP_LEVELUNIT));
  EXPECT_TRUE(s.Parameter(MP_SAVE, MP_LEVELUNIT));
  EXPECT_FALSE(s.Parameter(MP_DISPLAY, MP_LEVELUNIT));
  EXPECT_TRUE(s.Parameter(MP_DISPLAY, MP_STATUS));
  EXPECT_EQ(s.Order(40), 40);
  EXPECT_EQ(s.XAxis(XA_DISPLAY), XA_SELECTABLE);
  EXPECT_EQ(s.XAxis(XA_RESULT), XA_SELECTABLE);

  // The QAM settings mark the setup changed only when they change; any value is kept.
  s.setOrderOfQam(64);
  s.setRollOffFactor(18);
  EXPECT_FALSE(s.Dirty());
  s.setRollOffFactor(20);
  EXPECT_TRUE(s.Dirty());
  EXPECT_EQ(s.RollOffFactor(), 20);
  // The mark is cleared so that the next check depends on the order of QAM alone.
  s.SetDirty(false);
  s.setOrderOfQam(256);
  EXPECT_TRUE(s.Dirty());
}

TEST(QamSetupModel, TypeCountHasAFloorOf55) {
  QamSetupModel s(ExFamily());
  // Taken before the refused call, to show that the exception leaves the setup as it was.
  const std::string before = Describe(s);
  std::string what;
  EXPECT_EQ(ErrorNumber([&] { s.setCount(54); }, &what), 1001);
  EXPECT_EQ(what, "Invalid parameter count, minimum value is 55|clsSetup, RemoveParameter");
  EXPECT_EQ(s.Count(), 55);
  EXPECT_EQ(Describe(s), before);
  // Setting the count it already has is not a change.
  s.setCount(55);
  EXPECT_FALSE(s.Dirty());
  // The new types 56 to 60 start without a save flag, with order 0 and an empty caption. The
  // family's own last type stays 55, whatever the count.
  s.setCount(60);
  EXPECT_FALSE(s.Parameter(MP_SAVE, 60));
  EXPECT_EQ(s.Order(60), 0);
  EXPECT_EQ(s.StoredCaption(60), "");
  EXPECT_EQ(s.Traits().Last, 55);
  // Going back to the floor must drop the added types without a trace.
  s.setCount(55);
  EXPECT_EQ(Describe(s), before);
}

TEST(QamSetupModel, NewDxSetupDiffersInRatesRollOffAndPacketErrors) {
  QamSetupModel s(process::dx::DxFamily());
  EXPECT_FALSE(s.Dirty());
  EXPECT_EQ(s.DefaultSymbolRate(), 6.9);
  EXPECT_EQ(s.SymbolRate(1), 6.9);
  EXPECT_EQ(s.RollOffFactor(), 15);
  EXPECT_EQ(s.OrderOfQam(), 64);
  EXPECT_EQ(s.Frequency(1), 213.0);
  EXPECT_EQ(s.UserField(1), "My Channel");
  // Dx has its packet error captions where Ex has the segment error ones; type 22 is the ratio in
  // both families.
  EXPECT_EQ(s.Caption(process::dx::MP_PER), "Packet Err Ratio");
  EXPECT_EQ(s.Caption(process::dx::MP_PES), "Packet Err / s");
  EXPECT_EQ(s.Caption(MP_SNR), "S/N (dB)");
  EXPECT_EQ(s.Count(), 55);
  EXPECT_EQ(ErrorNumber([&] { s.setCount(54); }), 1001);
}

// The file of a new setup, byte for byte as the INI engine writes it (CRLF, Windows-1252),
// and what reads back is the setup that was written.
TEST(QamSetupFile, NewSetupsAreWrittenExactly) {
  struct Case {
    const QamFamily* family;
    int32_t mode;
    const char* golden;
  };
  for (const Case& c : {Case{&ExFamily(), vmJ83B, "ex_new_setup.vms"},
                        Case{&process::dx::DxFamily(), vmJ83C, "dx_new_setup.vms"}}) {
    TempDir dir;
    QamSetupModel s(*c.family);
    // The mode is written to the file's Hardware section, where vmJ83B appears as 7 and vmJ83C as
    // 8.
    s.SetModeValue(c.mode);
    const std::string path = dir / "new.vms";
    ASSERT_TRUE(Save(s, path));
    const std::string written = ReadBytes(path);
    // With this variable set, the bytes just written are also put into the temporary directory
    // under the golden file's name. The stored golden file is not touched, and the comparison
    // below still runs against it.
    if (std::getenv("VELMAR_WRITE_GOLDEN"))
      WriteBytes((std::filesystem::temp_directory_path() / c.golden).string(), written);
    EXPECT_EQ(written, ReadBytes(DataPath(c.golden))) << c.golden;
    // A successful save leaves the setup marked as unchanged.
    EXPECT_FALSE(s.Dirty());

    QamSetupModel back(*c.family);
    // The target starts with three rows and another order of QAM, so equal descriptions at the end
    // show that loading replaces old values and removes surplus rows.
    back.setListSize(3);
    back.setOrderOfQam(16);
    std::string model;
    int32_t mode = 0;
    ASSERT_TRUE(Load(back, path, model, mode));
    EXPECT_EQ(model, c.family->Tag);
    EXPECT_EQ(mode, c.mode);
    // Load reports the mode through its argument; it is put on the model here so that both sides
    // carry the same one when they are compared.
    back.SetModeValue(c.mode);
    EXPECT_EQ(Describe(back), Describe(s));
  }
  // The keys the setup's users look for.
  const std::string golden = DataPath("ex_new_setup.vms");
  EXPECT_EQ(Key(golden, "Frequency List", "Count"), "1");
  EXPECT_EQ(Key(golden, "Frequency List", "Frequency   01"), "213.0000000");
  EXPECT_EQ(Key(golden, "Frequency List", "User Field  01"), "My Channel");
  EXPECT_EQ(Key(golden, "Frequency List", "Symbol Rate 01"), "5.0569410");
  EXPECT_EQ(Key(golden, "Static Settings", "Rolloff Factor"), "18");
  EXPECT_EQ(Key(golden, "Static Settings", "Order Of QAM"), "64");
  EXPECT_EQ(Key(golden, "Static Settings", "Default Symbol Rate (MSymb/s)"), "5.0569410");
  EXPECT_EQ(Key(golden, "Static Settings", "Couple Display and Save"), "True");
  // Flags are stored as numbers: 0 for a type that is not displayed, -1 for one that is, such as
  // the status in position 15.
  EXPECT_EQ(Key(golden, "Parameters to Display", "Parameter 01"), "0");
  EXPECT_EQ(Key(golden, "Parameters to Display", "Parameter 15"), "-1");
  EXPECT_EQ(Key(golden, "Hardware", "Model"), "Ex");
  EXPECT_EQ(Key(golden, "Hardware", "Mode"), "7");
  // The degree sign of the captions is one byte, as the Western code page has it.
  EXPECT_NE(ReadBytes(golden).find("Phase Response (\xB0)"), std::string::npos);
  EXPECT_NE(ReadBytes(golden).find("\r\n"), std::string::npos);
  EXPECT_EQ(Key(DataPath("dx_new_setup.vms"), "Frequency List", "Symbol Rate 01"), "6.9000000");
  EXPECT_EQ(Key(DataPath("dx_new_setup.vms"), "Static Settings", "Rolloff Factor"), "15");
  EXPECT_EQ(Key(DataPath("dx_new_setup.vms"), "Parameter Captions", "Parameter 22"), "Packet Err Ratio");
}

TEST(QamSetupFile, EditedSetupRoundTripsLosslessly) {
  TempDir dir;
  const std::string path = dir / "a.vms";
  QamSetupModel s(ExFamily());
  s.SetModeValue(vmJ83B);
  // A hundred rows take the row number in the keys from two digits to three. Row 7 is stored under
  // "07" and row 100 under "100", with a frequency of 50 + 100 * 7.25 = 775.
  s.setListSize(100);
  for (int32_t i = 1; i <= 100; ++i) {
    s.setFrequency(i, 50 + i * 7.25);
    s.setUserField(i, "Ch " + std::to_string(i) + "; \"x\"");
    s.setSymbolRate(i, 5.360537);
  }
  // Nine decimals, of which the file keeps seven: 474.1234568 is what comes back.
  s.setFrequency(7, 474.123456789);
  s.setOrderOfQam(256);
  s.setRollOffFactor(12);
  s.setZin(4);
  s.setSawBw(0);
  // This unit and the caption of type 56 contain a character outside ASCII, which has to survive
  // the file's Windows-1252 encoding.
  s.setLevelUnit("dBµV");
  s.setReferenceSource(1);
  s.setEqualizerState(2);
  s.setBerSamples(1000);
  s.setAutoShoulderSAW(0);
  s.setDefaultSymbolRate(5.360537);
  s.setMaxSettlingTime(300);
  s.setCoupleDisplayAndSave(false);
  // Two types beyond the floor: 56 is filled in below, while 57 keeps the empty values of a new
  // type.
  s.setCount(57);
  s.setCaption(56, "Extra (µs)");
  s.setParameter(MP_DISPLAY, 56, true);
  s.setParameter(MP_MEASURE, 56, true);  // measured comes back as shown or saved
  s.setParameter(MP_SAVE, 17, false);
  // Types 15 and 17 swap places, so each position is still used once.
  s.setOrder(15, 17);
  s.setOrder(17, 15);
  s.setCaption(MP_STATUS, "State");
  s.setNotes("Operator:\r\nSite B");
  s.setShowNotesBefore(true);
  s.setXAxis(XA_DISPLAY, XA_PARAMETER);
  s.setXAxis(XA_RESULT, XA_FREQUENCY);
  {
    // Setup files keep the decimal point whatever the locale, unlike the results table. Saving and
    // loading both run under a decimal comma here.
    ScopedLocaleDecimal comma(",");
    ASSERT_TRUE(Save(s, path));
    EXPECT_EQ(Key(path, "Frequency List", "Frequency   07"), "474.1234568");
    EXPECT_EQ(Key(path, "Frequency List", "Frequency   100"), "775.0000000");
    EXPECT_NE(Key(path, "Frequency List", "User Field  100"), "<missing>");
    EXPECT_EQ(Key(path, "Frequency List", "Symbol Rate 100"), "5.3605370");
    QamSetupModel back(ExFamily());
    ASSERT_TRUE(Load(back, path));
    EXPECT_EQ(back.Frequency(7), 474.1234568);
    // The file rounded this frequency, so the source is set to the rounded value before the two
    // setups are compared.
    s.setFrequency(7, 474.1234568);
    // The correction above counts as a change, so the mark is cleared before the comparison.
    s.SetDirty(false);
    back.SetModeValue(vmJ83B);
    EXPECT_EQ(Describe(back), Describe(s));
  }
  // Fewer rows and types into the same file: the stale keys go.
  QamSetupModel fewer(ExFamily());
  // The file still holds 100 rows and 57 types from the save above. Saving 3 rows and 55 types
  // over it has to delete the keys beyond those counts, or a later reader would find leftovers.
  fewer.setListSize(3);
  ASSERT_TRUE(Save(fewer, path));
  EXPECT_EQ(Key(path, "Frequency List", "Frequency   04"), "<missing>");
  EXPECT_EQ(Key(path, "Frequency List", "User Field  100"), "<missing>");
  EXPECT_EQ(Key(path, "Frequency List", "Symbol Rate 04"), "<missing>");
  for (const char* section : {"Parameters to Display", "Parameters to Save", "Parameter Captions"})
    EXPECT_EQ(Key(path, section, "Parameter 56"), "<missing>") << section;
  EXPECT_EQ(Key(path, "Parameters Display Order", "Position 57"), "<missing>");
}

TEST(QamSetupFile, ReaderDefaultsAndTheRolloffKeyInAnyCase) {
  TempDir dir;
  QamSetupModel s(ExFamily());
  ASSERT_TRUE(Save(s, dir / "a.vms"));
  std::string bytes = ReadBytes(dir / "a.vms");
  const size_t start = bytes.find("[Static Settings]");
  // Cuts from the section's header up to the bracket that opens the next section. Adding 1 takes
  // the line break along, so the next header still starts a line.
  bytes.erase(start, bytes.find("\n[", start) + 1 - start);
  WriteBytes(dir / "b.vms", bytes);
  QamSetupModel b(ExFamily());
  ASSERT_TRUE(Load(b, dir / "b.vms"));
  // With the section gone, the reader's own defaults apply, and several differ from a new Ex
  // setup: dBmV instead of dBm, roll-off 15 instead of 18, 100 BER samples instead of 10 and a
  // symbol rate of 6.9 instead of 5.056941.
  EXPECT_EQ(b.LevelUnit(), "dBmV");
  EXPECT_EQ(b.OrderOfQam(), 64);
  EXPECT_EQ(b.RollOffFactor(), 15);
  EXPECT_EQ(b.BerSamples(), 100);
  EXPECT_EQ(b.SawBw(), 8);
  EXPECT_EQ(b.Zin(), 75);
  EXPECT_EQ(b.AutoShoulderSAW(), 1);
  EXPECT_EQ(b.DefaultSymbolRate(), 6.9);
  EXPECT_EQ(b.MaxSettlingTime(), 10);
  EXPECT_TRUE(b.CoupleDisplayAndSave());
  EXPECT_EQ(b.ReferenceSource(), 0);
  EXPECT_EQ(b.EqualizerState(), 1);

  for (const char* spelling : {"RollOff Factor=18", "ROLLOFF FACTOR=18"}) {
    QamSetupModel r(ExFamily());
    // 12 is neither the value in the file nor the reader's default of 15, so an 18 afterwards can
    // come from the key alone.
    r.setRollOffFactor(12);
    ASSERT_TRUE(Load(r, Edited(dir, "r.vms", dir / "a.vms", {{"Rolloff Factor=18", spelling}})));
    EXPECT_EQ(r.RollOffFactor(), 18) << spelling;
  }
  // Count 0: no channel; Count 54: error 1001 out of Load.
  QamSetupModel z(ExFamily());
  // An empty channel list is valid: the load succeeds and the one default row disappears.
  ASSERT_TRUE(Load(z, Edited(dir, "z.vms", dir / "a.vms", {{"[Frequency List]\r\nCount=1", "[Frequency List]\r\nCount=0"}})));
  EXPECT_EQ(z.ListSize(), 0);
  QamSetupModel c(ExFamily());
  // A count below the floor is not reported by a false result. The error of setCount leaves Load
  // as an exception, and the setup keeps its 55 types.
  EXPECT_EQ(ErrorNumber([&] {
              Load(c, Edited(dir, "c.vms", dir / "a.vms", {{"[Parameters]\r\nCount=55", "[Parameters]\r\nCount=54"}}));
            }),
            1001);
  EXPECT_EQ(c.Count(), 55);
  // A missing caption is empty.
  QamSetupModel m(ExFamily());
  // The caption of a new setup is not kept when the file has none for that type.
  ASSERT_TRUE(Load(m, Edited(dir, "m.vms", dir / "a.vms", {{"Parameter 15=Status\r\n", ""}})));
  EXPECT_EQ(m.StoredCaption(MP_STATUS), "");
}

TEST(QamSetupFile, AFileOfTheOtherFamilyIsRefusedWithItsModelAndMode) {
  TempDir dir;
  QamSetupModel dx(process::dx::DxFamily());
  dx.SetModeValue(vmJ83C);
  ASSERT_TRUE(Save(dx, dir / "dx.vms"));
  EXPECT_EQ(Key(dir / "dx.vms", "Hardware", "Model"), "Dx");
  EXPECT_EQ(Key(dir / "dx.vms", "Hardware", "Mode"), "8");
  QamSetupModel ex(ExFamily());
  ex.SetModeValue(vmJ83B);
  ASSERT_TRUE(Save(ex, dir / "ex.vms"));

  struct Case {
    const QamFamily* family;
    std::string path;
    std::string model;
    int32_t mode;
  };
  // The third file has no mode and is reported with vmJ83A. The fourth differs from its own
  // family's name by case alone; it is refused, and the model comes back spelled as in the file.
  const std::vector<Case> cases = {
      {&ExFamily(), dir / "dx.vms", "Dx", vmJ83C},
      {&process::dx::DxFamily(), dir / "ex.vms", "Ex", vmJ83B},
      {&process::dx::DxFamily(), Edited(dir, "exnomode.vms", dir / "ex.vms", {{"Mode=7\r\n", ""}}), "Ex", vmJ83A},
      {&ExFamily(), Edited(dir, "lower.vms", dir / "ex.vms", {{"Model=Ex", "Model=ex"}}), "ex", vmJ83B},
  };
  for (const Case& c : cases) {
    QamSetupModel s(*c.family);
    // Two rows with a frequency of 666 differ from both files, so a refused load that had changed
    // anything would show in the description.
    s.setListSize(2);
    s.setFrequency(2, 666);
    const std::string before = Describe(s);
    std::string model;
    int32_t mode = 0;
    EXPECT_FALSE(Load(s, c.path, model, mode)) << c.path;
    EXPECT_EQ(model, c.model) << c.path;
    EXPECT_EQ(mode, c.mode) << c.path;
    EXPECT_EQ(Describe(s), before) << c.path;
  }
  // A product name that differs in case only is refused too.
  QamSetupModel s(ExFamily());
  EXPECT_FALSE(Load(s, Edited(dir, "name.vms", dir / "ex.vms", {{"Name=Velmar", "Name=velmar"}})));
  // Although the file is refused, the product name read from it is kept on the setup, in the
  // file's own spelling.
  EXPECT_EQ(s.ProductNameText(), "velmar");
  // Each family reads its own, Dx without a mode as J.83/A.
  QamSetupModel own(process::dx::DxFamily());
  std::string model;
  int32_t mode = 0;
  // A missing mode does not make a file of the family's own unreadable; the mode falls back to
  // vmJ83A although the file was saved with vmJ83C.
  ASSERT_TRUE(Load(own, Edited(dir, "dxnomode.vms", dir / "dx.vms", {{"Mode=8\r\n", ""}}), model, mode));
  EXPECT_EQ(mode, vmJ83A);
}

TEST(QamSetupFile, RunBackupRestoresItsPathDirtyMarkAndNotes) {
  TempDir dir;
  const std::string own = dir / "a.vms";
  const std::string backup = dir / "BACKUP_a.vms";
  QamSetupModel s(ExFamily());
  ASSERT_TRUE(Save(s, own));
  // Changed after the save, so the backup holds a state that a.vms does not have.
  s.setOrderOfQam(256);
  s.SetRunNotes("one\r\ntwo");
  s.SetRunShowNotesAfter(true);
  // The backup goes to another path, but the setup keeps a.vms as its file, so a later save by the
  // user would not land in the backup.
  ASSERT_TRUE(ExFile().Backup(s, "Velmar", "2.02", backup));
  EXPECT_EQ(s.FilePathName(), own);
  QamSetupModel back(ExFamily());
  ASSERT_TRUE(Load(back, backup));
  EXPECT_TRUE(back.BackupFlag());
  // The loaded setup takes the path stored inside the backup, not the one it was read from. It is
  // marked as changed because its contents were not yet saved under that path.
  EXPECT_EQ(back.FilePathName(), own);
  EXPECT_TRUE(back.Dirty());
  EXPECT_EQ(back.OrderOfQam(), 256);
  EXPECT_EQ(back.RunNotes(), "one\r\ntwo");
  EXPECT_TRUE(back.RunShowNotesAfter());
  // A stored path that is not a setup file is not taken over.
  QamSetupModel odd(ExFamily());
  // The edit changes the extension of the path stored in the backup. The file still loads, but a
  // path ending in .txt is not accepted as the setup's own.
  ASSERT_TRUE(Load(odd, Edited(dir, "BACKUP_b.vms", backup, {{"a.vms\r\n", "a.txt\r\n"}})));
  EXPECT_NE(odd.FilePathName(), std::string(dir / "a.txt"));
}

// Each family's plug-in, created by identifier as the main program creates it: its own
// setup with the family's defaults, measuring and binding its receiver, and its support.
TEST(QamPlugins, EachFamilysSetupAndSupportAreCreatedByIdentifier) {
  // One row per plug-in library, with the values in which the families differ; caption22 is the
  // caption of type 22.
  struct Row {
    const char* library;
    double symbolRate;
    int32_t rollOff;
    const char* caption22;
  } rows[] = {
      {"VelprocEx", 5.056941, 18, "Seg Err Ratio"},
      {"VelprocDx", 6.9, 15, "Packet Err Ratio"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.library);
    // The identifier is the library name followed by the class name, as in "VelprocEx.clsSetup".
    auto setup = CreateObjectAs<ISetup>(std::string(r.library) + ".clsSetup");
    EXPECT_EQ(setup->Count(), 55);
    EXPECT_EQ(setup->LastStatic(), 11);
    EXPECT_EQ(setup->LastFixed(), 14);
    EXPECT_EQ(setup->Last(), 55);
    EXPECT_EQ(setup->Caption(MP_SER), r.caption22);
    EXPECT_FALSE(setup->Dirty());
    // The cast to a reference throws if the created object is not built on QamSetupModel, which
    // fails the test instead of reading a wrong type.
    auto& model = dynamic_cast<QamSetupModel&>(*setup);
    EXPECT_EQ(model.DefaultSymbolRate(), r.symbolRate);
    EXPECT_EQ(model.SymbolRate(1), r.symbolRate);
    EXPECT_EQ(model.RollOffFactor(), r.rollOff);
    // The setup object itself has to offer the other interfaces, because callers reach them by
    // casting the ISetup pointer they hold.
    EXPECT_NE(std::dynamic_pointer_cast<IMeasure>(setup), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<IDriver>(setup), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ICheckHardware>(setup), nullptr);
    auto support = CreateObjectAs<ISupport>(std::string(r.library) + ".clsSupport");
    EXPECT_NE(support, nullptr);
  }
}
