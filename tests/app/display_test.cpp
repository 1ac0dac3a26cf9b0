// The display's opening and loss as the platform words them, and the one rule for broken pipes.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QString>

#include <glib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/modDisplay.h"
#include "app/modShell.h"
#include "platform/runtime/BrokenPipe.h"
#include "tests/app/ScopedEnv.h"
#include "tests/common/TempFolder.h"

namespace vel {
namespace {

TEST(DisplayLossWords, RecognisedInThePlatformsOwnWords) {
  const struct {
    const char* text;
    bool lost;
  } cases[] = {
      // Qt 6.4's X11 plug-in: its event processing, and its Xlib I/O error handler.
      {"The X11 connection broke (error 1). Did the X11 server die?", true},
      {"The X11 connection broke: I/O error (code 1)", true},
      // Qt 6.4's Wayland plug-in.
      {"The Wayland connection broke. Did the Wayland compositor die?", true},
      {"The Wayland connection experienced a fatal error: Protocol error", true},
      // GTK's GDK, for its own Wayland connection (Qt's GTK platform theme).
      {"Error reading events from display: Broken pipe", true},
      {"Error flushing display: Broken pipe", true},
      {"Lost connection to Wayland compositor.", true},
      {"Error 32 (Broken pipe) dispatching to Wayland display.", true},
      {"error reading selection buffer: Broken pipe", false},
      // GDK's, for its own X11 connection (GDK_BACKEND=x11, also under Qt on Wayland).
      {"velmar: Fatal IO error 11 (Resource temporarily unavailable) on X server :7.", true},
      {"velmar: Fatal IO error 11 (Resource temporarily unavailable)", false},
      // Xlib's default I/O error texts, as the program's own handler reports them.
      {"X connection to :7 broken (explicit kill or server shutdown).", true},
      {"XIO:  fatal IO error 11 (Resource temporarily unavailable) on X server \":7\"", true},
      // What the platforms say of a display that is there, or never was.
      {"could not connect to display :7", false},
      {"Failed to create wl_display (No such file or directory)", false},
      {"X connection to :7 established", false},
      {"QXcbConnection: XCB error: 3 (BadWindow), sequence: 1234", false},
      {"velmar: The X11 connection broke", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDisplayLostMessage(QString::fromLatin1(c.text)), c.lost) << c.text;
}

TEST(DisplayOpening, TheHelpSaysWhatIsMissing) {
  const std::string missing = "Qt's Wayland platform plug-in is not installed (Debian package qt6-wayland)";
  const struct {
    const char* platform;
    const char* wayland;
    const char* display;
    bool plugin;
    bool saysMissing;
  } cases[] = {
      {"", "wayland-0", "", false, true},
      {"", "wayland-0", ":0", false, true},  // Qt tries Wayland first, then X11
      {"wayland", "", "", false, true},
      {"", "wayland-0", "", true, false},   // there, but the compositor cannot be reached
      {"", "", ":0", false, false},         // X11 only
      {"xcb", "wayland-0", ":0", false, false},
  };
  for (const auto& c : cases) {
    const test::ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
    const test::ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
    const test::ScopedEnv display("DISPLAY", c.display);
    const std::string text = DisplayHelpText(c.plugin);
    EXPECT_EQ(text.find(missing) != std::string::npos, c.saysMissing) << c.platform << "|" << c.wayland << text;
    EXPECT_NE(text.find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << text;
  }
}

TEST(DisplayOpening, PlatformPluginsAreFoundByTheKeysTheyOffer) {
  EXPECT_TRUE(PlatformPluginInstalled(QStringLiteral("offscreen")));  // what the tests run on
  EXPECT_TRUE(PlatformPluginInstalled(QStringLiteral("wayland"))) << "scripts/setup-deps installs qt6-wayland";
  EXPECT_FALSE(PlatformPluginInstalled(QStringLiteral("no-such-platform")));
}

// GDK (the GTK theme's) reports its Wayland connection's loss as a message of its domain in
// GLib's log and then ends the process: the watch makes the close first, and says the loss
// once, in GDK's words and then its own; a message of another domain is not the loss. With
// the program's end decided, the loss ends the process with that status, the watch gone or
// still in place (the window has closed: there is no close left to make).
TEST(DisplayEndWatch, GdksReportOfItsConnectionsLossMakesTheClose) {
  const auto gdkSays = [] { g_log("Gdk", G_LOG_LEVEL_MESSAGE, "Error reading events from display: %s", "Broken pipe"); };
  EXPECT_EXIT(
      {
        DisplayEndWatch watch([] {
          std::fprintf(stderr, "closed\n");
          std::_Exit(7);
        });
        gdkSays();
        std::_Exit(1);  // GDK's own end
      },
      ::testing::ExitedWithCode(7),
      "Error reading events from display: Broken pipe\n.*velmar: the display has gone[^\n]*\nclosed\n$");
  EXPECT_EXIT(
      {
        DisplayEndWatch watch([] { std::_Exit(7); });
        g_log("Other", G_LOG_LEVEL_MESSAGE, "Error reading events from display: %s", "Broken pipe");
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(3), "Other-Message");
  EXPECT_EXIT(
      {
        { DisplayEndWatch watch([] { std::_Exit(7); }); DecideEndStatus(0); }
        gdkSays();
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(0), "velmar: the display has gone");
  EXPECT_EXIT(
      {
        DisplayEndWatch watch([] { std::_Exit(0); });
        DecideEndStatus(3);
        gdkSays();
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(3), "velmar: the display has gone");
}

// The bit of a signal in the masks of /proc/<pid>/status.
bool InMask(const std::string& status, const std::string& field, int number) {
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(field + ":", 0) == 0) {
      const unsigned long long mask = std::stoull(line.substr(field.size() + 1), nullptr, 16);
      return (mask >> (number - 1)) & 1;
    }
  ADD_FAILURE() << "no " << field << " in\n" << status;
  return false;
}

// The SIGPIPE of a program started by `start`, as it reads it from its /proc/self/status.
template <typename Start>
void ExpectTheDefaultIn(const char* how, Start start) {
  const test::TempFolder folder;
  const std::string done = folder / "status";
  const std::string script = "grep '^Sig' /proc/self/status > \"$0.part\" && mv \"$0.part\" \"$0\"";
  ASSERT_TRUE(start(std::vector<std::string>{"-c", script, done})) << how;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(done) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(done)) << how << ": the started program did not write its status in 30 s";
  std::ifstream in(done);
  const std::string status((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(InMask(status, "SigIgn", SIGPIPE)) << how << "\n" << status;
  EXPECT_FALSE(InMask(status, "SigCgt", SIGPIPE)) << how << "\n" << status;
}

TEST(BrokenPipe, AWriteFailsAndAProgramStartedBeginsWithTheDefault) {
  TakeBrokenPipesAsErrors();
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  errno = 0;
  EXPECT_EQ(::write(ends[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(ends[1]);

  // A program the window starts (the file manager, an editor), or one a library starts in its
  // own way (the bus's launcher), has SIGPIPE neither ignored nor caught, as from a shell.
  ExpectTheDefaultIn("the window's start", [](const std::vector<std::string>& args) {
    return StartProgram("/bin/sh", args);
  });
  ExpectTheDefaultIn("posix_spawn", [](const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>("sh")};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  });
  std::ifstream own("/proc/self/status");
  const std::string mine((std::istreambuf_iterator<char>(own)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(InMask(mine, "SigCgt", SIGPIPE)) << "the rule holds after a start\n" << mine;
}

}  // namespace
}  // namespace vel
