// The connection settings chosen in the options dialog, with the real plug-ins, when the
// settings file cannot take them: every Open of a setup makes new objects, and those of
// the bound family go on with what the user chose; another family's read the file. A
// cancelled dialog leaves the bound driver with what it had when the dialog opened.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QLineEdit>

#include <filesystem>
#include <functional>
#include <ostream>
#include <memory>
#include <string>

#include "app/frmMain.h"
#include "app/frmOptions.h"
#include "platform/win/MessageBox.h"
#include "tests/app/AppFixture.h"

namespace vel {
namespace {

std::string Port(frmMain& w) { return w.Driver()->Settings()->Item("General.TCP/IP.Remote Port")->Value().ToString(); }

// The options of an OK on the read-only settings file: in force, and the box that says the
// file is not written (handed over whole: a long folder's name too).
class ReadOnlySettings : public test::AppFixture {
 protected:
  void ExpectNotWrittenBox() {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Access to " + SettingsPath() + " was denied.\r\n\r\nThe options are in force until Velmar ends.");
    boxes.clear();
  }
};

class ConnectionSettings : public ReadOnlySettings {};

TEST_F(ConnectionSettings, ANewSetupOfTheBoundFamilyKeepsThePortChosenInOptions) {
  SKIP_UNLESS_PLUGINS_FOUND("Cx", "Ax");
  WriteSettingsAndDemo("Cx", 14, 5025, "demo.vms");  // no receiver is asked
  std::filesystem::copy_file(test::DemoFile("demo_ax.vms"), home / "demo_ax.vms");
  ::chmod(SettingsPath().c_str(), 0444);
  const std::string stored = home.Read("Velmar.ini");

  frmMain w;
  setMainWindow(&w);
  w.Form_Load(home / "demo.vms");
  ASSERT_TRUE(w.HasProcessObjects());
  ASSERT_EQ(Port(w), "5025");
  ScopedModalHandler options([](QDialog& dialog) {
    auto& d = dynamic_cast<frmOptions&>(dialog);
    d.Form_Activate();
    d.txtRemotePort->setText("6000");
    d.cmdOK_Click();
  });
  w.mnuToolsOptions_Click();
  ASSERT_EQ(home.Read("Velmar.ini"), stored) << "the settings file took the change";
  ASSERT_EQ(Port(w), "6000");
  ExpectNotWrittenBox();

  // Each open of a Cx setup binds new objects, with the port as chosen.
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open);
    const auto before = w.Driver();
    ASSERT_TRUE(w.OpenSetup(home / "demo.vms"));
    EXPECT_NE(w.Driver(), before);
    EXPECT_EQ(Port(w), "6000");
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;

  // Another family's driver starts from the settings file, as at a start.
  ASSERT_TRUE(w.OpenSetup(home / "demo_ax.vms"));
  EXPECT_EQ(w.Options().Model, "Ax");
  EXPECT_EQ(Port(w), "5025");
  setMainWindow(nullptr);
}

// What the user does in the options dialog before its Cancel, on a window bound to the
// family and standard of the row.
struct CancelRow {
  const char* name;
  const char* family;
  int mode;
  const char* demo;
  std::function<void(frmOptions&)> before;
};

const CancelRow kCancels[] = {
    {"AtOnce", "Cx", 14, "demo.vms", [](frmOptions&) {}},
    {"AfterAnotherStandardOfTheFamily", "Dx", 6, "demo_dx.vms",
     [](frmOptions& d) { d.lvwStandards_Click(d.StandardRow("Dx8")); }},
    {"AfterAnotherFamily", "Cx", 14, "demo.vms",
     [](frmOptions& d) {
       d.lvwStandards_Click(d.StandardRow("Ax4"));
       EXPECT_EQ(d.Driver->Settings()->Item("General.TCP/IP.Remote Port")->Value().ToString(), "5025")
           << "another family's driver reads the settings file";
     }},
    {"AfterAConnectionTestOnAnotherPort", "Cx", 14, "demo.vms",
     [](frmOptions& d) {
       d.txtRemotePort->setText("1");  // nothing listens there: the test fails
       d.cmdTest_Click(2);
       EXPECT_EQ(d.txtTestResult[2]->text().toStdString(), "Failed");
     }},
};

void PrintTo(const CancelRow& row, std::ostream* os) { *os << row.name; }

class CancelledOptions : public ReadOnlySettings, public ::testing::WithParamInterface<CancelRow> {};

INSTANTIATE_TEST_SUITE_P(Cases, CancelledOptions, ::testing::ValuesIn(kCancels),
                         [](const ::testing::TestParamInfo<CancelRow>& info) { return info.param.name; });

TEST_P(CancelledOptions, KeepThePortChosenWithOkBefore) {
  const CancelRow& row = GetParam();
  SKIP_UNLESS_PLUGINS_FOUND(row.family, "Ax");
  WriteSettingsAndDemo(row.family, row.mode, 5025, row.demo);  // no receiver is asked
  ::chmod(SettingsPath().c_str(), 0444);
  const std::string stored = home.Read("Velmar.ini");

  frmMain w;
  setMainWindow(&w);
  w.Form_Load(home / row.demo);
  ASSERT_TRUE(w.HasProcessObjects());
  const auto bound = w.Setup();
  int opens = 0;
  std::string shown;
  ScopedModalHandler options([&](QDialog& dialog) {
    auto& d = dynamic_cast<frmOptions&>(dialog);
    d.Form_Activate();
    shown = d.txtRemotePort->text().toStdString();
    if (opens++ == 0) {
      d.txtRemotePort->setText("6000");
      d.cmdOK_Click();
      return;
    }
    row.before(d);
    d.cmdCancel_Click();
  });
  w.mnuToolsOptions_Click();
  ASSERT_EQ(Port(w), "6000");
  ASSERT_EQ(home.Read("Velmar.ini"), stored) << "the settings file took the change";
  ExpectNotWrittenBox();

  // Each cancelled dialog opens with the port in effect and leaves it so.
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open);
    w.mnuToolsOptions_Click();
    EXPECT_EQ(shown, "6000") << "the dialog shows the port in effect";
    EXPECT_EQ(Port(w), "6000");
    EXPECT_EQ(w.Setup(), bound);
    EXPECT_EQ(w.Options().Model, row.family);
    EXPECT_EQ(w.Options().Mode, row.mode);
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  setMainWindow(nullptr);
}

}  // namespace
}  // namespace vel
