#include "app/frmNotes.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/rtf/qt/RtfQt.h"
#include "platform/rtf/qt/RtfTextEdit.h"

namespace vel {

frmNotes::frmNotes(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmNotes"));
  setWindowTitle(QStringLiteral("Notes"));
  // A fixed frame with a caption only: no window menu, no close box.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  // Text the template marks protected stays as it is, as in the setup dialog's editor.
  txtNotes = new RtfTextEdit(this);
  txtNotes->setObjectName(QStringLiteral("txtNotes"));
  txtNotes->setAcceptRichText(true);
  txtNotes->setTabChangesFocus(true);
  txtNotes->setMinimumSize(460, 260);
  txtNotes->installEventFilter(this);
  layout->addWidget(txtNotes, 1);
  chkShowAgain = new QCheckBox(QStringLiteral("Show this box again, when measurement is complete"), this);
  layout->addWidget(chkShowAgain);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdOK->setDefault(true);
  cmdCancel->setAutoDefault(false);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmNotes::setNotes(const std::string& rtf) { RtfToDocument(rtf, *txtNotes->document()); }

std::string frmNotes::NotesRtf() const { return DocumentToRtf(*txtNotes->document()); }

std::string frmNotes::NotesText() const { return DocumentToPlainText(*txtNotes->document()); }

void frmNotes::ShowAfterMeasurement() {
  chkShowAgain->hide();
  cmdCancel->hide();
  // OK takes the place Cancel had: the right end of the button row.
}

void frmNotes::cmdOK_Click() {
  Tag = "OK";
  hide();
  done(QDialog::Accepted);
}

void frmNotes::cmdCancel_Click() {
  Tag = "Cancel";
  hide();
  done(QDialog::Rejected);
}

void frmNotes::EndUnasked() { cmdOK_Click(); }

// Escape answers Cancel; after a measurement, with Cancel hidden, only OK closes the box.
void frmNotes::reject() {
  if (!cmdCancel->isHidden()) cmdCancel_Click();
}

// While the notes have the focus Enter starts a new line: OK is the default button only
// while the focus is elsewhere.
bool frmNotes::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtNotes) {
    if (event->type() == QEvent::FocusIn) cmdOK->setDefault(false);
    if (event->type() == QEvent::FocusOut) cmdOK->setDefault(true);
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace vel
