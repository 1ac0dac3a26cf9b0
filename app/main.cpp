#include <QApplication>

#include <clocale>
#include <cstdio>
#include <optional>
#include <string>

#include "app/Main.h"
#include "app/modDisplay.h"
#include "app/modInstallMark.h"
#include "app/modLibraries.h"
#include "platform/com/ComObject.h"
#include "platform/com/ProgramFolder.h"
#include "platform/runtime/BrokenPipe.h"

int main(int argc, char** argv) {
  // Each library of the project the loader bound carries this program's contract, before any
  // of them is called (their initialisers have run); one of another build ends the program
  // as the loader ends it when it finds none, and each library opened later is asked the same.
  if (const std::string foreign = vel::LibraryOfAnotherContract(); !foreign.empty()) {
    const std::string refusal =
        foreign +
        ". The program runs with the libraries of its own folder, as they were built together: copy or install "
        "that folder whole (a folder on LD_LIBRARY_PATH, or a glibc-hwcaps folder beside the program, is searched "
        "before it)";
    // One line, whatever the folders' names hold; written here, with nothing of a library that
    // may be another build's.
    std::string line = refusal;
    for (char& c : line)
      if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "velmar: %s\n", line.c_str());
    vel::ShowStartRefusal(argc, argv, refusal, 127);
    return 127;
  }
  // A folder an install is still renaming its files into, or left so, may hold two builds'.
  if (const std::string unfinished = vel::UnfinishedInstall(vel::ExecutableFolder()); !unfinished.empty()) {
    std::fprintf(stderr, "velmar: %s\n", unfinished.c_str());
    vel::ShowStartRefusal(argc, argv, unfinished, 127);
    return 127;
  }
  vel::SetMappedLibrariesCheck(&vel::LibraryBoundOfAnotherContract);
  if (const std::string missing = vel::NoDisplayMessage(); !missing.empty()) {
    std::fprintf(stderr, "%s\n", missing.c_str());
    return 1;
  }
  // Before the display opens: a write to its socket once it has gone reports the loss.
  vel::TakeBrokenPipesAsErrors();
  std::optional<vel::DisplayOpening> opening(std::in_place);
  QApplication app(argc, argv);
  opening.reset();
  // Here, not in Main, which the tests run too on the platform they run on.
  vel::DecideDrawnNowhere();
  // QApplication takes the C locale from the environment. Keep numbers in the C library
  // at ".": receiver commands and files must never see the user's decimal character
  // (the platform reads that once, from the environment, for the window positions in the
  // settings file and the list separator of the results files).
  std::setlocale(LC_NUMERIC, "C");
  return vel::Main(argc, argv);
}
