// The main window: loading and unloading, the binding to the plug-in, the setup-file
// commands and the recent files, against the stand-in plug-in.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>
#include <sstream>

#include "app/RemoteControl.h"
#include "app/clsCommonDialog.h"
#include "app/ResultsGridModel.h"
#include "app/frmMain.h"
#include "app/modModes.h"
#include "app/modRecent.h"
#include "platform/win/Profile.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ModalSteps.h"

namespace vel {
namespace {

class MainWindow : public test::AppFixture {
 protected:
  // A window loaded from the settings file with a stored family.
  std::unique_ptr<frmMain> Loaded(const std::string& family, int mode, const std::string& commandLine = "") {
    home.Write("Velmar.ini", "[Hardware]\nModel=" + family + "\nMode=" + std::to_string(mode) + "\n");
    auto w = std::make_unique<frmMain>();
    w->Form_Load(commandLine);
    return w;
  }
  static std::shared_ptr<test::ITestSetupControl> Control(frmMain& w) { return test::ControlOf(w.Setup()); }
  static std::string Caption(frmMain& w) { return w.windowTitle().toStdString(); }
  // The family and mode of the settings file: "Ax 4".
  std::string StoredStandard() const {
    return GetPrivateProfileString("Hardware", "Model", "", SettingsPath()) + " " +
           GetPrivateProfileString("Hardware", "Mode", "", SettingsPath());
  }
  static std::string Unreadable(const std::string& path) {
    return path + "\r\n\r\nVelmar cannot read this file.  Either it is invalid, or it does not exist.\r\n\r\n";
  }
};

TEST_F(MainWindow, FirstStartBindsFamilyCxWhereAxIsNotThereAndTheSettingsNameIt) {
  Missing("Ax");
  UseStandIn("Cx");
  frmMain w;
  w.Form_Load("");
  EXPECT_EQ(dialogs, 1) << "the options dialog opens at the first start";
  EXPECT_TRUE(boxes.empty()) << "the missing family Ax is no error";
  ASSERT_TRUE(w.HasProcessObjects());
  EXPECT_EQ(Control(w)->Family(), "Cx");
  EXPECT_EQ(Control(w)->SetupMode(), vmATSC);
  EXPECT_EQ(w.Options().Model, "Cx") << "taken over by the dialog's OK";
  EXPECT_EQ(w.Options().Mode, 14);
  EXPECT_EQ(w.StatusPanel(1), "Ready");
  EXPECT_EQ(w.StatusPanel(3), "8VSB / ATSC");
  EXPECT_EQ(Caption(w), "Untitled - Velmar");
  EXPECT_EQ(w.AboutItem()->text().toStdString(), "About Velmar...");
  EXPECT_TRUE(std::filesystem::is_directory(home / "Logs"));
  EXPECT_NE(home.Read("Velmar.ini").find("[Hardware]\r\nModel=Cx\r\nMode=14\r\n"), std::string::npos);
}

TEST_F(MainWindow, FirstStartWithFamilyAxBindsItAndClearsTheFamilyForTheDialog) {
  UseStandIn("Ax");
  optionsAnswer = "Cancel";  // what the dialog sees is the point here
  std::string modelSeen = "unset";
  ScopedModalHandler seen([&](QDialog& d) {
    auto& o = dynamic_cast<frmOptions&>(d);
    modelSeen = o.Options->Model;
    o.Form_Activate();
    EXPECT_FALSE(o.cmdCancel->isEnabled()) << "no standard in effect: only OK ends the dialog";
    EXPECT_FALSE(o.cmdOK->isEnabled()) << "not before a standard is chosen";
    o.lvwStandards_Click(o.StandardRow("Ax4"));
    o.cmdOK_Click();
  });
  frmMain w;
  w.Form_Load("");
  EXPECT_EQ(modelSeen, "");
  EXPECT_EQ(Control(w)->Family(), "Ax");
  EXPECT_EQ(Control(w)->SetupMode(), vmQAM);
  EXPECT_EQ(w.StatusPanel(3), "QAM / DVB-C / J.83/A/C");
}

TEST_F(MainWindow, NoPluginAtAllLeavesTheWindowUnboundWithCommandsRefused) {
  Missing("Ax");
  Missing("Cx");
  frmMain w;
  w.Form_Load("");
  EXPECT_FALSE(w.HasProcessObjects());
  // One box for the start, one for the standard chosen in the options dialog.
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& box : boxes) {
    EXPECT_NE(box.text.find("The measurement plug-in of family \"Cx\" cannot be loaded."), std::string::npos);
    EXPECT_EQ(box.caption, "Velmar");
  }
  const std::string file = SetupFile("a.vms", "Cx", 14);
  EXPECT_FALSE(w.OpenSetup(file));
  EXPECT_FALSE(w.SaveSetup());
  EXPECT_TRUE(w.CanDiscardChanges());
  EXPECT_EQ(w.StatusPanel(3), "") << "no standard is in effect";
  w.Form_Unload();
  EXPECT_EQ(StoredStandard(), " ") << "the next start asks again";
}

// The first start that nobody sees, where no plug-in can be bound: nothing of the default
// standard it tried is shown or stored, and the next start is a first start again.
TEST_F(MainWindow, AnUnseenFirstStartThatBindsNothingStaysAFirstStart) {
  Missing("Ax");
  Missing("Cx");
  setStartMode(1);
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    frmMain w;
    w.Form_Load("");
    EXPECT_FALSE(w.HasProcessObjects());
    EXPECT_EQ(w.StatusPanel(3), "");
    w.Form_Unload();
    EXPECT_EQ(StoredStandard(), " ");
  }
}

