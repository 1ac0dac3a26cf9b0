#include "app/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

#include "app/ModalDialogs.h"
#include "app/clsApp.h"
#include "app/modDisplay.h"
#include "app/modFaultLog.h"
#include "platform/win/MessageBox.h"

namespace vel {
namespace {

struct ButtonSpec {
  int answer;
  QMessageBox::StandardButton button;
};

std::vector<ButtonSpec> ButtonsFor(int style) {
  switch (style & 7) {
    case vbOKCancel: return {{vbOK, QMessageBox::Ok}, {vbCancel, QMessageBox::Cancel}};
    case vbAbortRetryIgnore:
      return {{vbAbort, QMessageBox::Abort}, {vbRetry, QMessageBox::Retry}, {vbIgnore, QMessageBox::Ignore}};
    case vbYesNoCancel:
      return {{vbYes, QMessageBox::Yes}, {vbNo, QMessageBox::No}, {vbCancel, QMessageBox::Cancel}};
    case vbYesNo: return {{vbYes, QMessageBox::Yes}, {vbNo, QMessageBox::No}};
    case vbRetryCancel: return {{vbRetry, QMessageBox::Retry}, {vbCancel, QMessageBox::Cancel}};
    default: return {{vbOK, QMessageBox::Ok}};
  }
}

QMessageBox::Icon IconFor(int style) {
  switch (style & 0x70) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// A text's CR LF line breaks (the program's texts always have them) as Qt's.
QString QtLineBreaks(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

// A box shown on the screen, modal, its text and caption shortened as a box shows them.
int ShowQtBox(const std::string& text, const std::string& caption, int style) {
  const std::string title = caption.empty() ? clsApp().Title : caption;
  QMessageBox box(IconFor(style), QtBoxText(title), QtBoxText(text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  const auto buttons = ButtonsFor(style);
  for (const auto& b : buttons) box.addButton(b.button);
  const size_t def = static_cast<size_t>((style >> 8) & 3);
  box.setDefaultButton(buttons[def < buttons.size() ? def : 0].button);
  const int chosen = RunModal(box);
  for (const auto& b : buttons)
    if (b.button == chosen) return b.answer;
  // Ended with no button (a decided close ends it so): the answer of its Escape.
  return EscapeMsgBoxAnswer(style);
}

// A box where the windows are drawn nowhere: nobody reads it or answers it, so it is not
// shown. A box that only tells (a fault, a file not read) is said on stderr and kept in the
// fault log, whole, to be read later; a question takes its Escape answer, which asks nothing
// and loses nothing, as when a decided close ends it, and stderr says which.
int SayUnseenBox(const std::string& text, const std::string&, int style) {
  const int answer = EscapeMsgBoxAnswer(style);
  if ((style & 7) == vbOKOnly) {
    SayFault(text);
  } else {
    static const char* const kNames[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
    std::fprintf(stderr, "velmar: %s [drawn nowhere: answered %s]\n", OneLine(text).c_str(), kNames[answer]);
  }
  return answer;
}

// The handler of MsgBox: whether the box can be seen is asked at each box, not once when the
// handler is installed, so that it holds whenever the start decides it.
int AnswerBox(const std::string& text, const std::string& caption, int style) {
  return DrawnNowhere() ? SayUnseenBox(text, caption, style) : ShowQtBox(text, caption, style);
}

}  // namespace

void InstallQtMessageBoxes() { SetMessageBoxHandler(AnswerBox); }

QString QtBoxText(const std::string& text) { return QtLineBreaks(BoxText(text)); }

QMessageBox* ShowNotice(const std::string& text, const std::string& caption, QWidget* parent) {
  if (DrawnNowhere()) {
    std::fprintf(stderr, "velmar: %s\n", OneLine(text).c_str());
    return nullptr;
  }
  auto* box = new QMessageBox(QMessageBox::Warning, QtBoxText(caption), QtBoxText(text), QMessageBox::Ok, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
  return box;
}

}  // namespace vel
