// The program settings file and the recent-file list, alone and as the window writes them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <cstdio>
#include <string>
#include <thread>

#include "app/ModalDialogs.h"
#include "app/frmMain.h"
#include "app/frmOptions.h"
#include "app/modRecent.h"
#include "app/modSettings.h"
#include "interfaces/IDriver.h"
#include "platform/win/Locale.h"
#include "platform/win/Profile.h"
#include "tests/app/AppFixture.h"
#include "tests/common/FileSizeLimit.h"

namespace vel {
namespace {

class Settings : public test::AppFixture {
 protected:
  Settings() {
    driver = CreateObjectAs<IDriver>("VelprocTx.clsSetupCx");
    tree = driver->Settings();
  }
  std::string Node(const std::string& key) { return tree->Item(key)->Value().ToString(); }

  std::shared_ptr<IDriver> driver;
  std::shared_ptr<IOmnivalNode> tree;
  static constexpr double kScreenW = 12000, kScreenH = 9000;
};

constexpr const char* kDefaultFile =
    "[Application]\r\n"
    "Name=Velmar\r\n"
    "Version=2.01\r\n"
    "\r\n[Hardware]\r\n"
    "Model=\r\n"
    "Mode=0\r\n"
    "\r\n[Comms]\r\n"
    "Remote Control=Trasso.clsGPIB\r\n"
    "Comm Port=1\r\n"
    "Baud Rate=19200\r\n"
    "Data Bits=8\r\n"
    "Parity=N\r\n"
    "Stop Bits=1\r\n"
    "Handshaking=2\r\n"
    "Board=0\r\n"
    "Address=6\r\n"
    "IP Address=0.0.0.0\r\n"
    "Port=0\r\n"
    "\r\n[Layout]\r\n"
    "X Axis is Frequency=-1\r\n"
    "Window State=0\r\n"
    "Window Left=1687.5\r\n"
    "Window Top=1582.5\r\n"
    "Window Width=8625\r\n"
    "Window Height=5835\r\n"
    "\r\n[Save]\r\n"
    "Auto Name=-1\r\n"
    "Warn If Exists=-1\r\n"
    "Prefix=VM\r\n"
    "\r\n[Measurement Loop]\r\n"
    "Period=0\r\n"
    "Unit (s,m,h,d)=s\r\n"
    "\r\n[Event Log]\r\n"
    "Error Messages=True\r\n"
    "Remote Control Messages=False\r\n"
    "Clear Log Files=True\r\n";

TEST_F(Settings, AMissingFileGivesTheDefaultsAndIsWrittenBackInFull) {
  ProgramSettings s;
  s.Options.Model = "stale";
  s.Options.Prefix = "stale";
  s.XAxisIsFrequency = false;
  ReadSettingsFile(SS_ALL, s, tree, kScreenW, kScreenH);
  EXPECT_EQ(s.Options.Model, "");
  EXPECT_EQ(s.Options.Mode, 0);
  EXPECT_TRUE(s.Options.AutoName);
  EXPECT_TRUE(s.Options.WarnIfExists);
  EXPECT_EQ(s.Options.Prefix, "VM");
  EXPECT_EQ(s.Options.LoopPeriod, 0);
  EXPECT_EQ(s.Options.LoopUnit, "s");
  EXPECT_TRUE(s.Options.LogErrorMessages);
  EXPECT_FALSE(s.Options.LogRemoteControlMessages);
  EXPECT_TRUE(s.Options.ClearLogFiles);
  EXPECT_TRUE(s.XAxisIsFrequency);
  EXPECT_EQ(s.Window.State, 0);
  EXPECT_EQ(s.Window.Width, 8625);
  EXPECT_EQ(s.Window.Height, 5835);
  EXPECT_EQ(s.Window.Left, (kScreenW - 8625) / 2);
  EXPECT_EQ(s.Window.Top, (kScreenH - 5835) / 2);
  EXPECT_EQ(Node("General.Remote Control"), "Trasso.clsGPIB");
  EXPECT_EQ(Node("General.RS232.Baud Rate"), "19200");
  EXPECT_EQ(Node("General.RS232.Handshaking"), "2");
  EXPECT_EQ(Node("General.TCP/IP.Remote Host"), "0.0.0.0");
  EXPECT_EQ(Node("General.TCP/IP.Remote Port"), "0");
  EXPECT_EQ(Node("General.GPIB.Primary Address"), "6");
  EXPECT_FALSE(home.Listing().find("Velmar.ini") != std::string::npos) << "reading writes nothing";

  WriteSettingsFile(SS_ALL, s, tree);
  EXPECT_EQ(home.Read("Velmar.ini"), kDefaultFile);
}

TEST_F(Settings, CommsAreSkippedWithoutADriver) {
  home.Write("Velmar.ini", "[Comms]\nBaud Rate=1200\n");
  ProgramSettings s;
  ReadSettingsFile(SS_ALL, s, nullptr, kScreenW, kScreenH);
  WriteSettingsFile(SS_ALL, s, nullptr);
  EXPECT_NE(home.Read("Velmar.ini").find("[Comms]\nBaud Rate=1200\n"), std::string::npos);
}

TEST_F(Settings, StoredValuesAndTheirConversions) {
  home.Write("Velmar.ini",
             "[Hardware]\nModel=Cx\nMode=14\n"
             "[Comms]\nRemote Control=Trasso.clsEthernet\nParity=e\nIP Address=127.0.0.1\nPort=5025\n"
             "Comm Port=7\nBaud Rate=300\n"
             "[Layout]\nX Axis is Frequency=0\nWindow State=2\n"
             "[Save]\nAuto Name=0\nWarn If Exists=5\nPrefix=\n"
             "[Measurement Loop]\nPeriod=12\nUnit (s,m,h,d)=M\n"
             "[Event Log]\nError Messages=\nRemote Control Messages= yes \nClear Log Files=off\n");
  ProgramSettings s;
  ReadSettingsFile(SS_ALL, s, tree, kScreenW, kScreenH);
  EXPECT_EQ(s.Options.Model, "Cx");
  EXPECT_EQ(s.Options.Mode, 14);
  EXPECT_EQ(Node("General.Remote Control"), "Trasso.clsEthernet");
  EXPECT_EQ(Node("General.RS232.Parity"), "E");
  EXPECT_EQ(Node("General.TCP/IP.Remote Host"), "127.0.0.1");
  EXPECT_EQ(Node("General.TCP/IP.Remote Port"), "5025");
  EXPECT_EQ(Node("General.RS232.Comm Port"), "1") << "a port this computer lacks: the first one offered";
  EXPECT_EQ(Node("General.RS232.Baud Rate"), "19200") << "a value the list refuses: the default";
  EXPECT_FALSE(s.XAxisIsFrequency);
  EXPECT_EQ(s.Window.State, 2);
  EXPECT_FALSE(s.Options.AutoName);
  EXPECT_TRUE(s.Options.WarnIfExists);
  EXPECT_EQ(s.Options.Prefix, "") << "present but empty is not the default";
  EXPECT_EQ(s.Options.LoopPeriod, 12);
  EXPECT_EQ(s.Options.LoopUnit, "m");
  EXPECT_FALSE(s.Options.LogErrorMessages);
  EXPECT_TRUE(s.Options.LogRemoteControlMessages);
  EXPECT_FALSE(s.Options.ClearLogFiles);
}

// What the first start's line calls named: a route the file gives and the driver took,
// the default route among them; not keys beside the route, nor a route refused.
TEST_F(Settings, TheFileNamesAConnectionByARouteTheDriverTook) {
  struct Case {
    const char* file;
    bool named;
  };
  for (const Case& c : std::vector<Case>{{nullptr, false},
                                         {"[Hardware]\nModel=\n", false},
                                         {"[Comms]\nIP Address=127.0.0.1\nPort=5025\n", false},
                                         {"[Comms]\nRemote Control=\n", false},
                                         {"[Comms]\nRemote Control=Trasso.clsNowhere\n", false},
                                         {"[Comms]\nRemote Control=Trasso.clsEthernet\n", true},
                                         {"[Comms]\nRemote Control=Trasso.clsGPIB\n", true}}) {
    SCOPED_TRACE(c.file ? c.file : "no file");
    std::filesystem::remove(home / "Velmar.ini");
    if (c.file) home.Write("Velmar.ini", c.file);
    ProgramSettings s;
    ReadSettingsFile(SS_ALL, s, tree, kScreenW, kScreenH);
    EXPECT_EQ(SettingsFileNamesConnection(tree), c.named);
  }
  EXPECT_FALSE(SettingsFileNamesConnection(nullptr));
}

TEST_F(Settings, LoopUnitsAndOutOfRangeNumbers) {
  for (auto [stored, unit] : std::vector<std::pair<const char*, const char*>>{
           {"x", "s"}, {"", "s"}, {"H", "h"}, {"d", "d"}, {"sm", "s"}}) {
    home.Write("Velmar.ini", std::string("[Measurement Loop]\nUnit (s,m,h,d)=") + stored +
                                 "\nPeriod=40000\n[Hardware]\nMode=70000\n[Layout]\nWindow Width=wide\n");
    ProgramSettings s;
    ReadSettingsFile(SS_ALL, s, tree, kScreenW, kScreenH);
    EXPECT_EQ(s.Options.LoopUnit, unit) << stored;
    EXPECT_EQ(s.Options.LoopPeriod, 0);
    EXPECT_EQ(s.Options.Mode, 0);
    EXPECT_EQ(s.Window.Width, 8625);
  }
}

TEST_F(Settings, WindowPlacementIsKeptOnTheScreen) {
  struct Case {
    const char* stored;
    double left, top, width, height;
  };
  const std::vector<Case> cases = {
      {"Window Left=-200\nWindow Top=9000\n", 105, 105, 8625, 5835},
      {"Window Left=12000\nWindow Top=-1\n", 105, 105, 8625, 5835},
      {"Window Left=500\nWindow Top=400\nWindow Width=14000\nWindow Height=11000\n", 0, 0, 12000, 9000},
      {"Window Left=5000\nWindow Top=6000\n", 12000 - 8625, 9000 - 5835, 8625, 5835},
      {"Window Left=300\nWindow Top=200\nWindow Width=4000.5\nWindow Height=3000\n", 300, 200, 4000.5, 3000},
  };
  for (const auto& c : cases) {
    home.Write("Velmar.ini", std::string("[Layout]\n") + c.stored);
    ProgramSettings s;
    ReadSettingsFile(SS_LAYOUT, s, tree, kScreenW, kScreenH);
    EXPECT_EQ(s.Window.Left, c.left) << c.stored;
    EXPECT_EQ(s.Window.Top, c.top) << c.stored;
    EXPECT_EQ(s.Window.Width, c.width) << c.stored;
    EXPECT_EQ(s.Window.Height, c.height) << c.stored;
  }
}

TEST_F(Settings, PositionsFollowTheUsersDecimalCharacter) {
  ScopedLocaleDecimal comma(",");
  home.Write("Velmar.ini", "[Layout]\nWindow Width=4000,5\n");
  ProgramSettings s;
  ReadSettingsFile(SS_LAYOUT, s, tree, kScreenW, kScreenH);
  EXPECT_EQ(s.Window.Width, 4000.5);
  WriteSettingsFile(SS_LAYOUT, s, tree);
  EXPECT_NE(home.Read("Velmar.ini").find("Window Width=4000,5\n"), std::string::npos);
}

TEST_F(Settings, FlagsSelectSectionsAndRecentStaysUntouched) {
  home.Write("Velmar.ini", "[Recent]\nCount=1\nFile1=/x.vms\n[Hardware]\nModel=Cx\n");
  ProgramSettings s;
  s.Options.Model = "Dx";
  WriteSettingsFile(SS_LAYOUT, s, tree);
  const std::string text = home.Read("Velmar.ini");
  EXPECT_NE(text.find("[Recent]\nCount=1\nFile1=/x.vms\n[Hardware]\nModel=Cx\n\n[Layout]\n"), std::string::npos);
  EXPECT_EQ(text.find("[Save]"), std::string::npos);
  ReadSettingsFile(SS_COMMS, s, tree, kScreenW, kScreenH);
  EXPECT_EQ(s.Options.Model, "Dx");
}

class Recent : public test::AppFixture {
 protected:
  std::string File(const std::string& name) {
    home.Write(name, "x");
    return home / name;
  }
};

TEST_F(Recent, NewFilesGoFirstAndTheOldestDrops) {
  const std::string a = File("a.vms"), b = File("b.vms"), c = File("c.vms"), d = File("d.vms"),
                    e = File("e.vms");
  for (const auto& f : {a, b, c, d}) AddRecentFile(f);
  EXPECT_EQ(RecentFiles(), (std::vector<std::string>{d, c, b, a}));
  AddRecentFile(e);
  EXPECT_EQ(RecentFiles(), (std::vector<std::string>{e, d, c, b}));
  // The third moves to the top; the fourth stays.
  AddRecentFile(c);
  EXPECT_EQ(RecentFiles(), (std::vector<std::string>{c, e, d, b}));
  AddRecentFile(c);
  EXPECT_EQ(RecentFiles(), (std::vector<std::string>{c, e, d, b}));
}

TEST_F(Recent, GoneFilesLeaveAtTheNextChangeAndMissingPathsAreNotAdded) {
  const std::string a = File("a.vms"), b = File("b.vms");
  AddRecentFile(a);
  AddRecentFile(b);
  std::remove(a.c_str());
  EXPECT_EQ(RecentFiles(), (std::vector<std::string>{b, a})) << "not before the next change";
  AddRecentFile(home / "never.vms");
  EXPECT_EQ(RecentFiles(), (std::vector<std::string>{b}));
  EXPECT_NE(home.Read("Velmar.ini").find("[Recent]\r\nCount=1\r\nFile1=" + b + "\r\nFile2=" + a + "\r\n"),
            std::string::npos)
      << "higher entries stay in the file but are no longer counted";
}

TEST_F(Recent, AHandEditedListIsCutToFour) {
  std::string text = "[Recent]\nCount=6\n";
  std::vector<std::string> files;
  for (int i = 1; i <= 6; ++i) {
    files.push_back(File("f" + std::to_string(i) + ".vms"));
    text += "File" + std::to_string(i) + "=" + files.back() + "\n";
  }
  home.Write("Velmar.ini", text);
  EXPECT_EQ(RecentFiles().size(), 4u);
  const std::string g = File("g.vms");
  AddRecentFile(g);
  EXPECT_EQ(RecentFiles(), (std::vector<std::string>{g, files[0], files[1], files[2]}));
  home.Write("Velmar.ini", "[Recent]\nCount=99999\n");
  AddRecentFile(g);
  EXPECT_EQ(RecentFiles(), (std::vector<std::string>{g}));
}

// ---------------------------------------------------------------- a file that cannot be written

// The window on the family Cx plug-in, its settings file naming a prefix and a period the
// user chose, on a program folder that cannot take the file once `full` has run.
class SettingsNotWritten : public test::AppFixture {
 protected:
  void SetUp() override {
    SKIP_UNLESS_PLUGINS_FOUND("Cx");
    home.Write("Velmar.ini", kStored);
    std::filesystem::copy_file(test::DemoFile("demo.vms"), home / "demo.vms");
    window = std::make_unique<frmMain>();
    window->Form_Load("");
    ASSERT_TRUE(window->HasProcessObjects());
  }
  void TearDown() override { SetProfileWriteHook(nullptr); }
  static void Full() {
    SetProfileWriteHook([](size_t, size_t) { return false; });
  }
  // Tools > Options, a prefix typed and OK.
  void OptionsOkWithPrefix(const char* prefix) {
    ScopedModalHandler handler([prefix](QDialog& dialog) {
      auto& d = dynamic_cast<frmOptions&>(dialog);
      d.Form_Activate();
      d.txtPrefix->setText(prefix);
      d.cmdOK_Click();
    });
    window->mnuToolsOptions_Click();
  }

