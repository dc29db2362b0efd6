#include "player/EventList.h"

#include <cstdlib>
#include <cstring>

namespace sv {

bool EventList::Reserve(uint32_t count) {
    Clear();
    if (count == 0) {
        return true;
    }
    // malloc, not new[]: the memory stays untouched (and not resident) until events fill it.
    events_ = static_cast<PlayEvent*>(std::malloc(size_t{count} * sizeof(PlayEvent)));
    if (events_ == nullptr) {
        return false;
    }
    capacity_ = count;
    return true;
}

bool EventList::Append(int32_t time, uint8_t status, uint8_t channel, uint8_t data1,
                       uint8_t data2) {
    if (size_ == capacity_) {
        return false;
    }
    events_[size_++] = PlayEvent{time, status, channel, data1, data2};
    return true;
}

bool EventList::Sort() {
    sortWork_ = {};
    uint32_t end = RunEnd(0);
    for (uint32_t start = end; start < size_; start = RunEnd(start)) {
        ++sortWork_.runs;
    }
    if (size_ != 0) {
        ++sortWork_.runs;
    }
    if (end == size_) {
        return true;  // one run (a single track, or tracks that follow one another)
    }
    // A merge copies the shorter of its two runs aside, at most half of all events.
    auto* scratch =
        static_cast<PlayEvent*>(std::malloc((size_t{size_} / 2 + 1) * sizeof(PlayEvent)));
    if (scratch == nullptr) {
        return false;
    }
    // Each pass merges neighbouring runs in pairs, so the number of runs halves per pass.
    while (end != size_) {
        uint32_t start = 0;
        while (start < size_) {
            const uint32_t middle = start == 0 ? end : RunEnd(start);
            if (middle == size_) {
                break;
            }
            const uint32_t runEnd = RunEnd(middle);
            MergeRuns(start, middle, runEnd, scratch);
            start = runEnd;
        }
        end = RunEnd(0);
    }
    std::free(scratch);
    return true;
}

// The end of the ascending run that starts at `start`: the first event earlier than the one
// before it, or the end of the list.
uint32_t EventList::RunEnd(uint32_t start) {
    uint32_t i = start + 1;
    while (i < size_) {
        ++sortWork_.comparisons;
        if (events_[i].time < events_[i - 1].time) {
            break;
        }
        ++i;
    }
    return i < size_ ? i : size_;
}

// Merges the ascending runs [start, middle) and [middle, end). On equal times the event of
// the first run comes first, which keeps the order of reading.
void EventList::MergeRuns(uint32_t start, uint32_t middle, uint32_t end, PlayEvent* scratch) {
    PlayEvent* const e = events_;
    // Counted locally: the stores into the events may alias a member.
    uint64_t comparisons = 0;
    if (middle - start <= end - middle) {
        // The first run goes aside; the merge fills from the front.
        const uint32_t leftCount = middle - start;
        std::memcpy(scratch, e + start, leftCount * sizeof(PlayEvent));
        uint32_t left = 0;
        uint32_t right = middle;
        uint32_t out = start;
        while (left < leftCount && right < end) {
            ++comparisons;
            e[out++] = e[right].time < scratch[left].time ? e[right++] : scratch[left++];
        }
        std::memcpy(e + out, scratch + left, (leftCount - left) * sizeof(PlayEvent));
        sortWork_.comparisons += comparisons;
        return;
    }
    // The second run goes aside; the merge fills from the back.
    const uint32_t rightCount = end - middle;
    std::memcpy(scratch, e + middle, rightCount * sizeof(PlayEvent));
    uint32_t left = middle;  // one past the next event of the first run
    uint32_t right = rightCount;
    uint32_t out = end;
    while (left > start && right > 0) {
        ++comparisons;
        e[--out] = e[left - 1].time > scratch[right - 1].time ? e[--left] : scratch[--right];
    }
    std::memcpy(e + start, scratch, right * sizeof(PlayEvent));
    sortWork_.comparisons += comparisons;
}

void EventList::Clear() {
    std::free(events_);
    events_ = nullptr;
    size_ = capacity_ = 0;
}

}  // namespace sv
