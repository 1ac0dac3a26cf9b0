/*
 * Checks an edit against the protection marks before QTextEdit carries it out. A key press is
 * sorted by how many characters it would remove on either side of the cursor, and
 * EditTouchesProtected judges that range, the selection or the insertion point. A refused key or
 * paste beeps and goes no further; an accepted one first passes through UnprotectTyping. Drops are
 * judged at the mouse position, not at the text cursor.
 */
#include "platform/rtf/qt/RtfTextEdit.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/rtf/qt/RtfQt.h"

namespace vel {

// Positions outside the text are unprotected, so callers may pass -1. characterCount() includes
// the final paragraph separator: "abc" gives 4, so positions 0 to 2 are looked up and 3 is not.
bool RtfTextEdit::CharProtected(int position) const {
  if (position < 0 || position >= document()->characterCount() - 1) return false;
  QTextCursor c(document());
  c.setPosition(position + 1);  // the format of a cursor is that of the character before it
  return c.charFormat().boolProperty(kRtfProtectedProperty);
}

bool RtfTextEdit::RangeProtected(int from, int to) const {
  for (int p = from; p < to; ++p)
    if (CharProtected(p)) return true;
  return false;
}

// A selection takes precedence over the counts. With characters 3 to 5 protected, an insertion is
// refused at positions 4 and 5 and allowed at 3 and 6; Backspace at 6 tests character 5 and is
// refused.
bool RtfTextEdit::EditTouchesProtected(int before, int after) const {
  const QTextCursor cursor = textCursor();
  if (cursor.hasSelection()) return RangeProtected(cursor.selectionStart(), cursor.selectionEnd());
  const int pos = cursor.position();
  if (before > 0 || after > 0) return RangeProtected(pos - before, pos + after);
  // An insertion is refused inside protected text, not at its edges.
  return CharProtected(pos - 1) && CharProtected(pos);
}

void RtfTextEdit::UnprotectTyping() {
  QTextCharFormat f = currentCharFormat();
  if (!f.boolProperty(kRtfProtectedProperty)) return;
  // The colour goes with the mark, as ProtectSelection sets both.
  f.setProperty(kRtfProtectedProperty, false);
  f.setForeground(QColor(0, 0, 0));
  setCurrentCharFormat(f);
}

void RtfTextEdit::ProtectSelection(bool protect) {
  QTextCursor cursor = textCursor();
  QTextCharFormat f;
  f.setProperty(kRtfProtectedProperty, protect);
  f.setForeground(protect ? QColor(0, 0, 128) : QColor(0, 0, 0));
  // Merging changes these two properties alone, so font, size and bold survive. A merge cannot
  // remove a property, hence the explicit false when unprotecting.
  cursor.mergeCharFormat(f);
  setTextCursor(cursor);
}

void RtfTextEdit::keyPressEvent(QKeyEvent* event) {
  if (isReadOnly()) {
    QTextEdit::keyPressEvent(event);
    return;
  }
  int before = 0, after = 0;
  bool edits = false;
  if (event->matches(QKeySequence::Cut)) {
    edits = textCursor().hasSelection();
  } else if (event->matches(QKeySequence::Paste)) {
    edits = true;
  } else if (event->key() == Qt::Key_Backspace) {
    edits = true;
    before = 1;
  } else if (event->key() == Qt::Key_Delete) {
    edits = true;
    after = 1;
  } else if (event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteStartOfWord) ||
             event->matches(QKeySequence::DeleteEndOfLine)) {
    // Whole words or lines: refused when any protected text lies in the block around.
    const QTextBlock block = textCursor().block();
    // The block's length counts its separator, which the -1 leaves out.
    if (RangeProtected(block.position(), block.position() + block.length() - 1)) {
      QApplication::beep();
      return;
    }
  } else if (!event->text().isEmpty() && (event->text().at(0).isPrint() || event->key() == Qt::Key_Return ||
                                          event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab)) {
    // Shortcuts such as Ctrl+C yield no printable text, so copying from protected text still
    // works.
    edits = true;
  }
  if (edits && EditTouchesProtected(before, after)) {
    QApplication::beep();
    return;
  }
  if (edits) UnprotectTyping();
  QTextEdit::keyPressEvent(event);
}

// Pastes that come from no key, such as those of the context menu, are checked here.
void RtfTextEdit::insertFromMimeData(const QMimeData* source) {
  if (EditTouchesProtected(0, 0)) {
    QApplication::beep();
    return;
  }
  UnprotectTyping();
  QTextEdit::insertFromMimeData(source);
}

void RtfTextEdit::dropEvent(QDropEvent* event) {
  const QTextCursor at = cursorForPosition(event->position().toPoint());
  if (CharProtected(at.position() - 1) && CharProtected(at.position())) {
    event->ignore();
    return;
  }
  QTextEdit::dropEvent(event);
}

}  // namespace vel
