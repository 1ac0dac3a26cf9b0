#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Main.h"
#include "app/clsApp.h"

namespace {

// Set while QApplication opens the display: a platform plug-in that cannot start ends
// the program with a message and a failure status, not with abort().
bool gOpeningDisplay = false;
QtMessageHandler gPreviousHandler = nullptr;

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg && gOpeningDisplay) {
    // Qt has said why in the lines before; its closing advice to reinstall does not apply.
    std::fprintf(stderr, "velmar: the display cannot be opened\n%s\n", vel::DisplayHelpText().c_str());
    vel::EndProcess(1);
  }
  if (gPreviousHandler) gPreviousHandler(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::string missing = vel::NoDisplayMessage(); !missing.empty()) {
    std::fprintf(stderr, "%s\n", missing.c_str());
    return 1;
  }
  gPreviousHandler = qInstallMessageHandler(OnQtMessage);
  gOpeningDisplay = true;
  QApplication app(argc, argv);
  gOpeningDisplay = false;
  qInstallMessageHandler(gPreviousHandler);
  // QApplication takes the C locale from the environment. Keep numbers in the C library
  // at ".": receiver commands and files must never see the user's decimal character
  // (the platform reads that once, from the environment, for the window positions in the
  // settings file and the list separator of the results files).
  std::setlocale(LC_NUMERIC, "C");
  return vel::Main(argc, argv);
}
