#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files/Paths.h"

namespace sv {
namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Why `folder` is no place for the lock, or the empty text when it is one: it must be a
// folder of the user's that no one else may write to (a link to one is as good).
std::string FolderProblem(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return std::string("its folder cannot be examined (") + std::strerror(errno) + ")";
    }
    if (!S_ISDIR(info.st_mode)) {
        return "its folder " + folder + " is not a directory";
    }
    if (info.st_uid != ::geteuid()) {
        return "its folder " + folder + " belongs to another user";
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "its folder " + folder + " can be written by other users";
    }
    return {};
}

}  // namespace

std::string SingleInstanceLockPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return std::string(runtime) + "/sonovis.lock";
    }
    const std::string cache = CacheDirectory();
    return cache.empty() ? std::string() : cache + "/sonovis.lock";
}

SingleInstanceLock::SingleInstanceLock(const std::string& path) {
    if (path.empty()) {
        Fail(
            "no folder for the one-copy lock: neither XDG_RUNTIME_DIR nor HOME is set to an "
            "absolute path. Set HOME to your home directory.");
        return;
    }
    const std::string folder = FolderOf(path);
    if (!MakeUserDirectory(folder)) {
        Fail("cannot create the folder " + folder + " of the one-copy lock " + path + " (" +
             std::strerror(errno) + "). Create it, writable only by you, or set XDG_RUNTIME_DIR.");
        return;
    }
    if (std::string problem = FolderProblem(folder); !problem.empty()) {
        Fail("the one-copy lock " + path + " is not safe: " + problem +
             ". Use a folder that only you can write (chmod 700), or set XDG_RUNTIME_DIR to one.");
        return;
    }
    // O_NOFOLLOW: a link planted in the lock's place would make us lock (and create) a file
    // elsewhere.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        Fail("cannot open the one-copy lock " + path + " (" + std::strerror(errno) +
             "). Remove whatever stands in its place and start again.");
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        Fail("the one-copy lock " + path + " is not a file of yours. Remove it and start again.");
        return;
    }
    // The lock belongs to the open file description and goes away with the process, even when
    // it crashes: no stale lock files to clean up.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            outcome_ = Outcome::HeldByAnotherCopy;
            return;
        }
        Fail("cannot lock the one-copy lock " + path + " (" + std::strerror(error) +
             "). Set XDG_RUNTIME_DIR to a local folder that only you can write.");
        return;
    }
    fd_ = fd;
    outcome_ = Outcome::Acquired;
}

SingleInstanceLock::~SingleInstanceLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void SingleInstanceLock::Fail(const std::string& problem) {
    outcome_ = Outcome::Failed;
    problem_ = problem;
}

}  // namespace sv
