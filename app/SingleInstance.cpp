#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace sv {

std::string SingleInstanceLockPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return std::string(runtime) + "/sonovis.lock";
    }
    return "/tmp/sonovis-" + std::to_string(::getuid()) + ".lock";
}

SingleInstanceLock::SingleInstanceLock(const std::string& path) {
    // O_NOFOLLOW: in a shared /tmp another user could plant a link to a file of ours.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return;
    }
    // The lock belongs to the open file description and goes away with the process, even when
    // it crashes: no stale lock files to clean up.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

SingleInstanceLock::~SingleInstanceLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace sv
