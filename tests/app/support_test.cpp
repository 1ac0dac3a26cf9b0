// The support dialog and the fault log: the information block and its texts, the entry
// format of the fault log and the call-back that writes it, the buttons that open the
// logs, and the operating system's version text.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>

#include <cstdlib>
#include <filesystem>

#include "app/frmMain.h"
#include "app/frmSupport.h"
#include "app/modFaultLog.h"
#include "app/modGetWindowsVersion.h"
#include "app/modShell.h"
#include "platform/eventlog/ChronelLog.h"
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ScopedPath.h"
#include "tests/common/FileSizeLimit.h"

namespace vel {
namespace {

// Drives the real forms and functions and compares exact text: the bytes of Velmar.log in `home`,
// the message boxes collected in `boxes`, and the programs the buttons would start, collected in
// `started`. A virtual clock fixes the time stamps. Settings are written before Form_Load, and the
// dialog is used either directly or through the main form's menu, where a handler plays the user.
// The text builders are tested apart, with tables of input and result.
const std::string kRule(40, '=');

using test::ScopedPath;

struct Started {
  std::string program;
  std::vector<std::string> args;
};

class Support : public test::AppFixture {
 protected:
  Support()
      : mStarter([this](const std::string& program, const std::vector<std::string>& args) {
          // Records the call and runs nothing; the code under test takes startAnswer as the
          // starter's result.
          started.push_back({program, args});
          return startAnswer;
        }) {}

  std::vector<Started> started;
  bool startAnswer = true;
  test::TempFolder bin;

 private:
  // Declared last, so that it is destroyed first: its lambda writes into the members above through
  // `this`.
  ScopedProgramStarter mStarter;
};

TEST_F(Support, FaultLogEntriesAreAppendedInTheirExactForm) {
  ScopedVirtualClock clock(DateSerial(2025, 3, 5) + TimeSerial(14, 5, 9));
  EXPECT_EQ(FaultLogPath(), home / "Velmar.log");
  WriteFaultLog("Remote control interrupted");
  // The 61 seconds carry into the minute: 14:05:09 becomes 14:06:10 in the second entry.
  clock->Advance(61);
  WriteFaultLog("Line one\r\nLine two");
  // An entry is a line end, the time with the day first, a blank line, the text, a blank line and
  // the rule. Line ends within the text stay as given, and the second entry follows the first
  // directly.
  EXPECT_EQ(home.Read("Velmar.log"),
            "\r\n05/03/2025 14:05:09\r\n\r\nRemote control interrupted\r\n\r\n" + kRule + "\r\n" +
                "\r\n05/03/2025 14:06:10\r\n\r\nLine one\r\nLine two\r\n\r\n" + kRule + "\r\n");
}

// The error names the log and the real reason, so that whoever reports it says why.
TEST_F(Support, AFaultLogThatCannotBeWrittenRaisesToTheCaller) {
  struct Case {
    const char* what;
    std::string folder;
    int32_t number;
    std::string description;
  } cases[] = {
      {"a missing folder", home / "no such folder", 76, home / "no such folder/Velmar.log: Path not found"},
      {"a full disk", home.Path(), 61, home / "Velmar.log: Disk full"},
  };
  // The log starts at exactly the limit set below, 100 bytes, so the full-disk row cannot add even
  // one byte of an entry.
  home.Write("Velmar.log", std::string(100, '='));
  // The last row names `home` itself, so VELMAR_HOME points there again when the loop ends.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::setenv("VELMAR_HOME", c.folder.c_str(), 1);
    test::FileSizeLimit full(100);
    try {
      WriteFaultLog("lost");
      ADD_FAILURE() << "no error";
    } catch (const VelError& e) {
      EXPECT_EQ(e.Number(), c.number);
      EXPECT_EQ(e.Description(), c.description);
    }
  }
  EXPECT_EQ(home.Read("Velmar.log"), std::string(100, '=')) << "the entries already there are not touched";
}

// Three ways through ErrInfo: log only answers yes without asking, the normal call returns the
// user's answer, and a stop returns 0 with neither entry nor box.
TEST_F(Support, ErrInfoLogsItsReportAndAsksUnlessLogOnlyOrStopping) {
  ScopedVirtualClock clock(DateSerial(2025, 3, 5) + TimeSerial(9, 0, 0));
  UseStandIn("Cx");
  home.Write("Velmar.ini", "[Hardware]\nModel=Cx\nMode=14\n");
  frmMain w;
  w.Form_Load("");
  const std::string report =
      "Fault Description:         Link lost\r\n\r\nFirmware Version:         \r\nSoftware Version:         2.01";
  EXPECT_EQ(w.ErrInfo("Link lost", true), vbYes);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(home.Read("Velmar.log"), "\r\n05/03/2025 09:00:00\r\n\r\n" + report + "\r\n\r\n" + kRule + "\r\n");

  answers = {vbNo};
  EXPECT_EQ(w.ErrInfo("Link lost", false), vbNo);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, report +
                               "\r\n\r\nIf you require support, please send us this information.\r\n\r\n"
                               "For contact details, choose Technical Support from the Help menu.\r\n\r\n"
                               "Do you wish to continue?");
  EXPECT_EQ(boxes[0].caption, "Communications Fault");
  EXPECT_EQ(boxes[0].buttons, vbQuestion | vbYesNo);

