/*
 * Builds the About box in code and carries out two actions that start other programs: the
 * system-information tool and the user's guide. The constructor creates the widgets and then calls
 * Form_Load, which fills them from the shared application record. Both actions look for a program
 * first and answer a failure with a message box, so the caller gets no result to check.
 */
#include "app/frmAbout.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <filesystem>

#include "app/clsApp.h"
#include "app/modShell.h"
#include "platform/com/ProgramFolder.h"
#include "platform/win/MessageBox.h"

namespace vel {
namespace {

constexpr const char* kCrLf = "\r\n";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The etched separator: a grey line with a white line one pixel below it.
QWidget* EtchedLine(QWidget* parent) {
  // The parent owns the frame. Its two pixels of height are used up by the one-pixel top and
  // bottom borders, which are the two lines seen.
  auto* etch = new QFrame(parent);
  etch->setFixedHeight(2);
  etch->setStyleSheet(QStringLiteral("border-top: 1px solid #808080; border-bottom: 1px solid #ffffff;"));
  return etch;
}

}  // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* layout = new QGridLayout(this);
  // The layout holds the dialog at its size hint, so the box fits itself to the texts that
  // Form_Load sets later, and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  picIcon = new QLabel(this);
  picIcon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
  picIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  layout->addWidget(picIcon, 0, 0, 3, 1);
  lblTitle = new QLabel(this);
  QFont big = lblTitle->font();
  // The title is scaled from the label's own font, so it follows the desktop's setting: 10 points
  // become 15.
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  lblTitle->setFont(big);
  lblVersion = new QLabel(this);
  lblLegalCopyright = new QLabel(this);
  lblDisclaimer = new QLabel(this);
  lblDisclaimer->setWordWrap(true);
  // The texts are shown as they are: an "&" is no access key here.
  for (QLabel* l : {lblTitle, lblVersion, lblLegalCopyright, lblDisclaimer}) {
    l->setTextFormat(Qt::PlainText);
    l->setMinimumWidth(320);
  }
  layout->addWidget(lblTitle, 0, 1);
  layout->addWidget(lblVersion, 1, 1);
  layout->addWidget(lblLegalCopyright, 2, 1);
  layout->addWidget(EtchedLine(this), 3, 0, 1, 2);
  layout->addWidget(lblDisclaimer, 4, 0, 1, 2);
  auto* buttons = new QVBoxLayout();
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
  cmdOK->setDefault(true);
  // Push buttons in a dialog are auto-default, and this one would take over Enter when it has the
  // focus. Without that, Enter stays with OK.
  cmdSysInfo->setAutoDefault(false);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdSysInfo);
  layout->addLayout(buttons, 0, 2, 3, 1, Qt::AlignTop);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdSysInfo, &QPushButton::clicked, this, [this] { cmdSysInfo_Click(); });
  // Has to come last, as it writes into labels created above.
  Form_Load();
}

void frmAbout::Form_Load() {
  const clsAppInfo& app = clsApp();
  setWindowTitle(Q("About " + app.Title));
  lblVersion->setText(Q("Version " + VersionText()));
  lblTitle->setText(Q(app.Title + "\n" + PlatformText()));
  lblLegalCopyright->setText(Q(app.LegalCopyright));
  lblDisclaimer->clear();
}

// OK is the default and the cancel button: Enter and Escape close the box as it does.
void frmAbout::cmdOK_Click() { accept(); }

void frmAbout::cmdSysInfo_Click() { StartSysInfo(); }

const std::vector<std::string>& SysInfoTools() {
  static const std::vector<std::string> tools{"hardinfo2", "hardinfo", "kinfocenter"};
  return tools;
}

// Goes through the tools in their listed order and ends at the first one found, whether or not it
// starts. Only a successful start returns from inside the loop; the other ways out reach the
// message below it.
void StartSysInfo() {
  for (const auto& tool : SysInfoTools()) {
    const std::string program = FindProgram(tool);
    if (program.empty()) continue;
    if (StartProgram(program, {})) return;
    break;  // found but not started: the same answer as none found
  }
  MsgBox("System Information Is Unavailable At This Time", vbOKOnly, clsApp().Title);
}

std::string FindPdfViewer() { return FindProgram("xdg-open"); }

std::string UsersGuidePath() { return ProgramFolder() + "/Velmar User's Guide.pdf"; }

// Checks the viewer, then the guide, then the start, and leaves at the first failure, so the user
// sees at most one message. The viewer's path serves only as a test that there is one; the guide
// itself is opened through OpenWithDesktop.
void ShowUsersGuide() {
  const std::string viewer = FindPdfViewer();
  if (viewer.empty()) {
    MsgBox("Acrobat Reader was not found.", vbExclamation, clsApp().Title);
    return;
  }
  const std::string guide = UsersGuidePath();
  std::error_code ec;
  // With the error code given, a path that cannot be examined yields false instead of an
  // exception, and gets the same message as a missing file. A folder of that name is refused as
  // well.
  if (!std::filesystem::is_regular_file(guide, ec)) {
    // The viewer would only report a usage error without a document.
    MsgBox(guide + kCrLf + kCrLf + "The user's guide was not found.", vbExclamation, clsApp().Title);
    return;
  }
  if (!OpenWithDesktop(guide))
    MsgBox(guide + kCrLf + kCrLf + "The PDF viewer cannot be started.", vbExclamation, clsApp().Title);
}

}  // namespace vel
