#pragma once
// Message boxes of the program: the plain-C++ seam of platform/win (MsgBox) answered by a
// real, modal Qt box. Tests replace the handler with ScopedMessageBoxHandler.
#include <string>

class QMessageBox;
class QString;
class QWidget;

namespace vel {

// Installs the Qt handler (the program calls it once after creating the application). Where
// the windows are drawn nowhere (DrawnNowhere, asked at each box) no box is shown or waits:
// what it says goes to stderr, a box that only tells into the fault log too, each whole, and
// a question takes its Escape answer.
void InstallQtMessageBoxes();

// A text as a Qt box shows it: shortened as BoxText shortens it, its CR LF line breaks (the
// program's texts always have them) as Qt's. A box of MsgBox is handed the whole texts, and
// shortens them so, once.
QString QtBoxText(const std::string& text);

// A warning box that asks nothing and holds nothing: shown, never run (no loop of its own,
// not modal, so not one of the modal windows a close ends), and deleted once it is closed.
// Drawn nowhere, it is a line on stderr instead (the whole text), and null.
QMessageBox* ShowNotice(const std::string& text, const std::string& caption, QWidget* parent);

}  // namespace vel
