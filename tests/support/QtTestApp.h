#pragma once
// One QApplication (offscreen unless QT_QPA_PLATFORM says otherwise) for a test
// executable of widgets: put VELMAR_QT_TEST_APP(name) in one of its .cpp files.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace vel::test {

class QtTestApp : public ::testing::Environment {
 public:
  explicit QtTestApp(const char* name) : mName(name) {}
  void SetUp() override {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(mName), nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    mApp = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { mApp.reset(); }

 private:
  const char* mName;
  std::unique_ptr<QApplication> mApp;
};

}  // namespace vel::test

#define VELMAR_QT_TEST_APP(name) \
  static const auto* const velmarQtTestApp = ::testing::AddGlobalTestEnvironment(new ::vel::test::QtTestApp(name))
