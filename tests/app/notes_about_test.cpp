// The notes dialog, the About box with the system-information tool, the user's guide,
// and each dialog drawn once offscreen (VELMAR_RENDER_DIR=folder keeps the pictures).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>

#include <cstdlib>

#include "app/clsApp.h"
#include "app/frmAbout.h"
#include "app/frmNotes.h"
#include "app/frmOptions.h"
#include "app/frmSupport.h"
#include "app/modShell.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ScopedPath.h"

namespace vel {
namespace {

using test::ScopedPath;

// Delivers the key press through sendEvent, which returns only after the widget has handled it, so
// the next line of a test can check the effect. Return carries the text "\r" as a keyboard would
// send it; other keys carry no text. No key release follows.
void Press(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
  QApplication::sendEvent(target, &press);
}

class Dialogs : public test::AppFixture {
 protected:
  // The starter lambda keeps `this` and fills `started` while a test runs. mStarter is declared
  // last, so the members the lambda uses exist before it is installed and outlive it. No program
  // is really run.
  Dialogs()
      : mStarter([this](const std::string& program, const std::vector<std::string>& args) {
          started.emplace_back(program, args);
          return startAnswer;
        }) {}

  // Each start asked for, in order, as the program path and its separate arguments.
  std::vector<std::pair<std::string, std::vector<std::string>>> started;
  // What the starter reports back; false plays a tool that was found but did not start.
  bool startAnswer = true;
  test::TempFolder bin;

