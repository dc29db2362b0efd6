#include "platform/files/DynamicLibrary.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <mutex>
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

}  // namespace

LibraryHandle LoadLibraryFile(const std::string& path) {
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