  // The form is not handed this object, so the stop reaches it through state the two share.
  IPaceletState run;
  run.Stop();
  const std::string before = home.Read("Velmar.log");
  EXPECT_EQ(w.ErrInfo("Link lost", false), 0);
  run.Reset();
  EXPECT_EQ(home.Read("Velmar.log"), before) << "nothing logged during a stop";
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(Support, InformationBlockLines) {
  struct Case {
    std::string serial, firmware, options, os, route, expected;
  };
  const std::string head = "Velmar Version:  2.01\r\n";
  // Stands in place of the firmware or the options, whichever is missing, and appears once when
  // both are.
  const std::string details = "Kor Details:             Press PRESET:SERVICE:BOARD INFO\r\n";
  // An empty serial number and "0" both lead to the label text, and an empty system to the
  // Properties hint, while an empty route leaves its line bare.
  for (const Case& c : std::vector<Case>{
           {"100123/004", "5.05", "P3,P8,", "Debian 12", "TCP/IP",
            head + "Kor Serial No.:        100123/004\r\nKor Firmware:         5.05\r\n"
                   "Kor Options:           P3,P8,\r\nOperating System:   Debian 12\r\nRemote Control:      TCP/IP"},
           {"", "", "", "Debian 12", "GPIB",
            head + "Kor Serial No.:        See label on hardware\r\n" + details +
                "Operating System:   Debian 12\r\nRemote Control:      GPIB"},
           {"0", "5.05", "", "", "RS232",
            head + "Kor Serial No.:        See label on hardware\r\nKor Firmware:         5.05\r\n" + details +
                "Operating System:   See Properties for My Computer\r\nRemote Control:      RS232"},
           {"7", "", "P8,", "X", "",
            head + "Kor Serial No.:        7\r\n" + details + "Kor Options:           P8,\r\nOperating System:   X\r\n"
                   "Remote Control:      "},
       })
    EXPECT_EQ(frmSupport::InformationBlock("2.01", c.serial, c.firmware, c.options, c.os, c.route), c.expected);

  frmSupport d;
  d.setSerialNumber("");
  // Each "KOR-" goes and " (or KOR-P26)" becomes "/P26"; the closing comma stays.
  d.setInstalledHardware("KOR-P3,KOR-P24 (or KOR-P26),KOR-P8,");
  d.setRCMethod("Trasso.clsEthernet");
  EXPECT_EQ(d.SerialNumber(), "See label on hardware");
  EXPECT_EQ(d.InstalledHardware(), "P3,P24/P26,P8,");
  EXPECT_EQ(d.RCMethod(), "Ethernet");
}

TEST_F(Support, TheCommandShowsTheContactsAndTheRouteOfTheBoundDriver) {
  UseStandIn("Cx");
  home.Write("Velmar.ini", "[Hardware]\nModel=Cx\nMode=14\n[Comms]\nRemote Control=Trasso.clsEthernet\n");
  frmMain w;
  w.Form_Load("");
  std::string information, email;
  ScopedModalHandler handler([&](QDialog& dialog) {
    auto& d = dynamic_cast<frmSupport&>(dialog);
    d.Form_Activate();
    email = d.txtSupport[3]->text().toStdString();
    information = d.Information();
    // The block has CR LF line ends while the text box gives back LF alone, so one side is
    // converted.
    EXPECT_EQ(d.txtSupport4->toPlainText().toStdString(), rt::Replace(information, "\r\n", "\n"));
    EXPECT_TRUE(d.txtSupport4->isReadOnly());
    d.cmdOK_Click();
    EXPECT_EQ(d.Support, nullptr) << "OK lets the support object go";
  });
  w.mnuHelpSupport_Click();
  EXPECT_EQ(email, "support@example.invalid");
  // The expected block comes from the function whose exact text the table above checks; here only
  // its arguments matter.
  EXPECT_EQ(information, frmSupport::InformationBlock("2.01", "", "", "", GetWindowsVersion(), "TCP/IP"))
      << "no hardware check yet: no receiver details; the route by its display text";
  // An empty version would give the fallback line on both sides above and pass unnoticed.
  EXPECT_FALSE(GetWindowsVersion().empty());
}

TEST_F(Support, TheLogButtonsOpenTheFolderAndTheFileWithXdgOpen) {
  frmSupport d;
  {
    ScopedPath path(bin, {"xdg-open"});
    d.cmdFaultLog_Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, home / "Velmar.log" + "\r\n\r\nNo faults have been logged.");
    EXPECT_TRUE(started.empty());

    WriteFaultLog("a fault");
    d.cmdFaultLog_Click();
    // The folder is set through an object of the test's own; the dialog sees it all the same,
    // since the setting is shared.
    IChronelLog log;
    std::filesystem::create_directory(home / "Logs");
    log.setLogFolder(home / "Logs");
    d.cmdEventLog_Click();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].program, bin / "xdg-open");
    EXPECT_EQ(started[0].args, std::vector<std::string>{home / "Velmar.log"});
    EXPECT_EQ(started[1].args, std::vector<std::string>{home / "Logs"});
    EXPECT_EQ(boxes.size(), 1u);
  }
  {
    ScopedPath path(bin, {});
    // Left in `bin`, the program would still be found there.
    std::filesystem::remove(bin / "xdg-open");
    boxes.clear();
    // The log has its entry by now, so the box must speak of the missing program and not of
    // missing faults.
    d.cmdFaultLog_Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, home / "Velmar.log" +
                                 "\r\n\r\nThere is no program to open this file: xdg-open is not installed or cannot "
                                 "be started.");
    EXPECT_EQ(boxes[0].buttons, vbExclamation);
    EXPECT_EQ(started.size(), 2u);
  }
}

