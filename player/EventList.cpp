#include "player/EventList.h"

#include <new>

namespace sv {

bool EventList::Add(int32_t time, uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2) {
    auto* event = new (std::nothrow) PlayEvent{time, status, channel, data1, data2};
    if (event == nullptr) {
        return false;
    }
    PlayEvent* predecessor = FindPredecessor(time);
    lastInserted_ = event;
    if (head_ == nullptr) {
        head_ = tail_ = event;
    } else if (predecessor == head_ && head_->time > time) {
        event->next = head_;
        head_->prev = event;
        head_ = event;
    } else if (predecessor == nullptr) {
        event->prev = tail_;
        tail_->next = event;
        tail_ = event;
    } else {
        event->prev = predecessor;
        event->next = predecessor->next;
        predecessor->next->prev = event;  // a predecessor found by the walk has a successor
        predecessor->next = event;
    }
    return true;
}

// None when the event goes after the tail; the head when it goes before it; otherwise the
// last event whose time is not greater than `time`.
PlayEvent* EventList::FindPredecessor(int32_t time) const {
    if (head_ == nullptr || time > tail_->time) {
        return nullptr;
    }
    if (head_->time > time) {
        return head_;
    }
    // Tracks arrive in time order, so the walk usually starts right where it ends.
    const PlayEvent* e =
        lastInserted_ != nullptr && lastInserted_->time <= time ? lastInserted_ : head_;
    while (e != nullptr && e->time <= time) {
        e = e->next;
    }
    return e != nullptr ? e->prev : nullptr;
}

void EventList::Clear() {
    PlayEvent* e = head_;
    while (e != nullptr) {
        PlayEvent* next = e->next;
        delete e;
        e = next;
    }
    head_ = tail_ = lastInserted_ = nullptr;
}

}  // namespace sv
