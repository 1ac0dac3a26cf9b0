// The plain helpers of the main program: version text, ampersands, command line, the
// shortened recent-file paths, the choice lists, the splash time, the instance lock, the
// ending of the modal windows at a decided close, the texts the message boxes show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <memory>

#include "app/Main.h"
#include "app/ModalEnding.h"
#include "app/QtMessageBox.h"
#include "app/clsApp.h"
#include "app/modCommandLine.h"
#include "app/modInstance.h"
#include "common/modParameterUtilities.h"
#include "app/modRecent.h"
#include "platform/error/VelError.h"
#include "platform/win/MessageBox.h"
#include "tests/common/TempFolder.h"

namespace vel {
namespace {

TEST(AppInfo, VersionTextCountsRevisionsFromThirteen) {
  clsAppInfo info;
  info.Major = "2";
  info.Minor = "0";
  for (auto [revision, text] : std::vector<std::pair<const char*, const char*>>{
           {"0", "2.0"}, {"13", "2.0"}, {"14", "2.01"}, {"23", "2.010"}}) {
    info.Revision = revision;
    EXPECT_EQ(VersionText(info), text) << "revision " << revision;
  }
  FillAppInfo();
  EXPECT_EQ(VersionText(), "2.01");
  EXPECT_EQ(clsApp().ProductName, "Velmar");
  EXPECT_EQ(clsApp().Title, "Velmar");
}

TEST(AppInfo, DoubleAmpersands) {
  EXPECT_EQ(DoubleAmpersands("A & B"), "A && B");
  EXPECT_EQ(DoubleAmpersands("&&"), "&&&&");
  EXPECT_EQ(DoubleAmpersands("plain"), "plain");
  EXPECT_EQ(DoubleAmpersands(""), "");
}

TEST(AppInfo, RunningInsideTheTestRunnerCountsAsHosted) {
  EXPECT_TRUE(RunningInIde("velmar"));
  EXPECT_FALSE(RunningInIde("app_tests"));
  EXPECT_FALSE(RunningInIde("APP_TESTS"));
}

TEST(CommandLine, SwitchesQuotesAndBlanks) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"    ", ""},
      {"/WQ", ""},
      {"/wq", ""},
      {"/Zwm", ""},
      {" /zWm  /wQ ", ""},
      {"/wq \"/tmp/My Setups/a.vms\"", "/tmp/My Setups/a.vms"},
      {"/tmp/My Setups/a.vms", "/tmp/My Setups/a.vms"},
      {"  \"/tmp/a.vms\"  ", "/tmp/a.vms"},
      {"/WQ /WQ", "/WQ"},           // only the first goes
      {"/ZWM /ZWM", "/ZWM"},
      {"/ZWM /wq /ZWM x.vms", "/ZWM x.vms"},
      {"\"/tmp/a.vms", "/tmp/a.vms"},  // an unmatched quote goes all the same
      // A folder whose name begins with a switch's letters keeps them.
      {"/tmp/wqdata/zwm/a.vms", "/tmp/wqdata/zwm/a.vms"},
      {"/wq /tmp/wq/a.vms", "/tmp/wq/a.vms"},
  };
  for (const auto& [line, file] : cases) EXPECT_EQ(CommandLineFile(line), file) << "[" << line << "]";
}

TEST(CommandLine, ArgumentsJoinToOneLine) {
  char a0[] = "velmar", a1[] = "/wq", a2[] = "/tmp/My Setups/a.vms";
  char* argv[] = {a0, a1, a2};
  EXPECT_EQ(JoinCommandLine(3, argv), "/wq /tmp/My Setups/a.vms");
  EXPECT_EQ(CommandLineFile(JoinCommandLine(3, argv)), "/tmp/My Setups/a.vms");
  EXPECT_EQ(JoinCommandLine(1, argv), "");
}

TEST(RecentFiles, ShortenPath) {
  const std::vector<std::tuple<std::string, int, std::string>> cases = {
      {"/Program Files/Measurement Data/Channel Setups/North.vms", 40,
       ".../Measureme../Channel Setups/North.vms"},
      {"/Data/Setups/A very long setup file name for the north region.vms", 40,
       ".../A very long set..he north region.vms"},
      {"/home/kor/setups/exactly-forty-chars.vms", 40, "/home/kor/setups/exactly-forty-chars.vms"},
      {"/home/kor/north.vms", 40, "/home/kor/north.vms"},
      // A maximum below 13 stands for 20.
      {"/Program Files/Measurement Data/North.vms", 5, ".../Meas../North.vms"},
      {"relative/Measurement Data/Channel Setups/North.vms", 40, ".../Measureme../Channel Setups/North.vms"},
  };
  for (const auto& [path, max, expected] : cases) EXPECT_EQ(ShortenPath(path, max), expected) << path;
}

