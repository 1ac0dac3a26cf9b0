#pragma once
// A fresh program folder (VELMAR_HOME) for each test, the stand-in plug-in in place of the
// families a test names, and the message boxes, modal dialogs and file dialogs answered;
// for the tests of the real plug-ins, the demo setups that scripts/run opens.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QPushButton>

#include "app/ModalDialogs.h"
#include "app/clsApp.h"
#include "app/clsCommonDialog.h"
#include "app/frmOptions.h"
#include "app/modBackup.h"
#include "interfaces/ISetup.h"
#include "platform/com/ComObject.h"
#include "platform/win/MessageBox.h"
#include "tests/app/TestSetupControl.h"
#include "tests/common/TempFolder.h"

namespace vel::test {

// The text of the resume entry of the program folder `folder`; "" when there is none.
inline std::string ResumeEntryText(const std::string& folder) {
  std::ifstream in(ResumeEntryPath(folder), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Why the tests of the real plug-ins of the families named ("Ax", "Cx", ...) cannot run
// here, "" when they can: the demo setups (VELMAR_DEMO_SETUP) and each family's plug-in,
// looked for where the program looks for it (beside it, then in VELMAR_PLUGIN_PATH).
inline std::string PluginsNotFound(std::initializer_list<const char*> families) {
  std::string missing;
  const auto add = [&missing](const std::string& what) { missing += (missing.empty() ? "" : "; ") + what; };
  const char* demo = std::getenv("VELMAR_DEMO_SETUP");
  if (!demo || !*demo)
    add("the demo setups are not found: VELMAR_DEMO_SETUP (the path of app/demo/demo.vms) is not set");
  std::vector<std::string> files;
  for (const char* family : families) {
    const std::string file = std::string("libVelproc") + family + ".so";
    bool found = false;
    for (const std::string& folder : LibrarySearchFolders())
      found = found || std::filesystem::is_regular_file(folder + "/" + file);
    if (!found) files.push_back(file);
  }
  if (files.size() == 1)
    add("the plug-in " + files[0] + " is not found beside the program or in VELMAR_PLUGIN_PATH");
  if (files.size() > 1) {
    std::string list = files[0];
    for (size_t i = 1; i < files.size(); ++i) list += (i + 1 == files.size() ? " and " : ", ") + files[i];
    add("the plug-ins " + list + " are not found beside the program or in VELMAR_PLUGIN_PATH");
  }
  return missing;
}

// True when the demo setups and the plug-ins of every family named are there to test with.
inline bool PluginsBuilt(std::initializer_list<const char*> families) { return PluginsNotFound(families).empty(); }

// Skips the test, saying what is not found, unless PluginsBuilt holds for the families named.
#define SKIP_UNLESS_PLUGINS_FOUND(...)                                                                 \
  if (const std::string notFound = ::vel::test::PluginsNotFound({__VA_ARGS__}); !notFound.empty()) \
  GTEST_SKIP() << notFound

// A demo setup ("demo.vms", "demo_ax.vms", ...), once PluginsBuilt has found them.
inline std::filesystem::path DemoFile(const std::string& name) {
  return std::filesystem::path(std::getenv("VELMAR_DEMO_SETUP")).parent_path() / name;
}

// True in the process a death test runs its statement in. The thread-safe style starts the
// test program again for it (a fork of a process whose Qt threads have started may hang in
// them), and that process runs the test from its start up to the statement.
inline bool InDeathTestChild() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

// The program folder for a test: a fresh one, or in a death test's own process the one its
// parent made and named in VELMAR_HOME, so that what the statement writes is there for the
// parent to check.
inline TempFolder ProgramFolderForTest() {
  const char* parents = std::getenv("VELMAR_HOME");
  if (InDeathTestChild() && parents && *parents) return TempFolder(std::string(parents));
  return TempFolder();
}

// The stand-in bound as `setup`, for a test that drives it: held by the test for as long
// as it keeps it, whatever the window does with its setup meanwhile.
inline std::shared_ptr<ITestSetupControl> ControlOf(const std::shared_ptr<ISetup>& setup) {
  return std::shared_ptr<ITestSetupControl>(setup, dynamic_cast<ITestSetupControl*>(setup.get()));
}

struct Box {
  std::string text;
  std::string caption;
  int buttons;
};

class AppFixture : public ::testing::Test {
 protected:
  AppFixture()
      : mBoxes([this](const std::string& text, const std::string& caption, int buttons) {
          boxes.push_back({text, caption, buttons});
          if (answers.empty()) return DefaultMsgBoxAnswer(buttons);
          const int a = answers.front();
          answers.pop_front();
          return a;
        }),
        mModal([this](QDialog& dialog) {
          ++dialogs;
          if (auto* options = qobject_cast<frmOptions*>(&dialog)) {
            options->Form_Activate();
            // At the first start only a chosen standard enables OK.
            if (optionsAnswer == "OK" && !options->cmdOK->isEnabled())
              options->lvwStandards_Click(options->StandardRow(firstStartStandard));
            if (optionsAnswer == "OK") options->cmdOK_Click(); else options->cmdCancel_Click();
          }
        }) {
    const char* old = std::getenv("VELMAR_HOME");
    if (old) mOldHome = old;
    ::setenv("VELMAR_HOME", home.Path().c_str(), 1);
    FillAppInfo();
    setStartMode(0);
    clsCommonDialog::SetHandler([this](const clsCommonDialog& d, bool save) -> std::optional<std::string> {
      fileDialogs.push_back(d.DialogTitle + (save ? " (save)" : " (open)"));
      if (fileAnswers.empty()) return std::nullopt;
      std::string a = fileAnswers.front();
      fileAnswers.pop_front();
      if (a.empty()) return std::nullopt;
      return a;
    });
  }

  ~AppFixture() override {
    clsCommonDialog::SetHandler({});
    for (const auto& f : mRegistered) RegisterFactory(f, {});
    setStartMode(0);
    if (mOldHome.empty())
      ::unsetenv("VELMAR_HOME");
    else
      ::setenv("VELMAR_HOME", mOldHome.c_str(), 1);
  }

  // The stand-in plays `family` ("Ax", "Cx"); `prepare` is given each new setup object.
  void UseStandIn(const std::string& family, std::function<void(ITestSetupControl&)> prepare = {}) {
    Register("Velproc" + family + ".clsSetup", [family, prepare] {
      ComPtr setup = CreateObject("VelprocTx.clsSetup" + family);
      if (auto* control = dynamic_cast<ITestSetupControl*>(setup.get()); control && prepare) prepare(*control);
      return setup;
    });
    Register("Velproc" + family + ".clsSupport", [family] { return CreateObject("VelprocTx.clsSupport" + family); });
  }
  // The family's plug-in is not installed.
  void Missing(const std::string& family) {
    Register("Velproc" + family + ".clsSetup", [] { return ComPtr(); });
    Register("Velproc" + family + ".clsSupport", [] { return ComPtr(); });
  }

  // Writes a setup file of the stand-in's layout.
  std::string SetupFile(const std::string& name, const std::string& model, int mode,
                        const std::string& owner = "Velmar", const std::string& version = "2.01",
                        int channels = 3) {
    std::string text = "[Application]\nName=" + owner + "\nVersion=" + version + "\n";
    if (!model.empty()) text += "[Hardware]\nModel=" + model + "\nMode=" + std::to_string(mode) + "\n";
    text += "[Channels]\nCount=" + std::to_string(channels) + "\n";
    home.Write(name, text);
    return home / name;
  }

  std::string SettingsPath() const { return home / "Velmar.ini"; }
  // The fault log beside the program ("" while there is none), and every event file's lines.
  std::string FaultLog() const { return std::filesystem::exists(home / "Velmar.log") ? home.Read("Velmar.log") : ""; }
  std::string EventLog() const {
    std::string all;
    const std::filesystem::path logs = home / "Logs";
    if (!std::filesystem::is_directory(logs)) return all;
    for (const auto& file : std::filesystem::directory_iterator(logs))
      if (file.path().filename().string().rfind("EVENT", 0) == 0)
        all += home.Read("Logs/" + file.path().filename().string());
    return all;
  }
  // The receiver's port that the settings file names: in a death test's own process, that
  // of the parent's receiver.
  uint16_t SettingsPort() const {
    const std::string settings = home.Read("Velmar.ini");
    const size_t at = settings.find("\nPort=");
    return at == std::string::npos ? 0 : static_cast<uint16_t>(std::atoi(settings.c_str() + at + 6));
  }

  // The program's settings bound to `model` and `mode`, holding `sections` and naming the
  // receiver at 127.0.0.1:`port` over TCP/IP, and the demo setup `demo` in the program folder.
  // In a death test's own process they are the parent's already, naming the parent's
  // receiver, which the parent checks.
  void WriteSettingsAndDemo(const std::string& model, int mode, uint16_t port, const std::string& demo,
                            const std::string& sections = "[Save]\nAuto Name=-1\n") {
    WriteSettingsAndDemoOver("Remote Control=Trasso.clsEthernet\nIP Address=127.0.0.1\nPort=" + std::to_string(port) +
                                 "\n",
                             model, mode, demo, sections);
  }
  // The same, naming the receiver on COM1 over RS-232 (tests/common/PtyComPort.h).
  void WriteSerialSettingsAndDemo(const std::string& model, int mode, const std::string& demo,
                                  const std::string& sections) {
    WriteSettingsAndDemoOver("Remote Control=Trasso.clsComm\nComm Port=1\n", model, mode, demo, sections);
  }

  TempFolder home = ProgramFolderForTest();
  std::vector<Box> boxes;
  std::deque<int> answers;
  int dialogs = 0;
  std::string optionsAnswer = "OK";
  std::string firstStartStandard = "Cx14";  // the row the first start's dialog chooses
  std::vector<std::string> fileDialogs;
  std::deque<std::string> fileAnswers;

 private:
  // `comms` is the [Comms] section's lines.
  void WriteSettingsAndDemoOver(const std::string& comms, const std::string& model, int mode, const std::string& demo,
                                const std::string& sections) {
    if (InDeathTestChild()) return;
    home.Write("Velmar.ini",
               "[Hardware]\nModel=" + model + "\nMode=" + std::to_string(mode) + "\n" + sections + "[Comms]\n" + comms);
    std::filesystem::copy_file(DemoFile(demo), home / demo);
  }
  void Register(const std::string& id, std::function<ComPtr()> maker) {
    RegisterFactory(id, std::move(maker));
    mRegistered.push_back(id);
  }

  std::string mOldHome;
  std::vector<std::string> mRegistered;
  ScopedMessageBoxHandler mBoxes;
  ScopedModalHandler mModal;
};

}  // namespace vel::test
