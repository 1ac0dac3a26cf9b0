#pragma once
// A family's setup dialog over a setup, shown (and so filled) as ISetup.Edit shows it,
// with the steps a test takes in its lists as the user would.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

#include "process/core/qt/SetupListTable.h"

namespace setuptest {

template <class Dialog>
struct DialogUnderTest {
  template <class Setup>
  explicit DialogUnderTest(Setup& s) : dlg(s) {
    dlg.show();
    QApplication::processEvents();
  }
  ~DialogUnderTest() { dlg.hide(); }
  // The in-place editor that is open, if any.
  QLineEdit* Editor(vel::process::SetupListTable* list) { return qobject_cast<QLineEdit*>(list->Editor()); }
  QComboBox* Choice(vel::process::SetupListTable* list) { return qobject_cast<QComboBox*>(list->Editor()); }
  // Only the page in front takes input.
  void Front(vel::process::SetupListTable* list) { dlg.sstSetup->setCurrentIndex(list == dlg.lstChannels ? 2 : 3); }
  void Type(vel::process::SetupListTable* list, int column, int row, const QString& text, int key = Qt::Key_Return) {
    Front(list);
    list->PositionCaptionEditor(column, row);
    QLineEdit* e = Editor(list);
    ASSERT_NE(e, nullptr);
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, static_cast<Qt::Key>(key));
    QApplication::processEvents();
  }
  Dialog dlg;
};

// Answers the modal dialog of class Dialog that the next event-loop turn finds open (as
// ISetup.Edit shows it): `edit` runs on it, then OK or Cancel is clicked.
template <class Dialog>
void AnswerNextDialog(bool ok, std::function<void(Dialog&)> edit = {}) {
  QTimer::singleShot(0, [ok, edit = std::move(edit)] {
    auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    if (ok && edit) edit(*dialog);
    (ok ? dialog->cmdOK : dialog->cmdCancel)->click();
  });
}

}  // namespace setuptest