TEST(OsVersion, DistributionAndKernel) {
  const KernelVersion k{"Linux", "6.1.0-18-amd64", "x86_64"};
  struct Case {
    std::string osRelease;
    KernelVersion kernel;
    std::string expected;
  };
  // PRETTY_NAME wins over NAME and VERSION, which are joined when it is missing. Quotes of either
  // kind are stripped, and an escaped quote or "\" loses its escape. The kernel follows after a
  // blank, an empty one adds nothing, and a file with ID alone yields no text.
  for (const Case& c : std::vector<Case>{
           {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION=\"12\"\n", k,
            "Debian GNU/Linux 12 (bookworm) Linux 6.1.0-18-amd64 (x86_64)"},
           {"NAME='Arch'\r\nVERSION=rolling\r\n", k, "Arch rolling Linux 6.1.0-18-amd64 (x86_64)"},
           {"PRETTY_NAME=\"Say \\\"hi\\\"\\\\\"\n", {}, "Say \"hi\"\\"},
           {"", k, "Linux 6.1.0-18-amd64 (x86_64)"},
           {"# a comment\nID=debian\n", {}, ""},
       })
    EXPECT_EQ(OsVersionText(c.osRelease, c.kernel), c.expected) << c.osRelease;
}

}  // namespace
}  // namespace vel
