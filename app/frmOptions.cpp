#include "app/frmOptions.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/modModes.h"

namespace vel {

frmOptions::frmOptions(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmOptions"));
  setWindowTitle(QStringLiteral("Options"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  mStandard = new QLabel(this);
  layout->addWidget(mStandard);
  auto* buttons = new QDialogButtonBox(this);
  cmdOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  cmdCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cmdOK->setDefault(true);
  layout->addWidget(buttons);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmOptions::Form_Activate() {
  const std::string name = ModeName(BoundMode);
  mStandard->setText(QStringLiteral("Standard: ") + QString::fromStdString(name.empty() ? "(none)" : name));
  // While no standard is in effect the dialog ends only with OK.
  cmdCancel->setEnabled(Options && !Options->Model.empty());
  cmdOK->setEnabled(!BoundModel.empty());
}

void frmOptions::showEvent(QShowEvent* event) {
  Form_Activate();
  QDialog::showEvent(event);
}

void frmOptions::cmdOK_Click() {
  if (BoundModel.empty()) return;
  if (Options) {
    Options->Model = BoundModel;
    Options->Mode = BoundMode;
  }
  Tag = "OK";
  hide();
  done(QDialog::Accepted);
}

void frmOptions::cmdCancel_Click() {
  if (!cmdCancel->isEnabled()) return;
  Tag = "Cancel";
  hide();
  done(QDialog::Rejected);
}

void frmOptions::reject() { cmdCancel_Click(); }

}  // namespace vel
