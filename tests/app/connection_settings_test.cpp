// The connection settings chosen in the options dialog, with the real plug-ins, when the
// settings file cannot take them: every Open of a setup makes new objects, and those of
// the bound family go on with what the user chose; another family's read the file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QLineEdit>

#include <filesystem>
#include <memory>
#include <string>

#include "app/frmMain.h"
#include "app/frmOptions.h"
#include "tests/app/AppFixture.h"

namespace vel {
namespace {

class ConnectionSettings : public test::AppFixture {
 protected:
  std::string Port(frmMain& w) { return w.Driver()->Settings()->Item("General.TCP/IP.Remote Port")->Value().ToString(); }
};

TEST_F(ConnectionSettings, ANewSetupOfTheBoundFamilyKeepsThePortChosenInOptions) {
  if (!test::PluginsBuilt({"Cx", "Ax"})) GTEST_SKIP() << "the family Cx and Ax plug-ins are not built";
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

}  // namespace
}  // namespace vel
