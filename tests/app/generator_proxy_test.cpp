// Binding a generator by name and routing played messages to its entry points.
#include "HostFixture.h"
#include "app/GeneratorProxy.h"
#include "platform/files/DynamicLibrary.h"

namespace {

using svtest::HostTest;

intptr_t PlainWindowProc(sv::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return sv::DefWindowProc(w, m, wp, lp);
}

class ProxyTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        static bool registered = sv::RegisterWindowClass("ProxyTest", PlainWindowProc);
        ASSERT_TRUE(registered);
        window_ = sv::CreateAppWindow("ProxyTest", "proxy");
        state_.hwnd = window_;
        state_.windowRight = 320;
        state_.windowBottom = 200;
    }
    void TearDown() override {
        if (library_ != 0) {
            sv::UnloadLibrary(library_);
        }
        sv::DestroyWindow(window_);
        HostTest::TearDown();
    }
    // Loads a fixture as the only catalogue entry.
    void UseFixture(const std::string& fixture) {
        InstallFixture(fixture, 1);
        library_ = sv::LoadLibraryFile((install_ / "SV_IMG1.so").string());
        ASSERT_NE(library_, 0) << sv::LastLibraryError();
        state_.libraries[0] = library_;
        state_.generatorCount = 1;
        state_.generatorIndex[0] = 1;
        state_.generatorLibrary[0] = 0;
        reset_ = reinterpret_cast<void (*)()>(sv::FindExport(library_, "Fixture_Reset"));
        calls_ = reinterpret_cast<const char* (*)()>(sv::FindExport(library_, "fixture_calls"));
        ASSERT_TRUE(reset_ && calls_);
    }
    std::string TakeCalls() {
        std::string calls = calls_();
        reset_();
        return calls;
    }

    sv::AppState state_;
    sv::WindowHandle window_ = 0;
    sv::LibraryHandle library_ = 0;
    void (*reset_)() = nullptr;
    const char* (*calls_)() = nullptr;
};

TEST_F(ProxyTest, CreateBindsInitialisesAndSizesWithADeviceContext) {
    UseFixture("fixture_two");
    sv::GeneratorProxy* proxy = sv::CreateGeneratorProxy(state_);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(TakeCalls(), "Init;DisplaySize(320,200,dc);");
    // Switching generators: the old one's DeInit comes before the new one's Init.
    sv::DestroyGeneratorProxy(proxy);
    proxy = sv::CreateGeneratorProxy(state_);
    EXPECT_EQ(TakeCalls(), "DeInit;Init;DisplaySize(320,200,dc);");
    sv::DestroyGeneratorProxy(proxy);
    EXPECT_EQ(TakeCalls(), "DeInit;");
    EXPECT_TRUE(sv::MessageBoxLog().empty());
}

// The show's sizes are screen pixels (the window commands resize in them); the generator draws
// in framebuffer pixels, which a pixel scale makes fewer.
TEST_F(ProxyTest, AtAPixelScaleTheGeneratorIsToldItsDrawingArea) {
    UseFixture("fixture_two");
    ASSERT_TRUE(sv::SetWindowScale(window_, 2));
    sv::GeneratorProxy* proxy = sv::CreateGeneratorProxy(state_);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(TakeCalls(), "Init;DisplaySize(160,100,dc);");
    proxy->DisplaySize(281, 121, 0);  // rounded up, as the window's client area is
    EXPECT_EQ(TakeCalls(), "DisplaySize(141,61,0);");
    sv::DestroyGeneratorProxy(proxy);
    TakeCalls();
}

TEST_F(ProxyTest, DispatchRoutesEveryKindOfMessage) {
    UseFixture("fixture_two");
    sv::GeneratorProxy* proxy = sv::CreateGeneratorProxy(state_);
    ASSERT_NE(proxy, nullptr);
    TakeCalls();
    struct Case {
        uint32_t message;
        const char* calls;
    };
    const Case cases[] = {
        {0x000000, "Idle;"},               // empty queue: the animation step
        {0x643C93, "NoteOn(3,60,100);"},   // status, note, velocity
        {0x003C93, "NoteOff(3,60);"},      // note-on with velocity 0 ends the note
        {0x403C83, "NoteOff(3,60);"},      // note-off, whatever its velocity
        {0x006C9F, "NoteOff(15,108);"},    // channel 15, the highest note
        {0x647F90, ""},                    // note 127: never reaches the generator
        {0x646D90, ""},                    // note 109
        {0x646C90, "NoteOn(0,108,100);"},  // note 108 does
        {0x006D80, ""},                    // a note-off above 108 is ignored too
        {0x000010, "AllNotesOff;"},        // end of song
        {0x7F7F1F, "AllNotesOff;"},        // any 0x1n status, whatever its data
    };
    for (const Case& c : cases) {
        proxy->Dispatch(1, c.message);
        EXPECT_EQ(TakeCalls(), c.calls) << std::hex << c.message;
    }
    sv::DestroyGeneratorProxy(proxy);
}

TEST_F(ProxyTest, EveryMissingEntryPointIsReportedAndInitNotCalled) {
    UseFixture("fixture_two_missing");
    EXPECT_EQ(sv::CreateGeneratorProxy(state_), nullptr);
    EXPECT_EQ(TakeCalls(), "");  // neither Init nor DeInit
    auto boxes = sv::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Fix_Idle() function not found in Image DLL.");
    EXPECT_EQ(boxes[1].text, "Fix_NoteOff() function not found in Image DLL.");
    for (const auto& box : boxes) {
        EXPECT_EQ(box.caption, "GetProc Error");
        EXPECT_FALSE(box.dialogStyle);
        EXPECT_EQ(box.owner, window_);
    }
}

TEST_F(ProxyTest, MissingPrefixFunctionStopsBeforeOtherLookups) {
    UseFixture("fixture_no_prefix");
    EXPECT_EQ(sv::CreateGeneratorProxy(state_), nullptr);
    auto boxes = sv::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Image_Prefix() function not found in Image DLL.");
}

TEST_F(ProxyTest, LongMessagesAreCutToSeventyNineCharacters) {
    UseFixture("fixture_long_prefix");
    EXPECT_EQ(sv::CreateGeneratorProxy(state_), nullptr);
    auto boxes = sv::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 9u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text.size(), 79u);
        EXPECT_EQ(box.text.rfind("AVeryLongPrefix", 0), 0u);
    }
}

TEST_F(ProxyTest, APositionOutsideTheCatalogueBindsTheFirstEntry) {
    UseFixture("fixture_two");
    state_.currentGenerator = 7;
    sv::GeneratorProxy* proxy = sv::CreateGeneratorProxy(state_);
    ASSERT_NE(proxy, nullptr);
    sv::DestroyGeneratorProxy(proxy);
}

}  // namespace
