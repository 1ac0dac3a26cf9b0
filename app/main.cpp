#include <QApplication>

#include <clocale>
#include <cstdio>
#include <optional>
#include <string>

#include "app/Main.h"
#include "app/modDisplay.h"
#include "platform/runtime/BrokenPipe.h"

int main(int argc, char** argv) {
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
