#pragma once
// ISetup.Edit's dialog for a family: a fresh dialog of class Dialog (constructed from the
// setup and a parent window) shown modally, its tag returned; an error raised while it
// filled or wrote back passes on from here. Without a running Qt application (a library
// used without the program) there is no dialog to show, and nothing is edited.
//
// The family's dialog source registers it once, when linked in:
//   const bool kRegistered = process::RegisterSetupDialog<frmFreqList, clsSetup>();
#include <QApplication>

#include <exception>
#include <string>

#include "process/core/SetupDialogHook.h"

namespace vel::process {

template <class Dialog, class Setup>
std::string ShowSetupDialog(Setup& setup) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return {};
  Dialog dialog(setup, QApplication::activeWindow());
  dialog.exec();
  if (dialog.Failure()) std::rethrow_exception(dialog.Failure());
  return dialog.Tag;
}

template <class Dialog, class Setup>
bool RegisterSetupDialog() {
  SetupDialogHook<Setup>::Set([](Setup& setup) { return ShowSetupDialog<Dialog>(setup); });
  return true;
}

}  // namespace vel::process