 private:
  ScopedProgramStarter mStarter;
};

// In RTF the first blank after a control word only ends that word, so `\b0  at` needs two blanks
// to give "North at" with one.
constexpr const char* kTemplate =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Channel \\b North\\b0  at 473 MHz\\par "
    "Operator: \\i A. Smith\\i0\\par}";

TEST_F(Dialogs, NotesGoInAndOutAsRichTextAndAsPlainText) {
  frmNotes d;
  EXPECT_EQ(d.windowTitle().toStdString(), "Notes");
  EXPECT_EQ(d.chkShowAgain->text().toStdString(), "Show this box again, when measurement is complete");
  d.setNotes(kTemplate);
  // Paragraphs are joined by CR LF, and the closing \par adds no empty line at the end.
  EXPECT_EQ(d.NotesText(), "Channel North at 473 MHz\r\nOperator: A. Smith");
  // The user adds a line; the formatting survives the way back.
  QTextCursor cursor(d.txtNotes->document());
  cursor.movePosition(QTextCursor::End);
  // The "\n" starts a new paragraph, so the text comes back below with a third line.
  cursor.insertText("\nChecked");
  const std::string rtf = d.NotesRtf();
  // rfind with position 0 can match only at the start, so this is a starts-with check.
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
  frmNotes again;
  again.setNotes(rtf);
  EXPECT_EQ(again.NotesText(), "Channel North at 473 MHz\r\nOperator: A. Smith\r\nChecked");
  QTextCursor bold(again.txtNotes->document());
  // "Channel " fills positions 0 to 7 and "North" starts at 8. charFormat describes the character
  // before the cursor, so position 9 reads the "N" and position 3 below reads a letter of
  // "Channel".
  bold.setPosition(9);  // inside "North"
  EXPECT_TRUE(bold.charFormat().fontWeight() >= QFont::Bold);
  QTextCursor plain(again.txtNotes->document());
  plain.setPosition(3);
  EXPECT_FALSE(plain.charFormat().fontWeight() >= QFont::Bold);

  frmNotes text;
  // The same setter takes text that is not RTF and keeps it as it stands, line break included.
  text.setNotes("Plain notes\r\nof two lines");
  EXPECT_EQ(text.NotesText(), "Plain notes\r\nof two lines");

  // Text the template protects cannot be typed over; the rest can.
  frmNotes locked;
  locked.setNotes("{\\rtf1\\ansi \\protect Fixed\\protect0  free\\par}");
  // A cursor made from the document is separate from the widget's own, so it has to be handed over
  // with setTextCursor before the key is sent.
  auto type = [&](int position, const QString& c) {
    QTextCursor at(locked.txtNotes->document());
    at.setPosition(position);
    locked.txtNotes->setTextCursor(at);
    QKeyEvent key(QEvent::KeyPress, c.at(0).unicode(), Qt::NoModifier, c);
    QApplication::sendEvent(locked.txtNotes, &key);
  };
  // Position 2 lies inside the protected "Fixed", so the key is dropped. Position 10 is the end of
  // "Fixed free" (5 + 1 + 4), where typing works.
  type(2, "x");
  EXPECT_EQ(locked.NotesText(), "Fixed free");
  type(10, "r");
  EXPECT_EQ(locked.NotesText(), "Fixed freer");
}

TEST_F(Dialogs, NotesCloseWithOkOrCancelAndEnterInTheTextIsANewLine) {
  {
    frmNotes d;
    d.setNotes("one");
    d.show();
    // The focus counts only in the active window, and processEvents lets the focus change take
    // effect before the default button is checked.
    QApplication::setActiveWindow(&d);
    d.txtNotes->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(d.cmdOK->isDefault()) << "while the notes have the focus";
    d.txtNotes->moveCursor(QTextCursor::End);
    Press(d.txtNotes, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    // The new, still empty paragraph shows up as a trailing CR LF.
    EXPECT_EQ(d.NotesText(), "one\r\n");
    EXPECT_EQ(d.Tag, "");
    d.chkShowAgain->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(d.cmdOK->isDefault());
    // The check box has no use for Return, so the key goes on to the dialog, which presses its
    // default button; that is why OK has to be the default again by now.
    Press(d.chkShowAgain, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.Tag, "OK");
  }
  {
    frmNotes d;
    d.show();
    Press(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.Tag, "Cancel");
  }
  {
    // After a measurement: no check box, no Cancel, OK where Cancel was; Escape does
    // nothing then.
    frmNotes d;
    d.show();
    QApplication::processEvents();
    // Taken while Cancel is still laid out; once the button is hidden its place can no longer be
    // measured this way.
    const int cancelRight = d.cmdCancel->geometry().right();
    d.ShowAfterMeasurement();
    d.adjustSize();
    QApplication::processEvents();
    EXPECT_FALSE(d.chkShowAgain->isVisible());
    EXPECT_FALSE(d.cmdCancel->isVisible());
    EXPECT_EQ(d.cmdOK->geometry().right(), cancelRight);
    Press(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    d.cmdOK_Click();
    EXPECT_EQ(d.Tag, "OK");
  }
}

TEST_F(Dialogs, AboutBoxShowsTitleVersionAndCopyrightAsTheyAre) {
  clsApp().LegalCopyright = "Copyright (C) Smith & Jones";
  frmAbout d;
  EXPECT_EQ(d.windowTitle().toStdString(), "About Velmar");
  EXPECT_EQ(d.lblVersion->text().toStdString(), "Version 2.01");
  EXPECT_EQ(d.lblTitle->text().toStdString(), "Velmar\n" + PlatformText());
  EXPECT_EQ(d.lblLegalCopyright->text().toStdString(), "Copyright (C) Smith & Jones");
  EXPECT_EQ(d.lblLegalCopyright->textFormat(), Qt::PlainText) << "the ampersand shows, it is no access key";
  EXPECT_TRUE(d.lblDisclaimer->text().isEmpty());
  EXPECT_EQ(d.cmdSysInfo->text().toStdString(), "&System Info...");
  // Each key closes the box, so it is shown anew in each round.
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    d.show();
    Press(&d, key);
    EXPECT_FALSE(d.isVisible()) << "key " << key;
  }
  d.show();
  d.cmdOK->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(Dialogs, SystemInformationToolFromPathOrTheUnavailableMessage) {
  {
    // An empty list puts no tool in the search path, so the message has to appear and nothing may
    // be started.
    ScopedPath path(bin, {});
    StartSysInfo();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "System Information Is Unavailable At This Time");
    EXPECT_EQ(boxes[0].buttons, vbOKOnly);
    EXPECT_EQ(boxes[0].caption, "Velmar");
    EXPECT_TRUE(started.empty());
  }
  {
    ScopedPath path(bin, {"hardinfo"});
    // The boxes of the block before are still recorded; without this the check for an empty list
    // would fail.
    boxes.clear();
    frmAbout d;
    d.cmdSysInfo->click();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, bin / "hardinfo");
    EXPECT_TRUE(started[0].second.empty());
    EXPECT_TRUE(boxes.empty());
    // The tool is still found, but the start now fails, which has to give the same single message
    // as a missing tool.
    startAnswer = false;
    d.cmdSysInfo->click();
    EXPECT_EQ(boxes.size(), 1u) << "a tool that does not start is unavailable too";
  }
}

TEST_F(Dialogs, UsersGuideOpensWithTheViewerOrSaysWhatIsMissing) {
  const std::string guide = home / "Velmar User's Guide.pdf";
  {
    ScopedPath path(bin, {});
    ShowUsersGuide();
    // The guide is missing here as well, yet only the viewer is reported: the viewer is looked for
    // first.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Acrobat Reader was not found.");
    EXPECT_EQ(boxes[0].buttons, vbExclamation);
    EXPECT_EQ(boxes[0].caption, "Velmar");
  }
  {
    ScopedPath path(bin, {"xdg-open"});
    boxes.clear();
    ShowUsersGuide();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, guide + "\r\n\r\nThe user's guide was not found.");
    EXPECT_TRUE(started.empty());
    // The guide only has to exist; its content is not read, as the starter does no more than
    // record the call.
    home.Write("Velmar User's Guide.pdf", "%PDF-1.4\n");
    boxes.clear();
    ShowUsersGuide();
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, bin / "xdg-open");
    // The blanks and the apostrophe stay inside the one argument: no shell reads it.
    EXPECT_EQ(started[0].second, std::vector<std::string>{guide});
  }
}

