#include "app/MainWindow.h"

#include <ctime>

#include "app/CloseOnSignal.h"
#include "app/ControlBar.h"
#include "app/GeneratorProxy.h"
#include "app/KeyCommands.h"
#include "app/Keystrokes.h"
#include "app/LibraryDiscovery.h"
#include "app/Playback.h"
#include "app/Program.h"
#include "app/Random.h"
#include "platform/draw/Gdi.h"
#include "platform/files/DynamicLibrary.h"
#include "platform/window/MainLoop.h"
#include "platform/window/Window.h"
#include "player/Player.h"

namespace sv {
namespace {

int WindowWidth(const AppState& state) {
    return state.windowRight - state.windowLeft;
}
int WindowHeight(const AppState& state) {
    return state.windowBottom - state.windowTop;
}

void OnCreate(WindowHandle window) {
    // Before discovery, which may already ask for the install path in a dialog.
    SetWindowClosedBySignal(window);
    ProgramValues& program = Program();
    program.appState = new AppState();
    program.running = 1;
    SeedRandom(static_cast<uint32_t>(std::time(nullptr)));
    DiscoverImageLibraries(*program.appState, window);
}

void OnPaint(WindowHandle window) {
    DcHandle dc = BeginPaint(window);
    AppState* state = Program().appState;
    if (state != nullptr && state->playing && state->proxy != nullptr) {
        state->proxy->AllNotesOff(dc);
        FillBlack(dc);
    }
    EndPaint(window, dc);
}

// Runs whenever the window regains the focus, for example after every dialog.
void OnSetFocus(WindowHandle window) {
    AppState* state = Program().appState;
    if (state == nullptr || !state->playing) {
        return;
    }
    SetFocus(window);
    if (state->controlBarVisible && CursorOverControlBar()) {
        return;
    }
    ParkCursor();
    InvalidateWindow(window, true);
}

void Shutdown(AppState& state) {
    CloseControlBar();
    if (state.replayTimer != 0) {
        KillTimer(state.hwnd, state.replayTimer);
        state.replayTimer = 0;
    }
    if (state.playing) {
        MP_CLOSE();
    }
    // A generator stays bound after a song failed to open (playing is 0 then): its DeInit must
    // still run, or its drawing objects and the proxy would be lost.
    DestroyGeneratorProxy(state.proxy);
    state.proxy = nullptr;
    for (LibraryHandle& library : state.libraries) {
        if (library != 0) {
            UnloadLibrary(library);
            library = 0;
        }
    }
}

void OnClose() {
    SetWindowClosedBySignal(0);
    ProgramValues& program = Program();
    program.running = 0;
    if (program.appState != nullptr) {
        Shutdown(*program.appState);
        delete program.appState;
        program.appState = nullptr;
    }
}

}  // namespace

intptr_t MainWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    AppState* state = Program().appState;
    switch (message) {
        case WM_CREATE:
            OnCreate(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_SETFOCUS:
            OnSetFocus(window);
            return 0;
        case WM_PAINT:
            OnPaint(window);
            return 0;
        case WM_CLOSE:
            if (ModalDialogActive()) {
                // The dialog's caller still works on AppState once the dialog returns: closing
                // now would free it under them. Quitting ends every modal run as if cancelled
                // (RunDialog returns 0), and the main loop's caller finishes the close
                // (FinishClosing).
                PostQuitMessage(0);
                return 0;
            }
            OnClose();
            return DefWindowProc(window, message, wParam, lParam);
        case WM_ERASEBKGND:
            FillBlack(static_cast<DcHandle>(wParam));
            return 0;
        case WM_KEYDOWN:
            if (state != nullptr) {
                OnKeyDown(*state, wParam, lParam);
            }
            return 0;
        case WM_CHAR:
            if (state != nullptr) {
                OnCharacter(*state, wParam, lParam);
            }
            return 0;
        case WM_TIMER:
            if (state != nullptr && wParam == kReplayTimerId) {
                ReplayStep(*state);
            }
            return 0;
        case UM_CONFIGURE:
            if (state != nullptr) {
                OpenConfiguration(*state);
            }
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

void FinishClosing(WindowHandle window) {
    if (IsWindow(window)) {
        SendMessage(window, WM_CLOSE, 0, 0);
    }
}

void FillBlack(DcHandle dc) {
    const AppState* state = Program().appState;
    if (state == nullptr) {
        return;
    }
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // The window's size in drawing pixels: with a pixel scale, the rectangle's outline must
    // fall on the framebuffer's last row and column as it does at scale 1.
    const Point area = ClientSizeAt(state->hwnd, WindowWidth(*state), WindowHeight(*state));
    Rectangle(dc, 0, 0, area.x, area.y);
}

void ClearScreen() {
    AppState* state = Program().appState;
    if (state == nullptr) {
        return;
    }
    DcHandle dc = GetDC(state->hwnd);
    if (state->proxy != nullptr) {
        state->proxy->AllNotesOff(dc);
    }
    FillBlack(dc);
    ReleaseDC(state->hwnd, dc);
}

void ParkCursor() {
    const AppState* state = Program().appState;
    if (state == nullptr) {
        return;
    }
    // The client area is in framebuffer pixels, which a pixel scale makes fewer than the
    // window's screen pixels.
    Point corner = ClientToScreen(state->hwnd, GetClientSize(state->hwnd));
    SetCursorPos(corner.x, corner.y);
}

}  // namespace sv