// A stored family whose plug-in is not there (a typo, a family not built): the start's box
// says where the family is chosen and, with a setup on the command line, that it was not
// opened; the window and a client are refused the scans until a standard is bound.
TEST_F(MainWindow, AStoredFamilyWithoutPluginRefusesTheScansUntilAStandardIsBound) {
  UseStandIn("Cx");
  const std::string file = SetupFile("site.vms", "Cx", 14);
  const auto scans = [](frmMain& w) {
    return std::vector<QAction*>{w.SnapshotItem(), w.RunItem(), w.ToolButton("SingleMeasurement"),
                                 w.ToolButton("RepetitiveMeasurement")};
  };
  struct Unset {
    ~Unset() { setMainWindow(nullptr); }
  } unset;
  for (const std::string& commandLine : {std::string(), file}) {
    SCOPED_TRACE("command line \"" + commandLine + "\"");
    boxes.clear();
    auto w = Loaded("Zz", 14, commandLine);
    ASSERT_FALSE(w->HasProcessObjects());
    ASSERT_EQ(boxes.size(), 1u);
    const std::string& text = boxes[0].text;
    EXPECT_EQ(text.rfind("The measurement plug-in of family \"Zz\" cannot be loaded.\r\n\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("libVelprocZz.so"), std::string::npos) << text;
    EXPECT_NE(text.find("Tools > Options, on its Standard tab"), std::string::npos) << text;
    EXPECT_EQ(text.find("The setup " + file + " was not opened."),
              commandLine.empty() ? std::string::npos : text.size() - ("The setup " + file + " was not opened.").size())
        << text;
    EXPECT_EQ(Caption(*w), "Untitled - Velmar");
    for (QAction* a : scans(*w)) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();

    setMainWindow(w.get());
    auto rc = std::make_shared<RemoteControl>();
    EXPECT_EQ(rc->ScanSnapshot(), RCAR_FAILURE);
    EXPECT_EQ(rc->ScanRun(), RCAR_FAILURE);
    EXPECT_EQ(rc->FileOpen(file), RCAR_FAILURE);
    EXPECT_EQ(w->StatusPanel(1), "No measurement plug-in bound") << "nothing started, and the status says why";
    EXPECT_EQ(w->StatusPanel(3), "") << "the stored standard is not in effect";

    // The standard chosen in the options dialog binds its family, and the scans with it.
    bool cancel = true;
    w->ModelChange("Cx", vmATSC, cancel);
    EXPECT_FALSE(cancel);
    ASSERT_TRUE(w->HasProcessObjects());
    for (QAction* a : scans(*w)) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_EQ(w->StatusPanel(1), "Ready");
    EXPECT_EQ(w->StatusPanel(3), "8VSB / ATSC");
    EXPECT_EQ(rc->FileOpen(file), RCAR_SUCCESS);
    EXPECT_EQ(boxes.size(), 1u);
    setMainWindow(nullptr);
  }
  // Closed unbound, also after a standard whose plug-in is missing too was refused, the
  // settings keep the family they name for when its plug-in is there.
  Missing("Bx");
  auto w = Loaded("Zz", 14);
  bool cancel = false;
  w->ModelChange("Bx", vmDVBT, cancel);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(w->StatusPanel(3), "");
  w->Form_Unload();
  EXPECT_EQ(StoredStandard(), "Zz 14");
}

// A library found and refused at the start (a plug-in or the transport of another contract)
// is helped by the program's own folder, copied whole, not by another family; a transport is
// named as the settings file names it, whichever of its ports failed first.
TEST_F(MainWindow, ALibraryRefusedAtTheStartIsHelpedByTheProgramsFolderWhole) {
  const struct {
    const char* source;  // what creating the plug-in raised, and why
    std::string why;
    std::string says;  // the box's text before the note
  } cases[] = {
      {"VelprocZq.clsSupport", "/p/libVelprocZq.so was built for plug-in contract 9; this program takes contract 5",
       "The measurement plug-in of family \"Zq\" cannot be loaded.\r\n\r\nCannot create object "
       "\"VelprocZq.clsSupport\": /p/libVelprocZq.so was built for plug-in contract 9; this program takes contract 5"},
      {"Trasso.clsGPIB", "/p/libTrasso.so was built for plug-in contract 4; this program takes contract 5",
       "The transport \"Trasso.clsEthernet\" cannot be loaded: no measurement plug-in of family \"Zq\" is bound."
       "\r\n\r\n/p/libTrasso.so was built for plug-in contract 4; this program takes contract 5"},
  };
  struct Unregister {
    ~Unregister() { RegisterFactory("VelprocZq.clsSupport", {}); }
  } unregister;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    RegisterFactory("VelprocZq.clsSupport", [&c]() -> ComPtr { RaiseCannotCreate(c.source, c.why); });
    home.Write("Velmar.ini", "[Hardware]\nModel=Zq\nMode=14\n[Comms]\nRemote Control=Trasso.clsEthernet\n");
    boxes.clear();
    frmMain w;
    w.Form_Load("");
    EXPECT_FALSE(w.HasProcessObjects());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.says + "\r\n\r\nVelmar runs with the libraries of its own folder, as they were built "
                                      "together: copy or install that folder whole.");
  }
}

TEST_F(MainWindow, TheSettingsOfAFirstStartAreWrittenBackAtExit) {
  Missing("Ax");
  UseStandIn("Cx");
  auto w = std::make_unique<frmMain>();
  w->Form_Load("");
  const WindowPlacement p = w->Settings().Window;
  w->Form_Unload();
  const std::string text = home.Read("Velmar.ini");
  auto twips = [](double v) {
    std::ostringstream s;
    s << v;
    return s.str();
  };
  const std::string expected =
      "[Application]\r\nName=Velmar\r\nVersion=2.01\r\n"
      "\r\n[Hardware]\r\nModel=Cx\r\nMode=14\r\n"
      "\r\n[Comms]\r\nRemote Control=Trasso.clsGPIB\r\nComm Port=1\r\nBaud Rate=19200\r\nData Bits=8\r\nParity=N\r\n"
      "Stop Bits=1\r\nHandshaking=2\r\nBoard=0\r\nAddress=6\r\nIP Address=0.0.0.0\r\nPort=0\r\n"
      "\r\n[Layout]\r\nX Axis is Frequency=-1\r\nWindow State=0\r\nWindow Left=" +
      twips(p.Left) + "\r\nWindow Top=" + twips(p.Top) +
      "\r\nWindow Width=8625\r\nWindow Height=5835\r\n"
      "\r\n[Save]\r\nAuto Name=-1\r\nWarn If Exists=-1\r\nPrefix=VM\r\n"
      "\r\n[Measurement Loop]\r\nPeriod=0\r\nUnit (s,m,h,d)=s\r\n"
      "\r\n[Event Log]\r\nError Messages=True\r\nRemote Control Messages=False\r\nClear Log Files=True\r\n";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(w->Setup(), nullptr) << "the plug-in objects are released";
}

