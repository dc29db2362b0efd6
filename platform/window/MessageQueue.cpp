// The posted-message queue, sending, peeking and dispatching.
#include "platform/window/MessageQueue.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>

#include "platform/window/GuiServices.h"
#include "platform/window/MainLoop.h"
#include "platform/window/Window.h"
#include "platform/window/WindowPaint.h"
#include "platform/window/WindowTable.h"
#include "platform/window/WindowTimers.h"

namespace sv {
namespace detail {
namespace {

// A queue that nobody empties must not eat all memory; the desktop refuses a post to a
// full queue in the same way.
constexpr size_t kMaxPostedMessages = 10000;

// A pump hands control back after this long even when messages keep coming (a timer whose
// handler outlasts its period is due again at once): the toolkit's events and the show's
// steps must not starve.
constexpr std::chrono::milliseconds kMaxPumpTime{50};

struct PostedQueue {
    std::mutex mutex;
    std::deque<Message> messages;
};

PostedQueue& Queue() {
    static PostedQueue* queue = new PostedQueue();
    return *queue;
}

bool Enqueue(const Message& message, bool atFront) {
    PostedQueue& queue = Queue();
    {
        std::lock_guard lock(queue.mutex);
        if (queue.messages.size() >= kMaxPostedMessages && message.id != WM_QUIT) {
            return false;
        }
        if (atFront) {
            queue.messages.push_front(message);
        } else {
            queue.messages.push_back(message);
        }
    }
    WakeMainLoop();
    return true;
}

bool TakePosted(Message* message) {
    PostedQueue& queue = Queue();
    std::lock_guard lock(queue.mutex);
    if (queue.messages.empty()) {
        return false;
    }
    *message = queue.messages.front();
    queue.messages.pop_front();
    return true;
}

}  // namespace

void PurgeMessages(WindowHandle window) {
    PostedQueue& queue = Queue();
    std::lock_guard lock(queue.mutex);
    auto& messages = queue.messages;
    messages.erase(std::remove_if(messages.begin(), messages.end(),
                                  [window](const Message& m) {
                                      return m.window == window && m.id != WM_QUIT;
                                  }),
                   messages.end());
}

void RepostQuit(int exitCode) {
    Enqueue(Message{0, WM_QUIT, static_cast<uintptr_t>(exitCode), 0}, true);
}

size_t PostedMessageCount() {
    PostedQueue& queue = Queue();
    std::lock_guard lock(queue.mutex);
    return queue.messages.size();
}

std::optional<int> PumpWindowMessages(const std::function<bool()>& stop) {
    if (GuiServices* gui = Gui()) {
        gui->ProcessEvents();
    }
    return DeliverWindowMessages(stop);
}

std::optional<int> DeliverWindowMessages(const std::function<bool()>& stop) {
    const auto giveUpAt = std::chrono::steady_clock::now() + kMaxPumpTime;
    Message message;
    while (!(stop && stop()) && PeekMessage(&message)) {
        if (message.id == WM_QUIT) {
            return static_cast<int>(static_cast<intptr_t>(message.wParam));
        }
        DispatchMessage(message);
        NoteDrawingOnOpenDcs();
        if (std::chrono::steady_clock::now() >= giveUpAt) {
            WakeMainLoop();  // the rest is handled on the next pass, without sleeping
            break;
        }
    }
    return std::nullopt;
}

}  // namespace detail

bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!detail::IsLiveHandle(window)) {
        return false;
    }
    return detail::Enqueue(Message{window, message, wParam, lParam}, false);
}

void PostQuitMessage(int exitCode) {
    detail::Enqueue(Message{0, WM_QUIT, static_cast<uintptr_t>(static_cast<intptr_t>(exitCode)), 0},
                    false);
}

bool PeekMessage(Message* message) {
    if (message == nullptr) {
        return false;
    }
    if (detail::TakePosted(message)) {
        return true;
    }
    if (detail::TakeDueTimer(detail::WindowTimerNow(), message)) {
        return true;
    }
    return detail::TakePendingPaint(message);
}

intptr_t DispatchMessage(const Message& message) {
    return SendMessage(message.window, message.id, message.wParam, message.lParam);
}

intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    const detail::WindowRecord* record = detail::FindWindow(window);
    if (record == nullptr || record->proc == nullptr) {
        return 0;
    }
    return record->proc(window, message, wParam, lParam);
}

}  // namespace sv
