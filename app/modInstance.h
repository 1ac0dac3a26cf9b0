#pragma once
// One instance of the program at a time: an exclusive lock on a file in the program's
// folder. The lock goes with the process, so a crashed instance never blocks the next.
// The holder writes its process id into the file, so that a second start can name it.
#include <string>

namespace vel {

class InstanceLock {
 public:
  // Tries to take the lock on `folder`/velmar.lock.
  explicit InstanceLock(const std::string& folder);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // False when another instance holds the lock.
  bool Acquired() const { return mAcquired; }
  // True when the lock file could not be opened at all (a read-only folder): the
  // program then runs without the guard rather than not at all.
  bool Unavailable() const { return mFd < 0; }
  // The process id of the instance that holds the lock, as it wrote it into the lock
  // file; 0 when it cannot be read.
  long HolderPid() const;

 private:
  int mFd = -1;
  bool mAcquired = false;
};

// The lock file's name in the program's folder.
constexpr const char* kInstanceLockName = "velmar.lock";

}  // namespace vel
