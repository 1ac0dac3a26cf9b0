// Preloaded (LD_PRELOAD) into a program that a test starts: raises the signal whose number
// VELMAR_TEST_SIGNAL gives the moment the program has put a handler of its own in place for
// it, the earliest point at which the program can handle it. Once; every other call of
// sigaction goes through unchanged.
#include <dlfcn.h>

#include <csignal>
#include <cstdlib>

extern "C" int sigaction(int number, const struct sigaction* action, struct sigaction* old) {
  using Real = int (*)(int, const struct sigaction*, struct sigaction*);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "sigaction"));
  const int result = real(number, action, old);
  static bool raised = false;
  const char* wanted = std::getenv("VELMAR_TEST_SIGNAL");
  if (result == 0 && !raised && action && wanted && std::atoi(wanted) == number &&
      action->sa_handler != SIG_DFL && action->sa_handler != SIG_IGN) {
    raised = true;
    std::raise(number);
  }
  return result;
}