TEST_F(MainWindow, StoredFamilyIsBoundWithTheStoredConnectionSettings) {
  UseStandIn("Cx");
  home.Write("Velmar.ini",
             "[Hardware]\nModel=Cx\nMode=14\n[Comms]\nRemote Control=Trasso.clsEthernet\nIP Address=127.0.0.1\n"
             "Port=5025\n[Event Log]\nError Messages=False\n");
  frmMain w;
  w.Form_Load("");
  EXPECT_EQ(dialogs, 0);
  ASSERT_TRUE(w.HasProcessObjects());
  EXPECT_TRUE(Control(w)->HasParent());
  EXPECT_EQ(Control(w)->ResetCalls(), 1);
  EXPECT_EQ(w.Driver()->Settings()->Item("General.Remote Control")->Value().ToString(), "Trasso.clsEthernet");
  EXPECT_EQ(w.Driver()->Settings()->Item("General.TCP/IP.Remote Port")->Value().ToString(), "5025");
  EXPECT_NE(w.Support(), nullptr);
  IChronelLog log;
  EXPECT_FALSE(log.CategoryEnabled(1));
  EXPECT_FALSE(log.CategoryEnabled(3));
  EXPECT_FALSE(log.CategoryEnabled(4));
  EXPECT_FALSE(log.CategoryEnabled(5));
  EXPECT_EQ(log.LogFolder(), home / "Logs");
  EXPECT_EQ(log.FilterFile(), home / "Logs/filter.txt");
}

TEST_F(MainWindow, OldEventFilesGoAtStartWhenAskedTo) {
  UseStandIn("Cx");
  std::filesystem::create_directory(home / "Logs");
  home.Write("Logs/EVENT20250101.CSV", "x");
  home.Write("Logs/event20250102.csv", "x");
  home.Write("Logs/filter.txt", "5\n");
  auto w = Loaded("Cx", 14);
  EXPECT_FALSE(std::filesystem::exists(home / "Logs/EVENT20250101.CSV"));
  EXPECT_FALSE(std::filesystem::exists(home / "Logs/event20250102.csv"));
  EXPECT_TRUE(std::filesystem::exists(home / "Logs/filter.txt"));
}

TEST_F(MainWindow, TheCommandLineOpensItsFile) {
  UseStandIn("Cx");
  std::filesystem::create_directory(home / "My Setups");
  const std::string file = SetupFile("My Setups/a.vms", "Cx", 14);
  auto w = Loaded("Cx", 14, "/wq \"" + file + "\"");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(w->Setup()->FullPath(), file);
  EXPECT_EQ(Caption(*w), "a - Velmar");
  EXPECT_EQ(RecentFiles(), std::vector<std::string>{file});
  ASSERT_EQ(w->GridModel()->columnCount(), 4) << "the caption line and three channels";
  EXPECT_EQ(w->GridModel()->CellText(0, 0), "Type 3");
  EXPECT_EQ(w->GridModel()->CellText(1, 2), "4.2 ");
}

TEST_F(MainWindow, ARelativeCommandLinePathIsTakenToItsFullForm) {
  UseStandIn("Cx");
  const std::string file = SetupFile("rel.vms", "Cx", 14);
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(home.Path());
  auto w = Loaded("Cx", 14, "\"./rel.vms\"");
  std::filesystem::current_path(before);
  EXPECT_EQ(w->Setup()->FullPath(), std::filesystem::path(file).lexically_normal().string());
  EXPECT_EQ(RecentFiles(), std::vector<std::string>{w->Setup()->FullPath()});
}

TEST_F(MainWindow, CommandLinesOfBlanksOrSwitchesOpenNothingAndAMissingFileIsReported) {
  UseStandIn("Cx");
  for (const char* line : {"   ", "/ZwM", "/wq /ZWM  "}) {
    auto w = Loaded("Cx", 14, line);
    EXPECT_EQ(Control(*w)->LoadCalls(), 0) << line;
  }
  EXPECT_TRUE(boxes.empty());
  auto w = Loaded("Cx", 14, "/ZWM /ZWM");
  ASSERT_EQ(boxes.size(), 1u) << "the second switch stays as the file name";
  EXPECT_EQ(boxes[0].text, Unreadable("/ZWM"));
}

TEST_F(MainWindow, OpeningAFileOfAnotherFamilySwitchesFamily) {
  UseStandIn("Ax");
  UseStandIn("Cx");
  auto w = Loaded("Ax", 4);
  ASSERT_EQ(Control(*w)->Family(), "Ax");
  const std::string file = SetupFile("north.vms", "Cx", 14);
  EXPECT_TRUE(w->OpenSetup(file));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Control(*w)->Family(), "Cx");
  EXPECT_EQ(w->Options().Model, "Cx");
  EXPECT_EQ(w->Options().Mode, 14);
  EXPECT_EQ(w->StatusPanel(3), "8VSB / ATSC");
  EXPECT_EQ(Caption(*w), "north - Velmar");
  EXPECT_EQ(RecentFiles().front(), file);
  EXPECT_EQ(w->StatusPanel(1), "Ready");
}

TEST_F(MainWindow, OlderLayoutsPickTheirFamilyByVersion) {
  UseStandIn("Ax");
  UseStandIn("Cx");
  auto w = Loaded("Cx", 14);
  EXPECT_TRUE(w->OpenSetup(SetupFile("old.vms", "", 0, "Velmar", "1.4")));
  EXPECT_EQ(Control(*w)->Family(), "Ax");
  EXPECT_EQ(w->Options().Mode, 4);
  EXPECT_TRUE(w->OpenSetup(SetupFile("older.vms", "", 0, "Velmar", "1.6")));
  EXPECT_EQ(Control(*w)->Family(), "Cx");
  EXPECT_EQ(w->Options().Mode, 14);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindow, UnreadableFilesAreRefusedWithTheSetupKept) {
  UseStandIn("Cx");
  auto w = Loaded("Cx", 14);
  const std::string good = SetupFile("good.vms", "Cx", 14);
  ASSERT_TRUE(w->OpenSetup(good));
  const auto before = w->Setup();
  const std::vector<std::string> bad = {
      home / "missing.vms",
      SetupFile("other.vms", "Cx", 14, "Another Program"),
      SetupFile("nofamily.vms", "", 0, "Velmar", "1.0"),
  };
  for (const auto& f : bad) {
    boxes.clear();
    EXPECT_FALSE(w->OpenSetup(f)) << f;
    ASSERT_EQ(boxes.size(), 1u) << f;
    EXPECT_EQ(boxes[0].text, Unreadable(f));
    EXPECT_EQ(boxes[0].caption, "Velmar");
    EXPECT_EQ(boxes[0].buttons, vbExclamation);
    EXPECT_EQ(w->Setup(), before);
    EXPECT_EQ(Caption(*w), "good - Velmar");
  }
  boxes.clear();
  setStartMode(1);
  EXPECT_FALSE(w->OpenSetup(home / "missing.vms"));
  EXPECT_TRUE(boxes.empty()) << "no message box for an automation client";
}

