/*
 * Checks the contract that plug-ins and their callers share: the numbers behind the enums, casts
 * between the interfaces of one object, same-named members kept apart, and the defaults of
 * left-out arguments. TestSetup implements four interfaces with mostly fixed answers and records
 * some of what it receives. The tests call it through an interface and then look at the concrete
 * object to see what arrived. TestCallBack does the same for the callback interface.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "interfaces/ICallBack.h"
#include "interfaces/ICheckHardware.h"
#include "interfaces/IDriver.h"
#include "interfaces/IMeasure.h"
#include "interfaces/ISetup.h"
#include "interfaces/Velface.h"
#include "platform/com/ComObject.h"

using namespace vel;

// Setup files and settings hold these numbers, so each one is checked against its value.
TEST(VelfaceEnums, ValuesAreTheStoredNumbers) {
  // The name is there only for the failure message, since the enumerators are compared as plain
  // numbers.
  struct Row {
    const char* name;
    int32_t value;
    int32_t expected;
  };
  // Numbers are unique only within one enum: MP_MEASURE and XA_DISPLAY are both 0. The save modes
  // are a plain list and not bit flags, although SM_ALL, 3, looks like SM_SETUP and SM_MEASUREMENT
  // combined: by that reading SM_CLOSE, 5, would mean setup plus notes.
  const Row rows[] = {
      {"MP_MEASURE", MP_MEASURE, 0},         {"MP_DISPLAY", MP_DISPLAY, 1},
      {"MP_SAVE", MP_SAVE, 2},               {"PCL_TO_TEXT", PCL_TO_TEXT, 0},
      {"PCL_TO_CODE", PCL_TO_CODE, 1},       {"XA_DISPLAY", XA_DISPLAY, 0},
      {"XA_RESULT", XA_RESULT, 1},           {"XA_FREQUENCY", XA_FREQUENCY, 0},
      {"XA_PARAMETER", XA_PARAMETER, 1},     {"XA_SELECTABLE", XA_SELECTABLE, 2},
      {"vmNYQI", vmNYQI, 1},                 {"vmNYQM", vmNYQM, 2},
      {"vmNYQN", vmNYQN, 3},                 {"vmQAM", vmQAM, 4},
      {"vmQAMA", vmQAMA, 5},                 {"vmJ83A", vmJ83A, 6},
      {"vmJ83B", vmJ83B, 7},                 {"vmJ83C", vmJ83C, 8},
      {"vmMPEG", vmMPEG, 9},                 {"vmM83A", vmM83A, 10},
      {"vmM83B", vmM83B, 11},                {"vmM83C", vmM83C, 12},
      {"vmDVBT", vmDVBT, 13},                {"vmATSC", vmATSC, 14},
      {"rfPrefix", rfPrefix, 0},             {"rfValue", rfValue, 1},
      {"rfPostfix", rfPostfix, 2},           {"SM_SETUP", SM_SETUP, 1},
      {"SM_MEASUREMENT", SM_MEASUREMENT, 2}, {"SM_ALL", SM_ALL, 3},
      {"SM_NOTES", SM_NOTES, 4},             {"SM_CLOSE", SM_CLOSE, 5},
      {"CR_NotSupported", CR_NotSupported, 0}, {"CR_Supported", CR_Supported, 1},
      {"CR_Match", CR_Match, 2},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run names every constant that has
  // moved.
  for (const Row& r : rows) EXPECT_EQ(r.value, r.expected) << r.name;

  // A file written with mode 14 and X-axis value 2 reads back as these constants.
  EXPECT_EQ(static_cast<VmModes>(14), vmATSC);
  EXPECT_EQ(static_cast<XA_MODES>(2), XA_SELECTABLE);
  // The sizes are checked while compiling, so an enum given a narrower or wider underlying type
  // stops the build before a test runs.
  static_assert(sizeof(VmModes) == 4 && sizeof(XA_MODES) == 4 && sizeof(MP_ACTIONS) == 4 &&
                sizeof(ResultSaveModes) == 4 && sizeof(CheckResults) == 4);
}

namespace {

// The shape of every plug-in's setup class: one object, the four setup interfaces.
class TestSetup : public ComObject, public ISetup, public IMeasure, public IDriver, public ICheckHardware {
 public:
  // What the shared-name members and the defaulted arguments received.
  std::optional<Variant> savedSetupPath{Variant("not called")};
  std::string savedResultsFile;
  // SM_CLOSE here and -99 below are values that the tests do not send, so a call that never
  // arrived cannot pass for one that did.
  ResultSaveModes savedMode = SM_CLOSE;
  int32_t resetItem = -99;

  // ISetup
  Variant AppVersion() override { return Variant("2.01"); }
  std::string Caption(int16_t eType) override { return "type " + std::to_string(eType); }
  void setCaption(int16_t, const std::string&) override {}
  void setCount(int32_t) override {}
  int32_t Count() override { return 57; }
  bool Dirty() override { return false; }
  std::string FilePath() override { return "/tmp"; }
  std::string FileTitle() override { return "Untitled"; }
  std::string FullPath() override { return ""; }
  void setListSize(int32_t) override {}
  int32_t ListSize() override { return 3; }
  // Both out parameters are filled although the result is false, as when a file of another family
  // is refused but still named.
  bool Load(const std::string&, const std::string&, std::string& strModel, VmModes& udtMode) override {
    strModel = "Dx";
    udtMode = vmJ83C;
    return false;
  }
  // Writes the field that ISetup_Mode reads. The hardware check's Mode does not depend on it.
  void setMode(VmModes value) override { mSetupMode = value; }
  int16_t Order(int16_t eType) override { return eType; }
  void setOrder(int16_t, int16_t) override {}
  bool Parameter(MP_ACTIONS, int16_t) override { return true; }
  void setParameter(MP_ACTIONS, int16_t, bool) override {}
  Variant ProductName() override { return Variant("Velmar"); }
  bool ShowNotesBefore() override { return false; }
  void setShowNotesBefore(bool) override {}
  XA_MODES XAxis(XA_DESTINATIONS) override { return XA_SELECTABLE; }
  void setXAxis(XA_DESTINATIONS, XA_MODES) override {}
  bool Edit() override { return false; }
  int16_t LastStatic() override { return 13; }
  int16_t LastFixed() override { return 16; }
  int16_t Last() override { return 57; }
  void ClearFilename() override {}
  bool Backup(const std::string&, const std::string&, const Variant&) override { return true; }
  bool IsBackup() override { return false; }
  void ClearBackupFlag() override {}

  // IMeasure
  bool Abort() override { return false; }
  void setAbort(bool) override {}
  bool GetConfiguration() override { return true; }
  bool Measure(int32_t, bool) override { return true; }
  bool Measured(int32_t) override { return false; }
  void setParent(std::shared_ptr<ICallBack> value) override { mParent = std::move(value); }
  void ResetMeasurement(int32_t lngItem) override { resetItem = lngItem; }
  std::string Result(ResultFields, int16_t, int32_t) override { return ""; }
  bool SetConfiguration() override { return true; }

  // IDriver
  bool Test(std::string& strIdentity, std::string&, VmModes&) override {
    strIdentity.clear();
    return false;
  }
  std::string TestOfflineError() override { return ""; }
  // Returns the node made together with the object, so repeated calls give the same pointer, which
  // the cast test relies on.
  std::shared_ptr<IOmnivalNode> Settings() override { return mSettings; }
  std::string FirmwareVersion() override { return "5.10"; }
  std::string SerialNumber() override { return "100001"; }
  bool Online() override { return mOnline; }
  void setOnline(bool value) override { mOnline = value; }
  std::string InstalledHardware() override { return "KOR-P33,KOR-S7"; }
  bool HoldsLink() override { return mOnline; }

  // ICheckHardware
  bool ActivateMode() override { return true; }
  bool SawFilterBw() override { return true; }
  bool ExtRef() override { return true; }
  bool InputPort() override { return true; }

 protected:
  // The members whose names two interfaces share, each kept apart.
  VmModes ISetup_Mode() override { return mSetupMode; }
  // The two Notes have the same signature, so a single override would serve both interfaces and
  // mix the template with the run notes.
  std::string ISetup_Notes() override { return mTemplate; }
  void ISetup_setNotes(const std::string& value) override { mTemplate = value; }
  // Keeps the optional as it came and returns whether it held a path, so a caller can tell a
  // left-out argument from a given one by the result alone.
  bool ISetup_Save(const std::string&, const std::string&, const std::optional<Variant>& sFullPath) override {
    savedSetupPath = sFullPath;
    return sFullPath.has_value();
  }
  bool ISetup_ShowNotesAfter() override { return mTemplateAfter; }
  void ISetup_setShowNotesAfter(bool value) override { mTemplateAfter = value; }

  std::string IMeasure_Notes() override { return mRunNotes; }
  void IMeasure_setNotes(const std::string& value) override { mRunNotes = value; }
  // Records into fields of its own and leaves savedSetupPath alone, so a test can tell which of
  // the two Saves was reached.
  bool IMeasure_Save(const std::string& sMeasurementFile, ResultSaveModes udtMode, bool, int32_t) override {
    savedResultsFile = sMeasurementFile;
    savedMode = udtMode;
    return true;
  }
  bool IMeasure_ShowNotesAfter() override { return mRunAfter; }
  void IMeasure_setShowNotesAfter(bool value) override { mRunAfter = value; }

  CheckResults ICheckHardware_Mode() override { return CR_Match; }

 private:
  VmModes mSetupMode = vmQAM;
  // Each pair holds the setup's value and the run's value separately. Merging them would break the
  // test of the shared names.
  std::string mTemplate, mRunNotes;
  bool mTemplateAfter = false, mRunAfter = false;
  bool mOnline = false;
  std::shared_ptr<ICallBack> mParent;
  std::shared_ptr<IOmnivalNode> mSettings = NewOmnivalNode();
};

// Records only the arguments that have defaults in the interface, and answers the rest with
// nothing or a fixed number.
class TestCallBack : public ICallBack {
 public:
  // Tells three cases apart: the text "not called" before any call, a number when a maximum was
  // passed, and empty when it was left out.
  std::optional<Variant> lastMax{Variant("not called")};
  int16_t lastParameter = 0;

  void SetStatusText(const std::string&) override {}
  void SetProgressBar(double, const std::optional<Variant>& vMax) override { lastMax = vMax; }
  int32_t ErrInfo(const std::string&, bool) override { return 6; }
  void UpdateGrid(int32_t, int16_t intParameter) override { lastParameter = intParameter; }
  void Notify(double, const Variant&) override {}
};

}  // namespace

// Each cast starts from the interface the previous one returned, so the chain also proves that one
// interface can be reached from another and not only from the ComObject.
TEST(VelfaceSetupObject, AnswersEachInterfaceThroughACast) {
  auto concrete = std::make_shared<TestSetup>();
  ComPtr obj = concrete;

  auto setup = QueryInterface<ISetup>(obj);
  auto measure = QueryInterface<IMeasure>(setup);
  auto driver = QueryInterface<IDriver>(measure);
  auto check = QueryInterface<ICheckHardware>(driver);
  ASSERT_TRUE(setup && measure && driver && check);
  // Casting back must give the original pointer, so that two interfaces can be recognised as
  // belonging to one object.
  EXPECT_EQ(QueryInterface<ComObject>(check), obj);
  EXPECT_EQ(QueryInterface<ISetup>(check), setup);
  // An interface the class does not implement gives a null pointer, which callers can test for.
  EXPECT_FALSE(QueryInterface<ICallBack>(obj));

  // Each interface reaches the same object.
  EXPECT_EQ(setup->Count(), 57);
  EXPECT_TRUE(measure->GetConfiguration());
  driver->setOnline(true);
  // The value was set through IDriver and is read from the concrete object, so a cast that
  // produced a copy would fail here.
  EXPECT_TRUE(concrete->Online());
  EXPECT_EQ(driver->Settings(), driver->Settings());
  EXPECT_TRUE(check->ExtRef());
}

// The references are of the interface types because the shared names are called through each
// interface, which picks the matching member.
TEST(VelfaceSetupObject, SharedNamesReachTheirOwnInterfacesMember) {
  auto obj = std::make_shared<TestSetup>();
  ISetup& setup = *obj;
  IMeasure& measure = *obj;
  ICheckHardware& check = *obj;

  // Both texts are written before either is read. With one shared field the second would replace
  // the first, and setup.Notes() would return "run notes".
  setup.setNotes("template");
  measure.setNotes("run notes");
  EXPECT_EQ(setup.Notes(), "template");
  EXPECT_EQ(measure.Notes(), "run notes");

  setup.setShowNotesAfter(true);
  EXPECT_TRUE(setup.ShowNotesAfter());
  // Only the setup's flag was set, so the run's must still have its starting value, false.
  EXPECT_FALSE(measure.ShowNotesAfter());

  // vmATSC differs from the starting vmQAM, so the getter has to return what was set.
  setup.setMode(vmATSC);
  EXPECT_EQ(setup.Mode(), vmATSC);
  EXPECT_EQ(check.Mode(), CR_Match);

  EXPECT_TRUE(measure.Save("/tmp/r.csv", SM_SETUP, true, 0));
  EXPECT_EQ(obj->savedResultsFile, "/tmp/r.csv");
  EXPECT_EQ(obj->savedMode, SM_SETUP);
  // The starting text is still there, which shows that Save through IMeasure did not also reach
  // the setup's Save.
  EXPECT_EQ(obj->savedSetupPath, std::optional<Variant>(Variant("not called")));
}

// Default arguments come from the static type of the call, not from the override that runs.
// TestSetup's own ResetMeasurement declares none, so the short call has to go through the
// interface reference.
TEST(VelfaceSetupObject, LeftOutArgumentsArriveAsTheirDefaults) {
  auto obj = std::make_shared<TestSetup>();
  ISetup& setup = *obj;
  IMeasure& measure = *obj;

  // The left-out path must arrive as an empty optional, not as a Variant with nothing in it.
  // ISetup_Save then returns false.
  EXPECT_FALSE(setup.Save("Velmar", "2.01"));
  EXPECT_FALSE(obj->savedSetupPath.has_value());
  EXPECT_TRUE(setup.Save("Velmar", "2.01", Variant("/tmp/a.vms")));
  EXPECT_EQ(obj->savedSetupPath->ToString(), "/tmp/a.vms");

  measure.ResetMeasurement(4);
  EXPECT_EQ(obj->resetItem, 4);
  // The earlier call left 4 in resetItem, so the 0 can only come from this call's default.
  measure.ResetMeasurement();
  EXPECT_EQ(obj->resetItem, 0);

  TestCallBack cb;
  ICallBack& callBack = cb;
  callBack.UpdateGrid(5);
  // The field starts at 0, so -1 shows that the default itself was passed on.
  EXPECT_EQ(cb.lastParameter, -1);
  callBack.SetProgressBar(3, Variant(12.0));
  EXPECT_EQ(cb.lastMax->ToDouble(), 12.0);
  // The call before left 12 in lastMax. A left-out maximum must replace it with an empty optional,
  // not keep the old number.
  callBack.SetProgressBar(6);
  EXPECT_FALSE(cb.lastMax.has_value());
}
