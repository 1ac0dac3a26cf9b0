/*
 * Installs an empty SIGPIPE handler, at most once per process, unless the host already has its
 * own.
 */
#include "platform/runtime/BrokenPipe.h"

#include <csignal>
#include <mutex>

namespace vel {
namespace {

extern "C" void OnBrokenPipe(int) {}

}  // namespace

void TakeBrokenPipesAsErrors() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction before{};
    ::sigaction(SIGPIPE, nullptr, &before);
    const bool own = (before.sa_flags & SA_SIGINFO) || (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN);
    // SIG_IGN does not count as a handler and is replaced, since it would survive exec.
    if (own) return;
    struct sigaction action{};
    action.sa_handler = OnBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
  });
}

}  // namespace vel