// The file is read by new objects of the bound family; they refuse it in their own
// family's name once, are asked once more and the refusal stands (no endless repeat).
TEST_F(MainWindow, APluginThatKeepsRefusingInItsOwnNameEndsAsUnreadable) {
  int made = 0;
  UseStandIn("Cx", [&made](test::ITestSetupControl& c) {
    ++made;
    c.setRefuseAsOwnFamily(true);
  });
  auto w = Loaded("Cx", 14);
  const auto bound = w->Setup();
  const std::string file = SetupFile("loop.vms", "Cx", 14);
  EXPECT_FALSE(w->OpenSetup(file));
  EXPECT_EQ(made, 2) << "the window's objects, then the reader's";
  EXPECT_EQ(w->Setup(), bound);
  EXPECT_EQ(Control(*w)->LoadCalls(), 0) << "the bound setup is not read into";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Unreadable(file));
}

TEST_F(MainWindow, AFamilyWithoutPluginKeepsTheBindingAndIsReported) {
  UseStandIn("Cx");
  Missing("Bx");
  auto w = Loaded("Cx", 14);
  const auto before = w->Setup();
  EXPECT_FALSE(w->OpenSetup(SetupFile("t.vms", "Bx", 13)));
  EXPECT_EQ(w->Setup(), before);
  EXPECT_EQ(w->Options().Model, "Cx");
  EXPECT_EQ(w->Options().Mode, 14);
  EXPECT_EQ(w->StatusPanel(3), "8VSB / ATSC");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("family \"Bx\" cannot be loaded"), std::string::npos);
  // A family tag from a file never names a path.
  boxes.clear();
  EXPECT_FALSE(w->OpenSetup(SetupFile("evil.vms", "/../../tmp/x", 3)));
  EXPECT_EQ(w->Setup(), before);
  EXPECT_EQ(boxes.size(), 1u);
}

// A file whose family and standard no row of the standards table pairs is no setup any
// plug-in measures: refused before another family is bound.
TEST_F(MainWindow, AFamilyAndStandardThatDoNotBelongTogetherMakeTheFileUnreadable) {
  UseStandIn("Ax");
  UseStandIn("Cx");
  const struct {
    const char* model;
    int mode;
  } pairs[] = {{"Cx", 4}, {"Cx", 6}, {"Dx", 7}, {"Ex", 8}, {"Bx", 14}, {"Zx", 3}, {"Ax", 13}, {"Ax", 0}};
  auto w = Loaded("Ax", 4);
  const std::string good = SetupFile("good.vms", "Ax", 4);
  ASSERT_TRUE(w->OpenSetup(good));
  const auto before = w->Setup();
  for (const auto& p : pairs) {
    SCOPED_TRACE(std::string(p.model) + " " + std::to_string(p.mode));
    boxes.clear();
    const std::string file = SetupFile("wrong.vms", p.model, p.mode);
    EXPECT_FALSE(w->OpenSetup(file));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Unreadable(file));
    EXPECT_EQ(w->Setup(), before);
    EXPECT_EQ(Control(*w)->Family(), "Ax");
    EXPECT_EQ(w->Options().Model, "Ax");
    EXPECT_EQ(w->Options().Mode, 4);
    EXPECT_EQ(w->StatusPanel(3), "QAM / DVB-C / J.83/A/C");
    EXPECT_EQ(Caption(*w), "good - Velmar");
    EXPECT_EQ(RecentFiles().front(), good);
  }
  // A pair of the table still switches.
  EXPECT_TRUE(w->OpenSetup(SetupFile("right.vms", "Cx", 14)));
  EXPECT_EQ(Control(*w)->Family(), "Cx");
}

// A path longer than the system takes is refused at once, without a save question and
// without the plug-in asked to read it; its box is handed the whole path (the shown box
// shortens it: Remote.AnEndlessPathIsRefusedAtOnce).
TEST_F(MainWindow, APathLongerThanTheSystemTakesIsRefusedAtOnce) {
  UseStandIn("Cx");
  auto w = Loaded("Cx", 14);
  Control(*w)->setDirty(true);
  const int loads = Control(*w)->LoadCalls();
  const std::string path = "/" + std::string(4'000'000, 'a') + "/end.vms";
  EXPECT_FALSE(w->OpenSetup(path));
  EXPECT_EQ(Control(*w)->LoadCalls(), loads);
  ASSERT_EQ(boxes.size(), 1u) << "no save question";
  EXPECT_EQ(boxes[0].text.rfind(path + "\r\n\r\nVelmar cannot read this file.", 0), 0u);
  EXPECT_TRUE(w->Setup()->Dirty()) << "the setup kept as it was";
  boxes.clear();
  setStartMode(1);
  EXPECT_FALSE(w->OpenSetup(path));
  EXPECT_TRUE(boxes.empty());
}

// An error raised after another family's objects were bound, and a second one while the
// window goes back to the old objects: both are logged, the file is refused as unreadable
// and nothing reaches the caller.
TEST_F(MainWindow, AnErrorWhileTheOldBindingIsRestoredDoesNotEndTheProgram) {
  UseStandIn("Ax");
  UseStandIn("Cx", [](test::ITestSetupControl& c) { c.setRaiseIn("FullPath"); });
  auto w = Loaded("Ax", 4);
  const auto before = w->Setup();
  Control(*w)->setRaiseIn("FileTitle");
  const std::string file = SetupFile("north.vms", "Cx", 14);
  ::testing::internal::CaptureStderr();
  bool opened = true;
  EXPECT_NO_THROW(opened = w->OpenSetup(file));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(opened);
  EXPECT_NE(err.find("velmar: Open: the window's plug-in cannot be bound again: FileTitle fails"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("velmar: Open: " + file + ": FullPath fails"), std::string::npos) << err;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Unreadable(file));
  EXPECT_EQ(w->Setup(), before);
  EXPECT_EQ(w->Options().Model, "Ax");
}

