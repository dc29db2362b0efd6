/*
 * Writes a file through a temporary sibling made by mkstemp, which is filled by WriteAll, flushed
 * and renamed over the target.
 */
#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace sv {
namespace {

// Loops because write may take only part of the buffer; EINTR retries, and a zero return fails
// rather than spinning.
bool WriteAll(int fd, const std::string& content) {
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& content) {
    const std::string pattern = path + ".XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    // mkstemp rewrites the six X's in place, hence the writable NUL-terminated copy.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    // mkstemp creates the file private to its owner; the target keeps the mode it had.
    struct stat old {};
    ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    bool ok = WriteAll(fd, content);
    ok = ok && ::fsync(fd) == 0;
    // close runs even after a failed write or fsync, so the descriptor is never leaked.
    ok = ::close(fd) == 0 && ok;
    // Until rename succeeds the target is untouched; any failure removes the temporary file.
    if (!ok || ::rename(temporary.data(), path.c_str()) != 0) {
        ::unlink(temporary.data());
        return false;
    }
    return true;
}

}  // namespace sv
