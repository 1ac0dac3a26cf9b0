// The tests of the main program run inside one QApplication (offscreen).
#include <QApplication>

#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv) {
  // A death test's statement runs in a new start of this program: a fork would copy the
  // process without the threads Qt has started (painting, the bus), and the child could
  // wait for them for good when the tests run in one process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The tests send SIGTERM, SIGHUP and SIGINT to the program, which keeps one it was started
  // with ignored as it is (a script's background job starts with SIGINT ignored, nohup with
  // SIGHUP): the programs they start, and those of the death tests, start from the defaults.
  for (int number : {SIGTERM, SIGHUP, SIGINT}) std::signal(number, SIG_DFL);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