TEST_F(MainWindow, SaveGoesToSaveAsWithoutAFileOrWhenItFails) {
  UseStandIn("Cx");
  auto w = Loaded("Cx", 14);
  fileAnswers = {""};  // cancelled
  EXPECT_FALSE(w->SaveSetup());
  EXPECT_EQ(fileDialogs, std::vector<std::string>{"Save As (save)"});
  const std::string target = home / "saved";
  fileAnswers = {target};
  EXPECT_TRUE(w->SaveSetup());
  EXPECT_EQ(w->Setup()->FullPath(), target + ".vms") << "the default extension";
  EXPECT_EQ(Caption(*w), "saved - Velmar");
  EXPECT_EQ(RecentFiles().front(), target + ".vms");
  EXPECT_EQ(w->FileDialog().InitDir, home.Path());
  fileDialogs.clear();
  EXPECT_TRUE(w->SaveSetup());
  EXPECT_TRUE(fileDialogs.empty()) << "a setup with a file saves to it";
  Control(*w)->setSaveFails(true);
  fileAnswers = {""};
  EXPECT_FALSE(w->SaveSetup());
  EXPECT_EQ(fileDialogs.size(), 1u);
}

// A setup without a file is saved where Save As opens, the program folder, whatever folder
// the program was started from: a bare name typed there names a file of that folder.
TEST_F(MainWindow, ASetupWithoutAFileSavedUnderABareNameGoesToTheProgramFolder) {
  SKIP_UNLESS_PLUGINS_FOUND("Cx");
  test::TempFolder started;
  struct InFolder {
    std::filesystem::path before = std::filesystem::current_path();
    explicit InFolder(const std::string& folder) { std::filesystem::current_path(folder); }
    ~InFolder() { std::filesystem::current_path(before); }
  } in(started.Path());
  auto w = Loaded("Cx", 14);
  ASSERT_EQ(Caption(*w), "Untitled - Velmar");
  clsCommonDialog::SetHandler({});  // Qt's own file dialog, typed into
  std::string shownIn;
  test::ModalSteps steps({[&](QWidget* window) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    ASSERT_TRUE(dialog) << window->metaObject()->className();
    shownIn = dialog->directory().absolutePath().toStdString();
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("fresh"));
    static_cast<QDialog*>(dialog)->accept();
  }});
  EXPECT_TRUE(w->SaveSetup());
  EXPECT_EQ(steps.Done(), 1u);
  EXPECT_EQ(shownIn, home.Path());
  EXPECT_EQ(w->Setup()->FullPath(), home / "fresh.vms");
  EXPECT_TRUE(std::filesystem::exists(home / "fresh.vms"));
  EXPECT_FALSE(std::filesystem::exists(started / "fresh.vms"));
}

TEST_F(MainWindow, CancellingTheSaveQuestionStopsNewOpenAndClose) {
  UseStandIn("Cx");
  auto w = Loaded("Cx", 14);
  const auto before = w->Setup();
  Control(*w)->setDirty(true);
  answers = {vbCancel, vbCancel, vbCancel, vbCancel};
  w->mnuFileNewSetup_Click();
  EXPECT_FALSE(w->OpenSetup(SetupFile("a.vms", "Cx", 14)));
  w->DropFiles({home / "a.vms"});
  w->close();
  EXPECT_EQ(w->Setup(), before);
  EXPECT_FALSE(w->Unloaded());
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text, "The settings in the Untitled file have changed.\r\n\r\nDo you want to save the changes?");
  EXPECT_EQ(boxes[0].buttons, vbExclamation | vbYesNoCancel);
  // No: the change is dropped.
  answers = {vbNo};
  EXPECT_TRUE(w->OpenSetup(home / "a.vms"));
  EXPECT_NE(w->Setup().get(), nullptr);
}

TEST_F(MainWindow, NewGivesAFreshSetupAndOpensTheSetupDialog) {
  UseStandIn("Cx");
  auto w = Loaded("Cx", 14);
  ASSERT_TRUE(w->OpenSetup(SetupFile("a.vms", "Cx", 14)));
  const auto before = w->Setup();
  w->mnuFileNewSetup_Click();
  EXPECT_NE(w->Setup(), before);
  EXPECT_EQ(Caption(*w), "Untitled - Velmar");
  EXPECT_EQ(Control(*w)->EditCalls(), 1);
}

TEST_F(MainWindow, OpenUsesTheFileDialogAndLocalSettingsGoOff) {
  UseStandIn("Cx");
  auto w = Loaded("Cx", 14);
  const std::string file = SetupFile("a.vms", "Cx", 14);
  w->mnuScanUseLocal_Click();
  ASSERT_TRUE(w->UseLocalSettings());
  fileAnswers = {file};
  w->mnuFileOpenSetup_Click();
  EXPECT_EQ(fileDialogs, std::vector<std::string>{"Open (open)"});
  EXPECT_EQ(w->Setup()->FullPath(), file);
  EXPECT_FALSE(w->UseLocalSettings());
  w->mnuScanUseLocal_Click();
  EXPECT_FALSE(w->OpenSetup(home / "missing.vms"));
  EXPECT_FALSE(w->UseLocalSettings()) << "also when the file was not read";
}

TEST_F(MainWindow, RecentMenuShowsShortenedPathsAndOpensThem) {
  UseStandIn("Cx");
  const std::string deep = "Measurement Data/Channel Setups";
  std::filesystem::create_directories(home / deep);
  const std::string a = SetupFile(deep + "/North.vms", "Cx", 14);
  const std::string b = SetupFile("b&c.vms", "Cx", 14);
  auto w = Loaded("Cx", 14);
  EXPECT_FALSE(w->RecentItem(0)->isVisible());
  ASSERT_TRUE(w->OpenSetup(a));
  ASSERT_TRUE(w->OpenSetup(b));
  EXPECT_TRUE(w->RecentItem(0)->isVisible());
  // b whole where the test's folder leaves its path within 40 characters, else shortened
  // as any longer path is; its own ampersand doubled either way.
  EXPECT_EQ(w->RecentItem(1)->text().toStdString(), "&1 " + DoubleAmpersands(ShortenPath(b, 40)));
  EXPECT_EQ(w->RecentItem(2)->text().toStdString(), "&2 " + ShortenPath(a, 40));
  EXPECT_FALSE(w->RecentItem(3)->isVisible());
  w->mnuFileRecent_Click(2);
  EXPECT_EQ(w->Setup()->FullPath(), a);
  EXPECT_EQ(RecentFiles().front(), a);
}

TEST_F(MainWindow, DroppedFoldersAreRefusedAndOnlyTheFirstFileCounts) {
  UseStandIn("Cx");
  auto w = Loaded("Cx", 14);
  std::filesystem::create_directory(home / "folder");
  w->DropFiles({home / "folder", SetupFile("a.vms", "Cx", 14)});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, home / "folder" + "\r\n\r\nThis is a directory and cannot be read by Velmar");
  EXPECT_EQ(Control(*w)->LoadCalls(), 0);
  w->DropFiles({home / "a.vms", SetupFile("b.vms", "Cx", 14)});
  EXPECT_EQ(w->Setup()->FullPath(), home / "a.vms");
}

