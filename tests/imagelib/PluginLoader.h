// Loads a built plug-in (SV_IMG1.so / SV_IMG2.so from the build's output directory) into the
// test process and looks its exports up the way the host does. Each load reads the install
// path afresh, so construct it after pointing the settings directory at the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/files/DynamicLibrary.h"

namespace svtest {

class Plugin {
  public:
    explicit Plugin(int number)
        : handle_(sv::LoadLibraryFile(std::string(SV_BINARY_DIR) + "/SV_IMG" +
                                      std::to_string(number) + ".so")) {
        EXPECT_NE(handle_, 0) << sv::LastLibraryError();
    }
    ~Plugin() {
        if (handle_ != 0) {
            sv::UnloadLibrary(handle_);
        }
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    sv::LibraryHandle Handle() const { return handle_; }

    // The export `name` (any letter case) as a function pointer; fails the test when absent.
    template <typename Function>
    Function Get(const std::string& name) const {
        void* address = sv::FindExport(handle_, name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Function>(address);
    }

  private:
    sv::LibraryHandle handle_;
};

}  // namespace svtest
