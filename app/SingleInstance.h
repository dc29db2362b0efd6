// One copy of the program per user: an exclusive lock on a file in the user's runtime
// directory, held for the life of the process.
#pragma once

#include <string>

namespace sv {

// The lock file: $XDG_RUNTIME_DIR/sonovis.lock, or /tmp/sonovis-<uid>.lock without one.
std::string SingleInstanceLockPath();

class SingleInstanceLock {
  public:
    // Tries to take the lock at `path` without waiting.
    explicit SingleInstanceLock(const std::string& path = SingleInstanceLockPath());
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // False when another copy holds the lock (or the lock file cannot be opened).
    bool Acquired() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace sv