TEST_F(MainWindow, ChangingTheStandardAndBackBringsTheFormerObjectsBack) {
  UseStandIn("Ax");
  UseStandIn("Cx");
  auto w = Loaded("Cx", 14);
  ASSERT_TRUE(w->OpenSetup(SetupFile("a.vms", "Cx", 14)));
  auto original = w->Setup();
  Control(*w)->setDirty(true);
  ScopedModalHandler dialog([&](QDialog& d) {
    bool cancel = true;
    answers = {vbNo};
    w->ModelChange("Ax", vmQAM, cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(Control(*w)->Family(), "Ax");
    EXPECT_EQ(w->StatusPanel(3), "QAM / DVB-C / J.83/A/C");
    w->ModelChange("Cx", vmATSC, cancel);
    EXPECT_FALSE(cancel);
    dynamic_cast<frmOptions&>(d).cmdCancel_Click();
  });
  w->mnuToolsOptions_Click();
  EXPECT_EQ(w->Setup(), original);
  EXPECT_EQ(Caption(*w), "a - Velmar");
  EXPECT_TRUE(w->Setup()->Dirty()) << "the setup comes back with its unsaved changes";
}

// The options dialog holds the objects it opened with and edits the bound driver's
// connection settings: a file an automation client asks for while it is open is refused,
// and the dialog's Cancel and OK find the binding they expect.
TEST_F(MainWindow, NoFileOpensWhileTheOptionsDialogIsOpen) {
  UseStandIn("Ax");
  UseStandIn("Cx");
  auto w = Loaded("Cx", 14);
  ASSERT_TRUE(w->OpenSetup(SetupFile("a.vms", "Cx", 14)));
  setMainWindow(w.get());
  RemoteControl client;
  const auto original = w->Setup();
  const std::string same = SetupFile("b.vms", "Cx", 14);
  const std::string other = SetupFile("c.vms", "Ax", 4);
  for (const std::string answer : {"Cancel", "OK"}) {
    SCOPED_TRACE(answer);
    test::ModalSteps steps({[&](QWidget* dialog) {
      for (const std::string& file : {same, other}) {
        EXPECT_EQ(client.FileOpen(file), RCAR_FAILURE) << file;
        EXPECT_EQ(w->Setup(), original);
      }
      auto* options = qobject_cast<frmOptions*>(dialog);
      ASSERT_TRUE(options) << dialog->metaObject()->className();
      (answer == "OK" ? options->cmdOK : options->cmdCancel)->click();
    }});
    w->mnuToolsOptions_Click();
    EXPECT_EQ(steps.Done(), 1u);
    EXPECT_EQ(w->Setup(), original);
    EXPECT_EQ(Caption(*w), "a - Velmar");
    EXPECT_EQ(w->Options().Model, "Cx");
    EXPECT_EQ(RecentFiles().front(), home / "a.vms");
    EXPECT_TRUE(boxes.empty());
  }
  setMainWindow(nullptr);
}

TEST_F(MainWindow, ClosingWritesTheSettingsOnceAndTheSetupsAreReleased) {
  UseStandIn("Cx");
  auto w = Loaded("Cx", 14);
  std::weak_ptr<ISetup> setup = w->Setup();
  w->close();
  EXPECT_TRUE(w->Unloaded());
  EXPECT_TRUE(setup.expired());
  EXPECT_NE(home.Read("Velmar.ini").find("[Event Log]"), std::string::npos);
}

TEST_F(MainWindow, AMinimisedWindowIsStoredNormalAndAMaximisedOneAsSuch) {
  UseStandIn("Cx");
  home.Write("Velmar.ini", "[Hardware]\nModel=Cx\nMode=14\n[Layout]\nWindow State=2\nWindow Left=300\n"
                           "Window Top=600\nWindow Width=6000\nWindow Height=4500\n");
  frmMain w;
  w.Form_Load("");
  EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
  w.WriteSettings(SS_LAYOUT);
  EXPECT_NE(home.Read("Velmar.ini").find("Window State=2\nWindow Left=300\nWindow Top=600\nWindow Width=6000\n"
                                         "Window Height=4500\n"),
            std::string::npos);
  WindowPlacement minimised = w.Settings().Window;
  minimised.State = 1;
  w.ApplyPlacement(minimised);
  w.WriteSettings(SS_LAYOUT);
  EXPECT_NE(home.Read("Velmar.ini").find("Window State=0\n"), std::string::npos);
  EXPECT_FALSE(w.windowState() & Qt::WindowMinimized);
}

// The demo that scripts/run opens, with the real plug-in of family Cx where it is built.
TEST_F(MainWindow, TheDemoSetupLoadsWithTheFamilyCxPlugin) {
  SKIP_UNLESS_PLUGINS_FOUND("Cx");
  std::filesystem::copy_file(test::DemoFile("demo.vms"), home / "demo.vms");
  auto w = Loaded("Cx", 14, home / "demo.vms");
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  ASSERT_TRUE(w->HasProcessObjects());
  EXPECT_EQ(Caption(*w), "demo - Velmar");
  EXPECT_EQ(w->Setup()->ListSize(), 4);
  EXPECT_EQ(w->GridModel()->columnCount(), 5);
  EXPECT_EQ(w->GridModel()->CellText(1, 0), "Pilot Frequency (MHz)");
}

// A DVB-T setup opened while family Cx is bound, with the real plug-ins where they are
// built: the window takes the family Bx plug-in and its driver.
TEST_F(MainWindow, ADvbTSetupOpenedUnderFamilyCxBindsTheFamilyBxPlugin) {
  SKIP_UNLESS_PLUGINS_FOUND("Cx", "Bx");
  std::filesystem::copy_file(test::DemoFile("demo_bx.vms"), home / "dvbt.vms");
  auto w = Loaded("Cx", 14);
  ASSERT_TRUE(w->HasProcessObjects());
  EXPECT_EQ(w->Setup()->Last(), 57);
  EXPECT_TRUE(w->OpenSetup(home / "dvbt.vms"));
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_EQ(w->Options().Model, "Bx");
  EXPECT_EQ(w->Options().Mode, 13);
  EXPECT_EQ(w->StatusPanel(3), "OFDM / DVB-T");
  EXPECT_EQ(Caption(*w), "dvbt - Velmar");
  ASSERT_TRUE(w->HasProcessObjects());
  EXPECT_EQ(w->Setup()->Last(), 59);
  EXPECT_EQ(w->Setup()->LastFixed(), 14);
  EXPECT_EQ(w->Setup()->ListSize(), 4);
  EXPECT_EQ(w->Setup()->Mode(), vmDVBT);
  EXPECT_EQ(w->GridModel()->CellText(1, 0), "Center Frequency (MHz)");
}

// A setup of either QAM family opened while family Cx is bound, with the real plug-ins
// where they are built: the window takes that family's plug-in and the setup's standard;
// a setup of the other QAM family then switches again, and one of family Dx's other
// standard binds that standard, in the setup and in the settings.
TEST_F(MainWindow, QamSetupsOpenedSwitchToTheirFamilysPlugin) {
  SKIP_UNLESS_PLUGINS_FOUND("Cx", "Ex", "Dx");
  std::filesystem::copy_file(test::DemoFile("demo_ex.vms"), home / "cable.vms");
  std::filesystem::copy_file(test::DemoFile("demo_dx.vms"), home / "dvbc.vms");
  std::string annexC = home.Read("dvbc.vms");
  ASSERT_NE(annexC.find("Mode=6"), std::string::npos);
  home.Write("annex_c.vms", annexC.replace(annexC.find("Mode=6"), 6, "Mode=8"));
  struct Row {
    const char* file;
    const char* model;
    int32_t mode;
    const char* standard;
    const char* caption22;
  } rows[] = {
      {"cable.vms", "Ex", 7, "QAM / DVB-C / J.83/B", "Seg Err Ratio"},
      {"dvbc.vms", "Dx", 6, "QAM / DVB-C / J.83/A", "Packet Err Ratio"},
      {"annex_c.vms", "Dx", 8, "QAM / DVB-C / J.83/C", "Packet Err Ratio"},
  };
  auto w = Loaded("Cx", 14);
  ASSERT_TRUE(w->HasProcessObjects());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    EXPECT_TRUE(w->OpenSetup(home / r.file));
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_EQ(w->Options().Model, r.model);
    EXPECT_EQ(w->Options().Mode, r.mode);
    EXPECT_EQ(w->StatusPanel(3), r.standard);
    ASSERT_TRUE(w->HasProcessObjects());
    EXPECT_EQ(w->Setup()->Last(), 55);
    EXPECT_EQ(w->Setup()->Caption(22), r.caption22);
    EXPECT_EQ(w->Setup()->ListSize(), 4);
    EXPECT_EQ(static_cast<int32_t>(w->Setup()->Mode()), r.mode);
    EXPECT_EQ(w->GridModel()->CellText(1, 0), "Center Frequency (MHz)");
    w->WriteSettings(SS_ALL);
    EXPECT_EQ(StoredStandard(), std::string(r.model) + " " + std::to_string(r.mode));
  }
}