  static constexpr const char* kStored =
      "[Hardware]\r\nModel=Cx\r\nMode=14\r\n[Save]\r\nPrefix=SITE\r\n[Measurement Loop]\r\nPeriod=30\r\n"
      "Unit (s,m,h,d)=m\r\n";
  std::unique_ptr<frmMain> window;
};

// OK in the Options dialog: a box names the file and why it is not written, the options
// are in force for the rest of the session, and the old file is whole.
TEST_F(SettingsNotWritten, OkInTheOptionsSaysSoInABoxAndTheOptionsStayInForce) {
  Full();
  OptionsOkWithPrefix("NORTH");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, SettingsPath() + "\r\n\r\nDestination disk drive is full.\r\n\r\n"
                                            "The options are in force until Velmar ends.");
  EXPECT_EQ(window->Options().Prefix, "NORTH");
  EXPECT_EQ(home.Read("Velmar.ini"), kStored);
  EXPECT_FALSE(std::filesystem::exists(home / "Velmar.log")) << "a box, not a fault-log entry";
}

// The same OK in a program the bus started, its window shown by the client: the client
// cannot answer the program's own box, so the fault log names the file and why instead.
TEST_F(SettingsNotWritten, OkInTheOptionsUnderAnAutomationStartSaysSoInTheFaultLog) {
  setStartMode(1);
  window->show();
  Full();
  OptionsOkWithPrefix("NORTH");
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
  EXPECT_EQ(window->Options().Prefix, "NORTH") << "in force all the same";
  EXPECT_EQ(home.Read("Velmar.ini"), kStored);
  EXPECT_NE(home.Read("Velmar.log").find(SettingsPath() + "\r\n\r\nDestination disk drive is full."),
            std::string::npos);
}

// OK in the Options dialog in the turn of its loop in which a signal decides the close, before
// the program has ended the dialog: nobody is left to answer a box, so the fault log names the
// file and why, and the program then closes.
TEST_F(SettingsNotWritten, OkInTheOptionsOnceTheCloseIsDecidedSaysSoInTheFaultLog) {
  Full();
  ScopedModalHandler handler([this](QDialog& dialog) {
    auto& options = dynamic_cast<frmOptions&>(dialog);
    QTimer::singleShot(0, &options, [this, &options] {
      options.txtPrefix->setText("NORTH");
      window->CloseBySignal();
      options.cmdOK_Click();
    });
    dialog.exec();
  });
  window->mnuToolsOptions_Click();
  EXPECT_EQ(window->Options().Prefix, "NORTH") << "taken all the same";
  for (int i = 0; i < 100 && !window->Unloaded(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(window->Unloaded()) << "the close made once the dialog has gone";
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
  EXPECT_EQ(home.Read("Velmar.ini"), kStored);
  // One entry for the OK, one for the close.
  const std::string log = home.Read("Velmar.log"), entry = SettingsPath() + "\r\n\r\nDestination disk drive is full.";
  size_t entries = 0;
  for (size_t at = log.find(entry); at != std::string::npos; at = log.find(entry, at + 1)) ++entries;
  EXPECT_EQ(entries, 2u) << log;
}

// A close, and the recent-file list of a setup just opened: no box (nobody waits for one),
// a line on stderr and an entry in the fault log naming the file and why; the old file is
// whole. A fault log that cannot be written either says its own reason on stderr.
// What the process writes to stderr meanwhile, through a pipe: no file, so a limit on the
// size of files cannot cut it.
class StderrThroughAPipe {
 public:
  StderrThroughAPipe() {
    std::fflush(stderr);
    int ends[2];
    if (::pipe(ends) != 0) return;
    mSaved = ::dup(2);
    ::dup2(ends[1], 2);
    ::close(ends[1]);
    mReader = std::thread([this, in = ends[0]] {
      char buffer[4096];
      for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;) mText.append(buffer, static_cast<size_t>(n));
      ::close(in);
    });
  }
  ~StderrThroughAPipe() { Text(); }
  // Everything written until now; stderr is the program's own again.
  const std::string& Text() {
    if (mSaved >= 0) {
      std::fflush(stderr);
      ::dup2(mSaved, 2);
      ::close(mSaved);
      mSaved = -1;
      mReader.join();
    }
    return mText;
  }

 private:
  int mSaved = -1;
  std::thread mReader;
  std::string mText;
};

TEST_F(SettingsNotWritten, ACloseOrTheRecentFileListSaysSoOnStderrAndInTheFaultLog) {
  constexpr rlim_t kLimit = 400;  // the settings file grows past it; the fault log is at it
  const std::string said = "velmar: " + SettingsPath() + " is not written: error 61 (";
  const std::string entry = SettingsPath() + "\r\n\r\nDestination disk drive is full.\r\n";
  const std::string earlier(kLimit, '=');
  struct Case {
    const char* what;
    bool faultLogFull;  // the kernel cuts every file at kLimit bytes, else the settings file alone
    std::function<void(frmMain&)> act;
    const char* source;
  } cases[] = {
      {"a close", false, [](frmMain& w) { w.close(); }, "modSettings.WriteSettingsFile"},
      {"a setup opened", false, [this](frmMain& w) { EXPECT_TRUE(w.OpenSetup(home / "demo.vms")); },
       "modRecent.AddRecentFile"},
      {"a close, the fault log full too", true, [](frmMain& w) { w.close(); }, "modSettings.WriteSettingsFile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!window) {
      window = std::make_unique<frmMain>();
      window->Form_Load("");
    }
    window->Options().Prefix = "NORTH";
    home.Write("Velmar.log", c.faultLogFull ? earlier : "");
    StderrThroughAPipe captured;
    {
      std::optional<test::FileSizeLimit> limit;
      if (c.faultLogFull)
        limit.emplace(kLimit);
      else
        Full();
      c.act(*window);
      SetProfileWriteHook(nullptr);
    }
    const std::string err = captured.Text();
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_NE(err.find(said + c.source + "): Disk full\n"), std::string::npos) << err;
    EXPECT_EQ(home.Read("Velmar.ini"), kStored);
    const std::string log = home.Read("Velmar.log");
    if (c.faultLogFull) {
      EXPECT_NE(err.find("velmar: the fault log is not written: error 61: " + (home / "Velmar.log") +
                         ": Disk full\n"),
                std::string::npos)
          << err;
      EXPECT_EQ(log.substr(0, kLimit), earlier);
    } else {
      EXPECT_NE(log.find(entry), std::string::npos) << log;
    }
    if (window->Unloaded()) window.reset();
  }
}

}  // namespace
}  // namespace vel
