// Running one of the program's dialogs under the offscreen platform and driving it by control
// id once it shows, with a watchdog so a dialog left open cannot hang the suite.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "HostFixture.h"
#include "platform/qt/Gui.h"

namespace svtest {

class DialogTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        static int argc = 1;
        static char name[] = "dialog_test";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(sv::StartGui(argc, argv));
        static const bool registered = sv::RegisterWindowClass("DialogTestOwner", OwnerProc);
        ASSERT_TRUE(registered);
        owner_ = sv::CreateAppWindow("DialogTestOwner", "dialog owner");
    }
    void TearDown() override {
        sv::SetDialogShownHook(nullptr);
        sv::WinHelp(owner_, "", sv::HELP_QUIT, 0);
        sv::DestroyWindow(owner_);
        HostTest::TearDown();
    }

    // Runs `run` (which opens the dialog) and calls `drive` once the dialog called `name` is
    // shown; message boxes shown meanwhile are confirmed with OK (MessageBoxLog keeps them).
    // Returns what `run` returned.
    intptr_t RunDriven(const std::string& name, const std::function<intptr_t()>& run,
                       const std::function<void(sv::WindowHandle)>& drive) {
        int shown = 0;
        sv::SetDialogShownHook([&](sv::WindowHandle dialog, const std::string& shownName) {
            if (shownName == "#MessageBox") {
                sv::ClickDlgItem(dialog, sv::IDOK);
            } else if (shownName == name) {
                ++shown;
                drive(dialog);
            }
        });
        std::atomic<bool> done{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 300 && !done; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (!done) {
                std::fprintf(stderr,
                             "dialog %s was still open after 30 s: the test left it "
                             "open or it hangs\n",
                             name.c_str());
                std::_Exit(1);
            }
        });
        const intptr_t result = run();
        done = true;
        watchdog.join();
        sv::SetDialogShownHook(nullptr);
        EXPECT_EQ(shown, 1) << "dialog " << name << " should have been shown once";
        return result;
    }

    sv::WindowHandle owner_ = 0;

  private:
    static intptr_t OwnerProc(sv::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
        return sv::DefWindowProc(w, m, wp, lp);
    }
};

}  // namespace svtest