// A DVB-C setup opened while family Cx is bound: the window takes the family Ax plug-in.
TEST_F(MainWindow, ADvbCSetupOpenedUnderFamilyCxBindsTheFamilyAxPlugin) {
  SKIP_UNLESS_PLUGINS_FOUND("Cx", "Ax");
  std::filesystem::copy_file(test::DemoFile("demo_ax.vms"), home / "dvbc.vms");
  auto w = Loaded("Cx", 14);
  ASSERT_TRUE(w->HasProcessObjects());
  EXPECT_TRUE(w->OpenSetup(home / "dvbc.vms"));
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_EQ(w->Options().Model, "Ax");
  EXPECT_EQ(w->Options().Mode, 4);
  EXPECT_EQ(Caption(*w), "dvbc - Velmar");
  ASSERT_TRUE(w->HasProcessObjects());
  EXPECT_EQ(w->Setup()->Last(), 30);
  EXPECT_EQ(w->Setup()->LastFixed(), 12);
  EXPECT_EQ(w->Setup()->ListSize(), 4);
  EXPECT_EQ(w->Setup()->Mode(), vmQAM);
  EXPECT_EQ(w->GridModel()->CellText(1, 0), "Center Frequency (MHz)");
  EXPECT_EQ(w->StatusPanel(3), "QAM / DVB-C / J.83/A/C");
  // And back: a family Cx file binds family Cx again, with no question about changes.
  std::filesystem::copy_file(test::DemoFile("demo.vms"), home / "demo.vms");
  EXPECT_TRUE(w->OpenSetup(home / "demo.vms"));
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_EQ(w->Options().Model, "Cx");
  EXPECT_EQ(w->StatusPanel(3), "8VSB / ATSC");
  EXPECT_EQ(w->Setup()->Last(), 57);
  EXPECT_TRUE(w->OpenSetup(home / "dvbc.vms"));
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  w->WriteSettings(SS_ALL);
  EXPECT_EQ(StoredStandard(), "Ax 4");
}

}  // namespace
}  // namespace vel

