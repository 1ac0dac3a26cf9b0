/*
 * Shows support contacts and a block of text that a user can copy into a support request, and
 * opens the log locations on the desktop. The caller sets the contact object and the receiver
 * details first, because showing the dialog builds the text from them. An event filter makes each
 * box select its whole text when it is clicked or focused. The two log buttons check that their
 * target exists before handing its path to the desktop, and report a failure in a message box.
 */
#include "app/frmSupport.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

#include "app/clsApp.h"
#include "app/modFaultLog.h"
#include "app/modGetWindowsVersion.h"
#include "app/modShell.h"
#include "platform/eventlog/ChronelLog.h"
#include "platform/runtime/Runtime.h"
#include "platform/win/MessageBox.h"

namespace vel {
namespace {

constexpr const char* kCrLf = "\r\n";
// Stands in for the firmware line, and for the options line when only the firmware is known.
constexpr const char* kNoDetails = "Kor Details:             Press PRESET:SERVICE:BOARD INFO";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The boxes are read-only and wear the colour of the dialog's face.
void LikeAFace(QWidget* box) {
  QPalette p = box->palette();
  p.setColor(QPalette::Base, p.color(QPalette::Window));
  box->setPalette(p);
}

}  // namespace

frmSupport::frmSupport(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSupport"));
  setWindowTitle(QStringLiteral("Technical Support"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  // Ties the dialog to the layout's size hint, so the user cannot resize it; the wrapped labels
  // therefore need a fixed width of their own.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  auto* intro = new QLabel(QString::fromUtf8(
                               "If you can\u2019t find the answers you need in the product documentation, you can "
                               "resolve problems quickly by contacting us as follows:"),
                           this);
  intro->setWordWrap(true);
  intro->setFixedWidth(480);
  layout->addWidget(intro);

  auto* frame = new QGroupBox(this);
  auto* grid = new QGridLayout(frame);
  const char* labels[] = {"By phone:", "By fax:", "By e-mail:"};
  // The index follows the box numbers, which start at 1, while labels and grid rows start at 0:
  // box 1 takes "By phone:" in row 0.
  for (int i = 1; i <= 3; ++i) {
    auto* box = new QLineEdit(frame);
    box->setObjectName(QStringLiteral("txtSupport%1").arg(i));
    box->setReadOnly(true);
    LikeAFace(box);
    box->installEventFilter(this);
    txtSupport[static_cast<size_t>(i)] = box;
    grid->addWidget(new QLabel(QString::fromLatin1(labels[i - 1]), frame), i - 1, 0);
    grid->addWidget(box, i - 1, 1);
  }
  layout->addWidget(frame);

  auto* ask = new QLabel(QStringLiteral("To help you we will need a brief description of the problem, your contact "
                                        "details, and the following information:"),
                         this);
  ask->setWordWrap(true);
  ask->setFixedWidth(480);
  layout->addWidget(ask);

  txtSupport4 = new QPlainTextEdit(this);
  txtSupport4->setObjectName(QStringLiteral("txtSupport4"));
  txtSupport4->setReadOnly(true);
  // A long operating-system text wraps rather than hiding behind a scroll bar.
  txtSupport4->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Room for eight lines plus 12 pixels; the block has six lines at most, which leaves two for
  // wrapped text. With a line spacing of 16 the height is 140.
  txtSupport4->setFixedHeight(fontMetrics().lineSpacing() * 8 + 12);
  LikeAFace(txtSupport4);
  txtSupport4->installEventFilter(this);
  // Mouse events of a plain-text edit arrive at its viewport and focus events at the edit itself,
  // so both are watched.
  txtSupport4->viewport()->installEventFilter(this);
  layout->addWidget(txtSupport4);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(line);

  auto* buttons = new QHBoxLayout();
  cmdFaultLog = new QPushButton(QStringLiteral("&Fault Log..."), this);
  cmdEventLog = new QPushButton(QStringLiteral("&Event Log..."), this);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setDefault(true);
  buttons->addWidget(cmdFaultLog);
  buttons->addWidget(cmdEventLog);
  buttons->addStretch(1);
  buttons->addWidget(cmdOK);
  layout->addLayout(buttons);

  connect(cmdFaultLog, &QPushButton::clicked, this, [this] { cmdFaultLog_Click(); });
  connect(cmdEventLog, &QPushButton::clicked, this, [this] { cmdEventLog_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

// A "0" is stored as it is; InformationBlock replaces it when the text is built.
void frmSupport::setSerialNumber(const std::string& text) {
  mSerialNumber = text.empty() ? std::string("See label on hardware") : text;
}

void frmSupport::setFirmwareVersion(const std::string& text) { mFirmwareVersion = text; }

// The inner replacement runs first: "KOR-A, KOR-B (or P26)" becomes "A, B/P26".
void frmSupport::setInstalledHardware(const std::string& text) {
  mInstalledHardware = rt::Replace(rt::Replace(text, "KOR-", ""), " (or P26)", "/P26");
}

void frmSupport::setRCMethod(const std::string& text) { mRCMethod = rt::Replace(text, "Trasso.cls", ""); }

std::string frmSupport::InformationBlock(const std::string& version, const std::string& serialNumber,
                                         const std::string& firmwareVersion, const std::string& installedHardware,
                                         const std::string& operatingSystem, const std::string& rcMethod) {
  std::string block = "Velmar Version:  " + version + kCrLf;
  block += "Kor Serial No.:        " +
           ((serialNumber.empty() || serialNumber == "0") ? std::string("See label on hardware") : serialNumber) +
           kCrLf;
  block += (firmwareVersion.empty() ? std::string(kNoDetails) : "Kor Firmware:         " + firmwareVersion) + kCrLf;
  // With neither firmware nor options known, the hint already stands on the firmware line and is
  // not repeated, so the block has five lines. In the other cases it has six.
  if (!installedHardware.empty())
    block += "Kor Options:           " + installedHardware + kCrLf;
  else if (!firmwareVersion.empty())
    block += std::string(kNoDetails) + kCrLf;
  block += "Operating System:   " +
           (operatingSystem.empty() ? std::string("See Properties for My Computer") : operatingSystem) + kCrLf;
  block += "Remote Control:      " + rcMethod;
  return block;
}

// Without a Support object the three contact boxes are cleared. The stored block keeps its CR LF
// line ends for Information(), while the box gets plain line feeds.
void frmSupport::Form_Activate() {
  txtSupport[1]->setText(Support ? Q(Support->Phone()) : QString());
  txtSupport[2]->setText(Support ? Q(Support->Fax()) : QString());
  txtSupport[3]->setText(Support ? Q(Support->Email()) : QString());
  mInformation = InformationBlock(VersionText(), mSerialNumber, mFirmwareVersion, mInstalledHardware,
                                  GetWindowsVersion(), mRCMethod);
  txtSupport4->setPlainText(Q(rt::Replace(mInformation, kCrLf, "\n")));
}

// The boxes are filled again at each show event, before the base class handles it, so details set
// while the dialog is already open wait for the next one.
void frmSupport::showEvent(QShowEvent* event) {
  Form_Activate();
  QDialog::showEvent(event);
}

// A click, a double click or the focus on a box selects its whole text, ready for copying.
bool frmSupport::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::FocusIn || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) {
    QWidget* box = qobject_cast<QWidget*>(watched);
    // An event from the viewport is treated as one from the edit that owns it.
    if (watched == txtSupport4->viewport()) box = txtSupport4;
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
      // The filter runs before the box handles the event, and that handling could change the
      // selection. A zero timer selects once control is back in the event loop, and is dropped if
      // the box is destroyed first. A part selected by dragging gives way to the whole text on
      // release.
      QTimer::singleShot(0, line, [line] { line->selectAll(); });
    } else if (box == txtSupport4) {
      QTimer::singleShot(0, txtSupport4, [this] { txtSupport4->selectAll(); });
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Callers check first that the path exists, so a failure here is reported as a missing opener and
// not as a missing file.
void frmSupport::OpenOrReport(const std::string& path, bool folder) {
  if (OpenWithDesktop(path)) return;
  MsgBox(path + kCrLf + kCrLf + "There is no program to open this " + (folder ? "folder" : "file") +
             ": xdg-open is not installed or cannot be started.",
         vbExclamation, clsApp().Title);
}

void frmSupport::cmdEventLog_Click() {
  // Takes the focus off the clicked button, so that Enter then presses OK instead of opening the
  // log again.
  cmdOK->setFocus();
  const std::string folder = IChronelLog().LogFolder();
  std::error_code ec;
  // The error-code overload returns false instead of throwing, so a folder that cannot be examined
  // is reported as not existing.
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
    MsgBox((folder.empty() ? std::string("The event log has no folder.") : folder + kCrLf + kCrLf +
                                                                               "The event-log folder does not exist."),
           vbExclamation, clsApp().Title);
    return;
  }
  OpenOrReport(folder, true);
}

void frmSupport::cmdFaultLog_Click() {
  cmdOK->setFocus();
  const std::string path = FaultLogPath();
  std::error_code ec;
  // A missing file is the normal state before the first fault, hence an information message and no
  // warning.
  if (!std::filesystem::is_regular_file(path, ec)) {
    MsgBox(path + kCrLf + kCrLf + "No faults have been logged.", vbInformation, clsApp().Title);
    return;
  }
  OpenOrReport(path, false);
}

// Gives up the dialog's share of the contact object, so a hidden dialog does not keep it alive.
// Support must be set again before the next showing, or the contact boxes stay empty.
void frmSupport::cmdOK_Click() {
  Support.reset();
  accept();
}

}  // namespace vel
