#include "app/modSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace vel {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int gPipe[2] = {-1, -1};
// The handler runs with the three signals blocked (sa_mask), so these are never changed
// under it.
volatile std::sig_atomic_t gCloseAsked = 0;  // the byte has been written
volatile std::sig_atomic_t gTermOrInt = 0;   // a SIGTERM or SIGINT has come

// Async-signal-safe: a byte to the pipe for the first of the signals, whichever it is, and
// nothing more for the others, but for a second SIGTERM or SIGINT its default action.
extern "C" void OnCloseSignal(int number) {
  if (number != SIGHUP) {
    if (gTermOrInt) {
      std::signal(number, SIG_DFL);
      std::raise(number);
      return;
    }
    gTermOrInt = 1;
  }
  if (gCloseAsked) return;
  gCloseAsked = 1;
  const int saved = errno;
  const char byte = static_cast<char>(number);
  [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

CloseSignals::CloseSignals(std::function<void()> close, QObject* parent) : QObject(parent), mClose(std::move(close)) {
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fprintf(stderr, "velmar: SIGTERM, SIGHUP and SIGINT end the program at once: no pipe (%s)\n",
                 std::strerror(errno));
    gPipe[0] = gPipe[1] = -1;
    return;
  }
  gCloseAsked = 0;
  gTermOrInt = 0;
  mNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
  connect(mNotifier, &QSocketNotifier::activated, this, [this] {
    char byte;
    while (::read(gPipe[0], &byte, 1) > 0) {
    }
    if (mClose) mClose();
  });
  struct sigaction action{};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  for (int number : kSignals) sigaddset(&action.sa_mask, number);
  action.sa_flags = SA_RESTART;
  for (int number : kSignals) ::sigaction(number, &action, nullptr);
}

CloseSignals::~CloseSignals() {
  for (int number : kSignals) std::signal(number, SIG_DFL);
  delete mNotifier;
  for (int& fd : gPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace vel