namespace vel {
namespace {

// What a user sees of the window and what it is bound to.
struct WindowState {
  std::string caption, status, standard, model;
  int32_t mode = 0;
  std::shared_ptr<ISetup> setup;
  std::shared_ptr<ISupport> support;
  std::string file;
  int32_t channels = 0;
  bool dirty = false;
  std::vector<std::string> cells;
  bool operator==(const WindowState&) const = default;
};

WindowState StateOf(frmMain& w) {
  WindowState s{w.windowTitle().toStdString(), w.StatusPanel(1), w.StatusPanel(3), w.Options().Model,
                w.Options().Mode, w.Setup(), w.Support(), w.Setup()->FullPath(),
                w.Setup()->ListSize(), w.Setup()->Dirty(), {}};
  for (int r = 0; r < w.GridModel()->rowCount(); ++r)
    for (int c = 0; c < w.GridModel()->columnCount(); ++c) s.cells.push_back(w.GridModel()->CellText(r, c));
  return s;
}

// The demo setup `demo` ("demo_ax.vms"; "demo.vms" is family Cx's) in the test's folder
// under its own name, and as `name` with the value of each key given replaced where the
// key first stands.
using KeyValues = std::vector<std::pair<std::string, std::string>>;
std::string EditedDemo(test::TempFolder& home, const std::string& demo, const std::string& name,
                       const KeyValues& values) {
  if (!std::filesystem::exists(home / demo)) std::filesystem::copy_file(test::DemoFile(demo), home / demo);
  std::string edited = home.Read(demo);
  for (const auto& [key, value] : values) {
    const auto at = edited.find("\n" + key + "=");
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos) continue;
    const auto from = at + key.size() + 2;
    edited.replace(from, edited.find_first_of("\r\n", from) - from, value);
  }
  home.Write(name, edited);
  return home / name;
}

// A demo setup edited so that no plug-in reads it, with the real plug-ins where they are
// built: its family and standard do not belong together as its family's plug-in reads
// them, or (Bx with its own standard; a standard out of the integer range) the plug-in
// raises while reading it. Every path a user opens it by, in a window bound to the demo's
// family, shows the unreadable-file box and keeps the window, its plug-in and the
// settings' family and standard; an automation client gets no box.
TEST_F(MainWindow, AFileNoFamilyCanReadGetsOneAnswerOnEveryPathAndLeavesTheWindowAsItWas) {
  SKIP_UNLESS_PLUGINS_FOUND("Ax", "Bx", "Cx", "Dx", "Ex");
  const struct {
    const char* name;
    const char* demo;
    const char* family;  // the window's, and the demo's
    int mode;
    KeyValues edits;
  } rows[] = {
      {"Bx4", "demo_ax.vms", "Ax", 4, {{"Model", "Bx"}}},
      {"Dx4", "demo_ax.vms", "Ax", 4, {{"Model", "Dx"}}},
      {"Ex4", "demo_ax.vms", "Ax", 4, {{"Model", "Ex"}}},
      {"Bx13", "demo_ax.vms", "Ax", 4, {{"Model", "Bx"}, {"Mode", "13"}}},
      // Standards that read as no number, or as another one than a decimal reading gives.
      {"hex", "demo.vms", "Cx", 14, {{"Mode", "&HE"}}},
      {"exponent", "demo.vms", "Cx", 14, {{"Mode", "1.4e1"}}},
      {"huge", "demo.vms", "Cx", 14, {{"Mode", "1e400"}}},
      {"out of range", "demo.vms", "Cx", 14, {{"Mode", "10000000000"}}},
      {"empty Cx", "demo.vms", "Cx", 14, {{"Mode", ""}}},
      {"empty Ax", "demo_ax.vms", "Ax", 4, {{"Mode", ""}}},
      // Family Dx reads its [Hardware] whatever the version says.
      {"Dx 1.4", "demo_dx.vms", "Dx", 6, {{"Version", "1.4"}, {"Mode", "4"}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    boxes.clear();
    const std::string edited = EditedDemo(home, r.demo, std::string("edited_") + r.name + ".vms", r.edits);
    const std::string standard = std::string(r.family) + " " + std::to_string(r.mode);
    // The command line of a program that starts bound to the demo's family.
    auto fresh = Loaded(r.family, r.mode);
    const WindowState untitled = StateOf(*fresh);
    boxes.clear();
    auto started = Loaded(r.family, r.mode, edited);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Unreadable(edited));
    WindowState seen = StateOf(*started);
    seen.setup = untitled.setup;
    seen.support = untitled.support;
    EXPECT_TRUE(seen == untitled) << "caption now " << Caption(*started) << ", standard " << started->StatusPanel(3);
    started->WriteSettings(SS_ALL);
    EXPECT_EQ(StoredStandard(), standard);

    auto w = Loaded(r.family, r.mode, home / r.demo);
    ASSERT_TRUE(w->HasProcessObjects());
    ASSERT_EQ(Caption(*w), std::filesystem::path(r.demo).stem().string() + " - Velmar");
    const WindowState before = StateOf(*w);
    const int16_t last = w->Setup()->Last();
    vel::AddRecentFile(edited);
    w->BuildRecentMenu();
    const std::vector<std::pair<const char*, std::function<void()>>> paths = {
        {"Open", [&] { fileAnswers = {edited}; w->mnuFileOpenSetup_Click(); }},
        {"recent file", [&] { w->mnuFileRecent_Click(1); }},
        {"drop", [&] { w->DropFiles({edited}); }},
        {"OpenSetup", [&] { EXPECT_FALSE(w->OpenSetup(edited)); }},
    };
    for (const auto& [what, open] : paths) {
      SCOPED_TRACE(what);
      boxes.clear();
      open();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, Unreadable(edited));
      EXPECT_TRUE(StateOf(*w) == before) << "caption now " << Caption(*w) << ", standard " << w->StatusPanel(3);
    }
    boxes.clear();
    setStartMode(1);
    EXPECT_FALSE(w->OpenSetup(edited));
    setStartMode(0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(StateOf(*w) == before);
    EXPECT_EQ(w->Setup()->Last(), last) << "the demo's setup";
    EXPECT_EQ(static_cast<int32_t>(w->Setup()->Mode()), r.mode);
    w->WriteSettings(SS_ALL);
    EXPECT_EQ(StoredStandard(), standard);
  }
}

// The Ax demo edited to name family Cx, whose plug-in would read it under the Ax standard:
// unreadable, over the bus and on the command line, with the window and the settings kept.
TEST_F(MainWindow, TheAxDemoEditedToNameFamilyCxIsUnreadable) {
  SKIP_UNLESS_PLUGINS_FOUND("Ax", "Cx");
  const std::string edited = EditedDemo(home, "demo_ax.vms", "wrong_cx.vms", {{"Model", "Cx"}});
  auto w = Loaded("Ax", 4, home / "demo_ax.vms");
  ASSERT_EQ(Caption(*w), "demo_ax - Velmar");
  const WindowState before = StateOf(*w);
  setMainWindow(w.get());
  setStartMode(1);
  auto rc = std::make_shared<RemoteControl>();
  EXPECT_EQ(rc->FileOpen(edited), RCAR_FAILURE);
  setStartMode(0);
  setMainWindow(nullptr);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(StateOf(*w) == before) << "caption now " << Caption(*w) << ", standard " << w->StatusPanel(3);
  EXPECT_EQ(w->Setup()->Last(), 30);
  EXPECT_EQ(static_cast<int32_t>(w->Setup()->Mode()), 4);
  w->WriteSettings(SS_ALL);
  EXPECT_EQ(StoredStandard(), "Ax 4");
  // The next open asks nothing: no change was made.
  EXPECT_TRUE(w->OpenSetup(home / "demo_ax.vms"));
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);

  auto started = Loaded("Ax", 4, edited);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Unreadable(edited));
  EXPECT_EQ(Caption(*started), "Untitled - Velmar");
  EXPECT_EQ(started->StatusPanel(3), "QAM / DVB-C / J.83/A/C");
}

}  // namespace
}  // namespace vel
