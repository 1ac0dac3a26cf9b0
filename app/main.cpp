#include <QApplication>

#include <clocale>

#include "app/Main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // QApplication takes the C locale from the environment. Keep numbers in the C library
  // at ".": receiver commands and files must never see the user's decimal character
  // (the platform reads that once, from the environment, where the Parts want it).
  std::setlocale(LC_NUMERIC, "C");
  return vel::Main(argc, argv);
}
