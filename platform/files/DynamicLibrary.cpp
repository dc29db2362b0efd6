#include "platform/files/DynamicLibrary.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace sv {
namespace {

// Loaded libraries by handle (slot index + 1). Plug-ins are loaded and unloaded on the
// user-interface thread, but tests load from several; a mutex keeps the table whole.
struct LibraryTable {
    std::mutex mutex;
    std::vector<void*> slots;
    std::string lastError;
};

LibraryTable& Table() {
    static LibraryTable table;
    return table;
}

void* NativeHandle(LibraryTable& table, LibraryHandle library) {
    if (library == 0 || library > table.slots.size()) {
        return nullptr;
    }
    return table.slots[library - 1];
}

bool ReadAt(int fd, void* buffer, size_t size, uint64_t offset) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, size - done,
                            static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// True when [offset, offset + length) lies inside a file of `fileSize` bytes (no overflow).
bool Inside(uint64_t offset, uint64_t length, uint64_t fileSize) {
    return offset <= fileSize && length <= fileSize - offset;
}

// Checks the program headers of an ELF file of one class (Ehdr/Phdr of 32 or 64 bits).
template <typename Ehdr, typename Phdr>
std::optional<std::string> ProgramHeadersProblem(int fd, uint64_t fileSize) {
    Ehdr header{};
    if (!Inside(0, sizeof header, fileSize) || !ReadAt(fd, &header, sizeof header, 0)) {
        return "its ELF header is cut short";
    }
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(Phdr)) {
        return "it has no usable program headers";
    }
    const uint64_t tableSize = uint64_t{header.e_phnum} * sizeof(Phdr);
    if (!Inside(header.e_phoff, tableSize, fileSize)) {
        return "its program headers lie beyond the end of the file";
    }
    std::vector<Phdr> segments(header.e_phnum);
    if (!ReadAt(fd, segments.data(), tableSize, header.e_phoff)) {
        return "its program headers cannot be read";
    }
    for (const Phdr& segment : segments) {
        if (!Inside(segment.p_offset, segment.p_filesz, fileSize)) {
            return "a segment lies beyond the end of the file";
        }
    }
    return std::nullopt;
}

// Why the file at `path` is not a complete shared object, or nullopt when it is. The loader
// maps segments without looking at the file's size, and touching a mapped page past the end
// of a cut file kills the process with SIGBUS: a cut plug-in must be refused before dlopen.
std::optional<std::string> IncompleteLibraryProblem(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::string(std::strerror(errno));
    }
    struct stat info {};
    std::optional<std::string> problem;
    unsigned char ident[EI_NIDENT] = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "it is not a regular file";
    } else if (!ReadAt(fd, ident, sizeof ident, 0) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
        problem = "it is not an ELF file";
    } else if (ident[EI_CLASS] == ELFCLASS64) {
        problem = ProgramHeadersProblem<Elf64_Ehdr, Elf64_Phdr>(fd, info.st_size);
    } else if (ident[EI_CLASS] == ELFCLASS32) {
        problem = ProgramHeadersProblem<Elf32_Ehdr, Elf32_Phdr>(fd, info.st_size);
    } else {
        problem = "its ELF class is unknown";
    }
    ::close(fd);
    return problem;
}

}  // namespace

LibraryHandle LoadLibraryFile(const std::string& path) {
    if (std::optional<std::string> problem = IncompleteLibraryProblem(path)) {
        LibraryTable& table = Table();
        std::lock_guard lock(table.mutex);
        table.lastError = path + ": cannot be loaded: " + *problem;
        return 0;
    }
    // RTLD_LOCAL keeps each plug-in's symbols to itself: both plug-ins carry the same framework.
    void* native = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    LibraryTable& table = Table();
    std::lock_guard lock(table.mutex);
    if (native == nullptr) {
        const char* error = ::dlerror();
        table.lastError = error != nullptr ? error : "cannot load " + path;
        return 0;
    }
    auto freeSlot = std::find(table.slots.begin(), table.slots.end(), nullptr);
    if (freeSlot != table.slots.end()) {
        *freeSlot = native;
        return static_cast<LibraryHandle>(freeSlot - table.slots.begin() + 1);
    }
    if (table.slots.size() >= 0xFFFF) {
        ::dlclose(native);
        table.lastError = "too many libraries";
        return 0;
    }
    table.slots.push_back(native);
    return static_cast<LibraryHandle>(table.slots.size());
}

void* FindExport(LibraryHandle library, const std::string& name) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    LibraryTable& table = Table();
    std::lock_guard lock(table.mutex);
    void* native = NativeHandle(table, library);
    return native != nullptr ? ::dlsym(native, upper.c_str()) : nullptr;
}

bool UnloadLibrary(LibraryHandle library) {
    LibraryTable& table = Table();
    std::lock_guard lock(table.mutex);
    void* native = NativeHandle(table, library);
    if (native == nullptr) {
        return false;
    }
    table.slots[library - 1] = nullptr;
    return ::dlclose(native) == 0;
}

std::string LastLibraryError() {
    LibraryTable& table = Table();
    std::lock_guard lock(table.mutex);
    return table.lastError;
}

}  // namespace sv
