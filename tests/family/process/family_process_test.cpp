// The test family's setup, created by identifier as any family's: its setup file saved
// and loaded, and one channel measured against the receiver simulator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "interfaces/IDriver.h"
#include "interfaces/IMeasure.h"
#include "interfaces/ISetup.h"
#include "platform/com/ComObject.h"
#include "tests/family/driver/ZxSim.h"
#include "tests/family/process/TfSetup.h"
#include "tests/process/MeasuringSideSuite.h"
#include "tests/process/SetupTestSupport.h"
#include "tests/process/SimOverTcp.h"

namespace vel::test {
namespace {

using namespace tf;

// Keeps the status texts in the order they arrive and ignores progress and grid updates. ErrInfo
// answers 0 at once, so no error can hold up the test.
class Calls : public ICallBack {
 public:
  void SetStatusText(const std::string& s) override { status.push_back(s); }
  void SetProgressBar(double, const std::optional<Variant>&) override {}
  int32_t ErrInfo(const std::string&, bool) override { return 0; }
  void UpdateGrid(int32_t, int16_t) override {}
  void Notify(double, const Variant&) override {}
  std::vector<std::string> status;
};

TEST(TestFamilyProcess, SavesAndLoadsItsSetupFile) {
  setuptest::TempDir dir;
  const std::string file = dir / "tf.vms";
  auto a = QueryInterface<ISetup>(CreateObject("VelprocTf.clsSetup"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Count(), TF_LAST);
  // The caption is put together from "RF Level" and the current level unit, here the model's
  // starting dBmV. The end of this test sees it follow a loaded dBm.
  EXPECT_EQ(a->Caption(TF_RFLEV), "RF Level (dBmV)");
  // The list grows from one channel to two. The new one has no symbol rate yet, which is why the
  // file is expected to hold "Symbol Rate 02=0.000".
  a->setListSize(2);
  a->setCaption(TF_TSBR, "Bitrate");
  a->setParameter(MP_SAVE, TF_ZIN, false);
  a->setXAxis(XA_RESULT, XA_MODES(1));
  ASSERT_TRUE(a->Save("Velmar", "2.0", Variant(file)));
  EXPECT_FALSE(a->Dirty());

  const std::string text = setuptest::ReadBytes(file);
  // Captions are stored under the type's number, so the new text for TF_TSBR, 15, appears as
  // "Parameter 15".
  for (const char* line : {"Model=Tf", "Level Unit=dBmV", "Input Impedance (ohm)=75", "Maximum Settling Time (sec)=10",
                           "Symbol Rate 02=0.000", "Couple Display and Save=True", "Parameter 15=Bitrate"})
    EXPECT_NE(text.find(line), std::string::npos) << line;

  // A second, fresh object does the loading, so the changed values can only have come from the
  // file.
  auto b = QueryInterface<ISetup>(CreateObject("VelprocTf.clsSetup"));
  std::string model;
  VmModes mode = vmQAM;
  ASSERT_TRUE(b->Load("Velmar", file, model, mode));
  EXPECT_EQ(b->ListSize(), 2);
  EXPECT_EQ(b->Caption(TF_TSBR), "Bitrate");
  EXPECT_FALSE(b->Parameter(MP_SAVE, TF_ZIN));
  EXPECT_FALSE(b->Parameter(MP_MEASURE, TF_ZIN));
  EXPECT_EQ(b->XAxis(XA_RESULT), 1);
  EXPECT_FALSE(b->Dirty());

  // A file of another family is refused and named.
  auto cx = QueryInterface<ISetup>(CreateObject("VelprocCx.clsSetup"));
  // The check runs only where the other family's library can be created. The refused load must
  // still fill in the model name.
  if (cx) {
    EXPECT_FALSE(cx->Load("Velmar", file, model, mode));
    EXPECT_EQ(model, "Tf");
  }

  // The static settings through the model, saved and read back.
  clsSetup c;
  // Each value differs from its default (50 against 75, 1 against 0, 30 against 10, dBm against
  // dBmV), so a load that left the defaults in place would fail below.
  c.setZin(50);
  c.setReferenceSource(1);
  c.setMaxSettlingTime(30);
  c.setLevelUnit("dBm");
  ASSERT_TRUE(c.Save("Velmar", "2.0", Variant(file)));
  clsSetup d;
  ASSERT_TRUE(d.Load("Velmar", file, model, mode));
  EXPECT_EQ(d.Zin(), 50);
  EXPECT_EQ(d.ReferenceSource(), 1);
  EXPECT_EQ(d.MaxSettlingTime(), 30);
  EXPECT_EQ(d.Caption(TF_RFLEV), "RF Level (dBm)");
}

// Takes one object through a whole run by way of its interfaces: route, go online, configure,
// reset, measure, save.
TEST(TestFamilyProcess, MeasuresOneChannelAgainstTheSimulator) {
  SimOverTcp sim(zx::ZxProfile());
  auto object = CreateObject("VelprocTf.clsSetup");
  auto setup = QueryInterface<ISetup>(object);
  auto measure = QueryInterface<IMeasure>(object);
  auto driver = QueryInterface<IDriver>(object);
  ASSERT_TRUE(setup && measure && driver);
  // The driver's settings are pointed at the simulator before setOnline, which needs them to find
  // its connection.
  sim.Route(*driver->Settings());
  auto calls = std::make_shared<Calls>();
  measure->setParent(calls);

  driver->setOnline(true);
  ASSERT_TRUE(driver->Online());
  ASSERT_TRUE(measure->SetConfiguration());
  measure->ResetMeasurement();
  ASSERT_TRUE(measure->Measure(1, false));
  EXPECT_TRUE(measure->Measured(1));
  EXPECT_EQ(measure->Result(rfValue, TF_STATUS, 1), "Done");
  EXPECT_FALSE(measure->Result(rfValue, TF_RFLEV, 1).empty());
  // The lock states are read from the prefix field, while status, level and time stamp are read
  // from the value field.
  EXPECT_EQ(measure->Result(rfPrefix, TF_SYNC, 1), "OK");
  EXPECT_EQ(measure->Result(rfPrefix, TF_DATA, 1), "OK");
  EXPECT_FALSE(measure->Result(rfValue, TF_TIMESTAMP, 1).empty());

  // The results file of the snapshot.
  setuptest::TempDir dir;
  const std::string file = dir / "tf.csv";
  ASSERT_TRUE(measure->Save(file, SM_ALL, false, 1));
  // The file is read only after the SM_CLOSE call that follows the SM_ALL one.
  ASSERT_TRUE(measure->Save(file, SM_CLOSE, false, 1));
  const std::string text = setuptest::ReadBytes(file);
  // rfind with position 0 can match only at the very start, so this checks that the text begins
  // with these two rows.
  EXPECT_EQ(text.rfind("\"Input Route\",\"Receiver (75 ohm)\"\r\n\"10 MHz Reference\",\"Internal\"\r\n", 0), 0u)
      << text;
  // The starting channel of TfModel appears formatted: 474 with seven decimals and 6.9 as 6.900.
  EXPECT_NE(text.find("\"Test Channel\",\"474.0000000\",\"6.900\",\"\",\"Done\",\"\","), std::string::npos) << text;
  driver->setOnline(false);
}

// Tells the shared typed suite which setup class to create and which of this family's columns play
// each part in its tests.
struct TfCells {
  using Setup = tf::clsSetup;
  static constexpr int16_t Value = TF_RFLEV, Value2 = TF_TSBR, Ref = TF_REF, Sync = TF_SYNC, Data = TF_DATA,
                           Status = TF_STATUS;
};
INSTANTIATE_TYPED_TEST_SUITE_P(Tf, MeasuringSideSuite, ::testing::Types<TfCells>);

}  // namespace
}  // namespace vel::test
