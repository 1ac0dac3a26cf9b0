#include "app/modInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vel {

InstanceLock::InstanceLock(const std::string& folder) {
  const std::string path = folder + "/" + kInstanceLockName;
  mFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (mFd < 0) {
    mAcquired = true;
    return;
  }
  mAcquired = ::flock(mFd, LOCK_EX | LOCK_NB) == 0;
}

InstanceLock::~InstanceLock() {
  if (mFd >= 0) ::close(mFd);
}

}  // namespace vel