TEST(RecentFiles, ShortenPathFolderCutAndExactFit) {
  // room for the folder is 40 - (10 + 6) = 24 when the name part is "/North.vms".
  // A folder as long as the room stands whole, and ends the path.
  EXPECT_EQ(ShortenPath("/aaaa/x/" + std::string(24, 'c') + "/North.vms", 40),
            ".../" + std::string(24, 'c') + "/North.vms");
  EXPECT_EQ(ShortenPath("/aaaa/x/" + std::string(30, 'c') + "/North.vms", 40),
            ".../" + std::string(24, 'c') + "../North.vms");
}

TEST(RecentFiles, ShortenPathWithAnExtensionThatLeavesNoRoom) {
  const std::string path = "/data/n." + std::string(40, 'e');
  EXPECT_EQ(ShortenPath(path, 40), ".../n." + std::string(15, 'e') + ".." + std::string(17, 'e'));
}

TEST(ChoiceLists, ItemCount) {
  using namespace modParameterUtilities;
  EXPECT_EQ(GetItemCount("", ","), 0);
  EXPECT_EQ(GetItemCount("7=7,8=8", ","), 2);
  EXPECT_EQ(GetItemCount("7=7,8=8,", ","), 3);
  EXPECT_EQ(GetItemCount("one", ","), 1);
}

TEST(ChoiceLists, DisplayAndSelectedValues) {
  using namespace modParameterUtilities;
  const std::string routes =
      "GPIB=Trasso.clsGPIB, RS232=Trasso.clsComm, TCP/IP=Trasso.clsEthernet, GUI=Trasso.clsGUI";
  EXPECT_EQ(GetDisplayValue(routes, 1), " RS232");
  EXPECT_EQ(GetDisplayValue("solo,x=1", 0), "solo");
  EXPECT_EQ(GetSelectedValue(routes, 2), "Trasso.clsEthernet");
  EXPECT_EQ(GetSelectedValue("a=b=c", 0), "b");
  EXPECT_EQ(GetDisplayValueOf(routes, "Trasso.clsComm"), "RS232");
  EXPECT_EQ(GetDisplayValueOf("EVEN=E,NO=N,ODD=O", "N"), "NO");
}

TEST(ChoiceLists, Failures) {
  using namespace modParameterUtilities;
  struct Case {
    std::function<void()> call;
    std::string source;
    std::string description;
  };
  const std::vector<Case> cases = {
      {[] { GetDisplayValue("7=7,8=8", 2); }, "modParameterUtilities.GetDisplayValue",
       "Invalid Property Value (intIndex = 2)"},
      {[] { GetDisplayValue("7=7,8=8", -1); }, "modParameterUtilities.GetDisplayValue",
       "Invalid Property Value (intIndex = -1)"},
      {[] { GetDisplayValue("", 0); }, "modParameterUtilities.GetDisplayValue",
       "Invalid Property Value (intIndex = 0)"},
      {[] { GetSelectedValue("plain", 0); }, "modParameterUtilities.GetSelectedValue",
       "Invalid Property Value (intIndex = 0)"},
      {[] { GetSelectedValue("a=1", 1); }, "modParameterUtilities.GetSelectedValue",
       "Invalid Property Value (intIndex = 1)"},
      {[] { GetDisplayValueOf("EVEN=E,NO=N,ODD=O", "n"); }, "modParameterUtilities.GetDisplayValue",
       "Invalid Property Value (strSelected = n)"},
      {[] { GetDisplayValueOf("N,O", "N"); }, "modParameterUtilities.GetDisplayValue",
       "Invalid Property Value (strSelected = N)"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.description;
    } catch (const VelError& e) {
      EXPECT_EQ(e.Number(), 380);
      EXPECT_EQ(e.Source(), c.source);
      EXPECT_EQ(e.Description(), c.description);
    }
  }
}

TEST(Splash, EndTimeAndTheDayTurning) {
  EXPECT_EQ(SplashEndTime(100.4), 102);
  EXPECT_EQ(SplashEndTime(100.5), 102);  // 102.5 to the even second
  EXPECT_EQ(SplashEndTime(101.5), 104);  // 103.5 likewise
  EXPECT_EQ(SplashEndTime(100.6), 103);
  EXPECT_FALSE(SplashTimeIsUp(101.9, 100.4, 102));
  EXPECT_TRUE(SplashTimeIsUp(102.0, 100.4, 102));
  // Shown 1.2 s before midnight: the end lies in the new day at 0.8 s.
  const double shown = 86398.8, end = SplashEndTime(shown);
  EXPECT_EQ(end, 86401);
  EXPECT_FALSE(SplashTimeIsUp(86399.9, shown, end));
  EXPECT_FALSE(SplashTimeIsUp(0.5, shown, end));
  EXPECT_TRUE(SplashTimeIsUp(1.0, shown, end));
}

