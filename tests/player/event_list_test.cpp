// The player's event list on its own (its source is compiled into this test): the order a
// stable merge of the tracks gives, the work it takes however many tracks a song has, and
// the room it takes per event.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "player/EventList.h"

namespace sv {
namespace {

// An event as added; `id` (kept in data1/data2) tells equal times apart.
struct Added {
    int32_t time;
    uint16_t id;
};

// Tracks of events, each track in its own order, added one track after another.
using Tracks = std::vector<std::vector<int32_t>>;

std::vector<Added> InReadingOrder(const Tracks& tracks) {
    std::vector<Added> added;
    for (const std::vector<int32_t>& track : tracks) {
        for (int32_t time : track) {
            added.push_back({time, static_cast<uint16_t>(added.size())});
        }
    }
    return added;
}

void Fill(EventList& list, const std::vector<Added>& added) {
    ASSERT_TRUE(list.Reserve(static_cast<uint32_t>(added.size())));
    for (const Added& a : added) {
        ASSERT_TRUE(list.Append(a.time, 0x90, 0, static_cast<uint8_t>(a.id & 0xFF),
                                static_cast<uint8_t>(a.id >> 8)));
    }
}

// Walks the list from head to tail with Next, and back with Prev.
std::vector<uint16_t> IdsInListOrder(const EventList& list) {
    std::vector<uint16_t> ids;
    for (PlayEvent* e = list.Head(); e != nullptr; e = list.Next(e)) {
        ids.push_back(static_cast<uint16_t>(e->data1 | (e->data2 << 8)));
    }
    std::vector<uint16_t> backwards;
    for (PlayEvent* e = list.Tail(); e != nullptr; e = list.Prev(e)) {
        backwards.push_back(static_cast<uint16_t>(e->data1 | (e->data2 << 8)));
    }
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, ids);
    return ids;
}

// The order the contract names: by signed time, and on equal times the order of adding.
std::vector<uint16_t> ExpectedIds(std::vector<Added> added) {
    std::stable_sort(added.begin(), added.end(),
                     [](const Added& a, const Added& b) { return a.time < b.time; });
    std::vector<uint16_t> ids;
    for (const Added& a : added) {
        ids.push_back(a.id);
    }
    return ids;
}

Tracks RandomTracks(int trackCount, int eventsPerTrack, int maxDelta, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delta(0, maxDelta);
    Tracks tracks(static_cast<size_t>(trackCount));
    for (std::vector<int32_t>& track : tracks) {
        int32_t time = 0;
        for (int i = 0; i < eventsPerTrack; ++i) {
            time += delta(random);
            track.push_back(time);
        }
    }
    return tracks;
}

// `count` tracks of a note-on at 0 and a note-off at 1.
Tracks ShortTracks(int count) {
    return Tracks(static_cast<size_t>(count), std::vector<int32_t>{0, 1});
}

TEST(EventListTest, SortKeepsReadingOrderWithinEqualTimes) {
    struct Case {
        const char* name;
        Tracks tracks;
    };
    const Case cases[] = {
        {"empty", {}},
        {"one event", {{7}}},
        {"one track", {{0, 0, 5, 5, 5, 9}}},
        {"tracks one after another", {{0, 3}, {3, 8}, {8, 8, 9}}},
        {"later tracks reaching back", {{5, 10}, {0, 5, 10}, {0, 0, 10}}},
        {"many ties", RandomTracks(7, 40, 1, 1)},
        {"uneven tracks", {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {2}, {1, 1}, {0, 12}}},
        // Times wrap past 2^31 within a track and compare as signed numbers.
        {"wrapped times", {{0, INT32_MAX, INT32_MIN, INT32_MIN + 5}, {-3, 0, 4}}},
        {"short tracks", ShortTracks(300)},
        {"random", RandomTracks(33, 60, 20, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Added> added = InReadingOrder(c.tracks);
        EventList list;
        Fill(list, added);
        ASSERT_TRUE(list.Sort());
        EXPECT_EQ(IdsInListOrder(list), ExpectedIds(added));
        list.Clear();
        EXPECT_TRUE(list.Empty());
        EXPECT_EQ(list.Head(), nullptr);
    }
}

// Merging pass after pass costs O(n log runs) comparisons. Placing each track's events by a
// walk from the head would cost O(tracks x events): about 2 billion steps for 65,535 tracks.
TEST(EventListTest, SortWorkGrowsWithEventsTimesLogOfTracks) {
    for (int trackCount : {1, 2, 16, 1000, 65535}) {
        SCOPED_TRACE(trackCount);
        EventList list;
        Fill(list, InReadingOrder(ShortTracks(trackCount)));
        ASSERT_TRUE(list.Sort());
        const SortWork& work = list.LastSortWork();
        EXPECT_EQ(work.runs, static_cast<uint32_t>(trackCount));
        const double events = list.Size();
        const double passes = std::ceil(std::log2(trackCount)) + 1;
        EXPECT_LE(static_cast<double>(work.comparisons), 2 * events * passes);
        list.Clear();
    }
}

// The list takes 8 bytes per event: exactly the room reserved, no links, no spare capacity.
TEST(EventListTest, RoomIsExactlyTheReservedCountOfEightByteRecords) {
    EXPECT_EQ(sizeof(PlayEvent), 8u);
    EventList list;
    ASSERT_TRUE(list.Reserve(3));
    EXPECT_EQ(list.Capacity(), 3u);
    EXPECT_TRUE(list.Empty());
    EXPECT_TRUE(list.Append(0, 0x90, 1, 60, 100));
    EXPECT_TRUE(list.Append(1, 0x80, 1, 60, 0));
    EXPECT_TRUE(list.Append(1, 0xF0, 0x20, 0xA1, 0x07));
    EXPECT_FALSE(list.Append(2, 0x90, 1, 61, 100));  // full: a file that grew is refused
    EXPECT_EQ(list.Size(), 3u);
    EXPECT_EQ(list.Capacity(), 3u);
    EXPECT_EQ(TempoOf(*list.Tail()), 0x07A120u);  // 500000
    // Reserving again starts afresh.
    ASSERT_TRUE(list.Reserve(1));
    EXPECT_EQ(list.Size(), 0u);
    EXPECT_EQ(list.Capacity(), 1u);
    list.Clear();
    EXPECT_EQ(list.Capacity(), 0u);
}

}  // namespace
}  // namespace sv
