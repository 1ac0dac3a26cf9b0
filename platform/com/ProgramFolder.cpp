#include "platform/com/ProgramFolder.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vel {
namespace {

// The running executable's path: as the kernel gives it in /proc/self/exe, else (no /proc: a
// container, a chroot, a build sandbox) the path the program was started by, which the kernel
// keeps for the process (AT_EXECFN), resolved from the working folder it started in. Taken as
// the library loads, before anything can change the working folder.
struct Executable {
  std::string path;
  std::string why;  // why neither gave it
};

Executable FindExecutable() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) return {std::string(buf, static_cast<size_t>(n)), ""};
  const std::string proc = std::string("/proc/self/exe: ") + std::strerror(errno);
  const char* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (started && *started && ::realpath(started, buf)) return {buf, ""};
  return {"", proc + (started && *started ? std::string("; ") + started + ": " + std::strerror(errno) : "")};
}

const Executable& TheExecutable() {
  static const Executable found = FindExecutable();
  return found;
}
// Found as the library loads, whatever other initialiser asks first.
[[maybe_unused]] const bool kFound = (TheExecutable(), true);

}  // namespace

std::string ExecutablePath() { return TheExecutable().path; }

std::string ExecutableFolder() {
  const std::string& p = TheExecutable().path;
  auto slash = p.rfind('/');
  if (slash == std::string::npos) {
    // The working folder is taken for the executable's folder, never without a word.
    static const bool said = std::fprintf(stderr,
                                          "%s: the program's own folder cannot be found (%s); the working folder "
                                          "is taken for it\n",
                                          program_invocation_short_name, TheExecutable().why.c_str()) >= 0;
    (void)said;
    return ".";
  }
  return slash == 0 ? "/" : p.substr(0, slash);
}

std::string ProgramFolder() {
  const char* home = std::getenv("VELMAR_HOME");
  if (home && *home) {
    std::string h = home;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    return h;
  }
  return ExecutableFolder();
}

}  // namespace vel