TEST(Instance, OneLockHolderAtATime) {
  test::TempFolder folder;
  {
    InstanceLock first(folder.Path());
    EXPECT_TRUE(first.Acquired());
    InstanceLock second(folder.Path());
    EXPECT_FALSE(second.Acquired());
  }
  InstanceLock again(folder.Path());
  EXPECT_TRUE(again.Acquired());
}

// A dialog that whoever showed it keeps once it has been answered (a plug-in may keep its
// own): ended by the close, it is hidden, not destroyed, and the close waits for it no
// longer.
TEST(ModalEnding, ADialogHiddenAndKeptHasEnded) {
  bool decided = false;
  int allEnded = 0;
  ModalEnding ending([&] { return decided; }, [&] { ++allEnded; });
  QDialog kept;
  kept.setModal(true);
  bool openInItsLoop = false;
  QTimer::singleShot(0, &kept, [&] {
    openInItsLoop = ending.AnyOpen();
    decided = true;
    ending.EndOpen();
  });
  kept.exec();
  EXPECT_TRUE(openInItsLoop);
  EXPECT_FALSE(kept.isVisible());
  EXPECT_FALSE(ending.AnyOpen());
  QCoreApplication::processEvents();  // the ending after the last is queued
  EXPECT_EQ(allEnded, 1);
}

// The program's box, open when the close is decided or shown after it, ends with its
// Escape answer: a save question's Cancel, never its No, which would drop the changes and
// go on with a command nobody confirmed.
TEST(ModalEnding, AMessageBoxEndsWithItsEscapeAnswer) {
  ScopedMessageBoxHandler testsHandlerAfter(nullptr);
  InstallQtMessageBoxes();
  bool decided = false;
  ModalEnding ending([&] { return decided; }, [] {});
  const struct {
    const char* what;
    int buttons;
    int answer;
  } cases[] = {{"Yes, No and Cancel", vbYesNoCancel | vbExclamation, vbCancel},
               {"Yes, No and Cancel, No the default", vbYesNoCancel | vbDefaultButton2, vbCancel},
               {"Yes and No", vbYesNo | vbQuestion, vbNo},
               {"OK and Cancel", vbOKCancel, vbCancel},
               {"Retry and Cancel", vbRetryCancel, vbCancel},
               {"Abort, Retry and Ignore", vbAbortRetryIgnore, vbAbort},
               {"OK", vbOKOnly, vbOK}};
  for (const auto& c : cases)
    for (const bool openFirst : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (openFirst ? ", open when the close is decided" : ", shown after it"));
      decided = !openFirst;
      if (openFirst)
        QTimer::singleShot(0, &ending, [&] {
          decided = true;
          ending.EndOpen();
        });
      EXPECT_EQ(MsgBox("The settings in the site file have changed.", c.buttons), c.answer);
      EXPECT_FALSE(ending.AnyOpen());
    }
}

// A text longer than a box lays out, as the shown box holds it: shortened once, as BoxText
// gives it, by each way of showing a box (MsgBox's question and the notice that asks
// nothing), its caption too.
TEST(QtMessageBox, ALongTextIsShortenedOnce) {
  // Lines that fit, in a text that does not: the cut of the whole text joins the ends of
  // two lines into one longer than a line may be, which a second shortening would cut again.
  std::string text;
  for (char c = 'a'; c < 'k'; ++c) text += c + std::string(kBoxLineLength - 10, c) + "\r\n";
  const std::string caption(2 * kBoxLineLength, 'c');
  ASSERT_NE(BoxText(BoxText(text)), BoxText(text));
  const auto rule = [](const std::string& t) {
    std::string shown = BoxText(t);
    for (size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at)) shown.erase(at, 1);
    return shown;
  };

  ScopedMessageBoxHandler testsHandlerAfter(nullptr);
  InstallQtMessageBoxes();
  std::string shownText, shownTitle;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      poll.stop();
      shownText = box->text().toStdString();
      shownTitle = box->windowTitle().toStdString();
      box->button(QMessageBox::Ok)->click();
    }
  });
  poll.start(10);
  EXPECT_EQ(MsgBox(text, vbExclamation, caption), vbOK);
  EXPECT_EQ(shownText, rule(text)) << "a question's box";
  EXPECT_EQ(shownTitle, rule(caption)) << "a question's box";

  const std::unique_ptr<QMessageBox> notice(ShowNotice(text, caption, nullptr));
  EXPECT_EQ(notice->text().toStdString(), rule(text)) << "the notice";
  EXPECT_EQ(notice->windowTitle().toStdString(), rule(caption)) << "the notice";
}

}  // namespace
}  // namespace vel
