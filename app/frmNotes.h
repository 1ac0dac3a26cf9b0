#pragma once
// The notes dialog: the notes of a measurement as rich text, the check box that asks for
// the box again when the measurement is complete, OK and Cancel. The caller fills it,
// shows it modally, reads Tag, the check box and the notes, then unloads it.
#include <QDialog>

#include <string>

#include "app/ModalEnding.h"

class QCheckBox;
class QPushButton;
class QTextEdit;

namespace vel {

class frmNotes : public QDialog, public EndsUnasked {
  Q_OBJECT
 public:
  explicit frmNotes(QWidget* parent = nullptr);

  // The notes as rich text (RTF, or plain text, which the editor takes as it is).
  void setNotes(const std::string& rtf);
  // The notes as RTF and as plain text (CR LF between lines).
  std::string NotesRtf() const;
  std::string NotesText() const;

  // The showing after a measurement: no check box and no Cancel, OK where Cancel was.
  void ShowAfterMeasurement();

  // "OK" or "Cancel" once the dialog has hidden itself.
  std::string Tag;

  void cmdOK_Click();
  void cmdCancel_Click();
  // A close nobody is left to answer the dialog in: OK, the notes as they stand.
  void EndUnasked() override;

  QTextEdit* txtNotes = nullptr;
  QCheckBox* chkShowAgain = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

 public:
  // Escape and the close box.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vel
