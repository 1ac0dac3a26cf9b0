#include "app/modInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace vel {

InstanceLock::InstanceLock(const std::string& folder) {
  const std::string path = folder + "/" + kInstanceLockName;
  mFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (mFd < 0) {
    mAcquired = true;
    return;
  }
  mAcquired = ::flock(mFd, LOCK_EX | LOCK_NB) == 0;
  if (!mAcquired) return;
  const std::string pid = std::to_string(::getpid()) + "\n";
  // A lock file that takes no id still guards: only a second start's message lacks it.
  if (::ftruncate(mFd, 0) == 0) {
    const ssize_t written = ::pwrite(mFd, pid.data(), pid.size(), 0);
    (void)written;
  }
}

long InstanceLock::HolderPid() const {
  if (mFd < 0) return 0;
  // The holder writes its id just after taking the lock: a start that comes in between
  // waits for it a moment.
  for (int tries = 0; tries < 20; ++tries) {
    char text[32] = {};
    const ssize_t n = ::pread(mFd, text, sizeof text - 1, 0);
    if (n > 0 && text[n - 1] == '\n') return std::strtol(text, nullptr, 10);
    ::usleep(10000);
  }
  return 0;
}

InstanceLock::~InstanceLock() {
  if (mFd >= 0) ::close(mFd);
}

}  // namespace vel
