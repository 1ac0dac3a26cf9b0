#pragma once
// The rich-text box of the notes templates: a QTextEdit in which text marked protected
// (kRtfProtectedProperty, RTF \protect) cannot be changed by typing, deleting, cutting,
// pasting or dropping; the setup dialog's Protect and Unprotect switch the mark of the
// selected text.
#include <QTextEdit>

namespace vel {

class RtfTextEdit : public QTextEdit {
 public:
  explicit RtfTextEdit(QWidget* parent = nullptr) : QTextEdit(parent) {}

  // Protection (drawn dark blue) or its removal (black) for the selected text.
  void ProtectSelection(bool protect);
  // True when a character in [from, to) is protected.
  bool RangeProtected(int from, int to) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Whether an edit at the cursor (deleting `before` characters before it and `after`
  // after it, or replacing the selection) would change protected text.
  bool EditTouchesProtected(int before, int after) const;
  bool CharProtected(int position) const;
  // Text typed right after protected text does not take over its protection.
  void UnprotectTyping();
};

}  // namespace vel
