// A second start of the program while one runs ends at once, touches no file and says why
// on stderr.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/modInstance.h"
#include "tests/common/TempFolder.h"

namespace vel {
namespace {

// Runs the program with VELMAR_HOME = home; its exit code, or -1 when it had to be killed
// after `limit`.
int RunProgram(const std::string& home, std::chrono::milliseconds limit, std::chrono::milliseconds& took) {
  const char* exe = std::getenv("VELMAR_EXE");
  if (!exe) return -2;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("VELMAR_HOME", home.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string setup = home + "/never-opened.vms";
    ::execl(exe, exe, setup.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - start > limit) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

TEST(Instance, ASecondStartEndsAtOnceWithoutTouchingAFile) {
  if (!std::getenv("VELMAR_EXE")) GTEST_SKIP() << "VELMAR_EXE not set";
  test::TempFolder home;
  InstanceLock running(home.Path());
  ASSERT_TRUE(running.Acquired());
  // The splash alone would hold a first instance for 2 s (1.5 s at the least). The measure
  // of "at once" is a start that ends as soon as Qt is loaded, for want of a display
  // platform: the second start takes about as long, with a splash at least 1.5 s longer. The
  // quickest of three of each, so that a loaded machine's pauses do not count.
  const std::string noPlatform =
      std::string("QT_QPA_PLATFORM=no-such-platform '") + std::getenv("VELMAR_EXE") + "' >/dev/null 2>&1";
  std::chrono::milliseconds took = std::chrono::hours(1), bare = std::chrono::hours(1);
  for (int i = 0; i < 3; ++i) {
    std::chrono::milliseconds one{};
    EXPECT_EQ(RunProgram(home.Path(), std::chrono::seconds(20), one), 0);
    took = std::min(took, one);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(std::system(noPlatform.c_str()), 0) << "no display platform, no start";
    const auto ended = std::chrono::steady_clock::now();
    bare = std::min(bare, std::chrono::duration_cast<std::chrono::milliseconds>(ended - start));
  }
  EXPECT_LT(took.count(), bare.count() + 1000) << "no splash, no window: it ends at once";
  EXPECT_EQ(home.Listing(), "velmar.lock ");
}

// A user at a terminal learns why no window opened, and which process holds the folder.
TEST(Instance, ASecondStartSaysInOneLineThatTheRunningProgramHoldsTheFolder) {
  const char* exe = std::getenv("VELMAR_EXE");
  if (!exe) GTEST_SKIP() << "VELMAR_EXE not set";
  test::TempFolder home, out;
  InstanceLock running(home.Path());
  ASSERT_TRUE(running.Acquired());
  // A desktop session's runtime folder, so that Qt has nothing of its own to say.
  const std::string command = "VELMAR_HOME='" + home.Path() + "' XDG_RUNTIME_DIR='" + out.Path() +
                              "' QT_QPA_PLATFORM=offscreen '" + exe + "' 2>'" + (out / "stderr") + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(out.Read("stderr"), "velmar: Velmar is already running for the folder " + home.Path() + " (process " +
                                    std::to_string(::getpid()) + "); this start ends\n");
  EXPECT_EQ(home.Listing(), "velmar.lock ");
}

}  // namespace
}  // namespace vel
