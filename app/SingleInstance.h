// One copy of the program per user: an exclusive lock on a file in a directory that only the
// user can write, held for the life of the process.
#pragma once

#include <string>

namespace sv {

// The lock file: $XDG_RUNTIME_DIR/sonovis.lock when XDG_RUNTIME_DIR is absolute, else
// sonovis.lock in CacheDirectory() (~/.cache/sonovis). Empty when neither can be named.
std::string SingleInstanceLockPath();

class SingleInstanceLock {
  public:
    enum class Outcome {
        Acquired,           // this process is the one copy
        HeldByAnotherCopy,  // another process holds the lock
        Failed,             // the lock file cannot be used: see Problem()
    };

    // Tries to take the lock at `path` without waiting. The lock's folder is created (mode
    // 0700) when missing, and must belong to the user and be closed to other users' writes:
    // anyone who can write there could take the lock first and keep the program from
    // starting. The file itself is never followed as a symbolic link.
    explicit SingleInstanceLock(const std::string& path = SingleInstanceLockPath());
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    bool Acquired() const { return outcome_ == Outcome::Acquired; }
    Outcome Result() const { return outcome_; }
    // For Failed: which file and why, and what to do about it (one sentence or two).
    const std::string& Problem() const { return problem_; }

  private:
    void Fail(const std::string& problem);

    int fd_ = -1;
    Outcome outcome_ = Outcome::Failed;
    std::string problem_;
};

}  // namespace sv