TEST_F(Dialogs, EachDialogDrawsOffscreen) {
  const char* dir = std::getenv("VELMAR_RENDER_DIR");
  // Shows the dialog, lets its layout and painting run, and grabs it. The picture has to be wider
  // than 100 pixels, so a dialog that collapsed is caught, and it is saved as name.png only when a
  // folder was given.
  auto shoot = [dir](QWidget& w, const char* name) {
    w.show();
    QApplication::processEvents();
    const QPixmap picture = w.grab();
    EXPECT_FALSE(picture.isNull()) << name;
    EXPECT_GT(picture.width(), 100) << name;
    if (dir) picture.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    w.hide();
  };
  auto driver = QueryInterface<IDriver>(CreateObject("VelprocTx.clsSetupCx"));
  // The dialogs keep a pointer to this record, so it is declared outside the loops and outlives
  // them.
  clsOptions record{"Cx", 14};
  for (int tab = 0; tab < 4; ++tab) {
    frmOptions options;
    options.Options = &record;
    options.Driver = driver;
    options.Form_Activate();
    options.sstOptions->setCurrentIndex(tab);
    shoot(options, ("options-tab" + std::to_string(tab)).c_str());
  }
  for (const char* route : {"Trasso.clsComm", "Trasso.clsEthernet"}) {
    // The route is set before the dialog is activated, so that the picture shows the page
    // belonging to it.
    driver->Settings()->Item("General.Remote Control")->setValue(Variant(route));
    frmOptions options;
    options.Options = &record;
    options.Driver = driver;
    options.Form_Activate();
    shoot(options, route == std::string("Trasso.clsComm") ? "options-rs232" : "options-tcpip");
  }
  frmSupport support;
  support.setSerialNumber("100123/004");
  support.setFirmwareVersion("5.05");
  support.setInstalledHardware("KOR-P8,KOR-P33,KOR-S7");
  support.setRCMethod("TCP/IP");
  shoot(support, "support");
  frmNotes notes;
  notes.setNotes(kTemplate);
  shoot(notes, "notes");
  frmAbout about;
  shoot(about, "about");
}

}  // namespace
}  // namespace vel
