#include "app/modSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace vel {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int gPipe[2] = {-1, -1};
// The dispositions the object found, which its end puts back unless the close was done.
struct sigaction gBefore[std::size(kSignals)];
// Every thread of the program takes these signals (none blocks them), so two can be handled
// at once on two threads: each flag is read and set in one exchange, and of two signals that
// come together exactly one is the first.
std::atomic<bool> gCloseAsked{false};  // the byte has been written
std::atomic<bool> gTermOrInt{false};   // a SIGTERM or SIGINT has come
static_assert(std::atomic<bool>::is_always_lock_free, "the handler needs lock-free flags");

void SetDisposition(int number, void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(number, &action, nullptr);
}

// Async-signal-safe: a byte to the pipe for the first of the signals, whichever it is, and
// nothing more for the others, but for a second SIGTERM or SIGINT its default action (the
// signal, blocked while its handler runs, comes again as the handler returns).
extern "C" void OnCloseSignal(int number) {
  if (number != SIGHUP && gTermOrInt.exchange(true)) {
    SetDisposition(number, SIG_DFL);
    std::raise(number);
    return;
  }
  if (gCloseAsked.exchange(true)) return;
  const int saved = errno;
  const char byte = static_cast<char>(number);
  [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
  errno = saved;
}

bool Ignored(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

}  // namespace

CloseSignals::CloseSignals(std::function<void()> close, QObject* parent) : QObject(parent), mClose(std::move(close)) {
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fprintf(stderr, "velmar: SIGTERM, SIGHUP and SIGINT end the program at once: no pipe (%s)\n",
                 std::strerror(errno));
    gPipe[0] = gPipe[1] = -1;
    return;
  }
  gCloseAsked = false;
  gTermOrInt = false;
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
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    ::sigaction(kSignals[i], nullptr, &gBefore[i]);
    if (!Ignored(gBefore[i])) ::sigaction(kSignals[i], &action, nullptr);
  }
}

void CloseSignals::CloseDone() {
  mDone = true;
  for (int number : kSignals) SetDisposition(number, SIG_IGN);
}

CloseSignals::~CloseSignals() {
  if (Installed() && !mDone)
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &gBefore[i], nullptr);
  delete mNotifier;
  mNotifier = nullptr;
  for (int& fd : gPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace vel
