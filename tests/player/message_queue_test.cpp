// The queue of played notes on its own (its source is compiled into this test): order and
// loss across a producer and a consumer thread, the drop count of a full queue, and emptying
// while the consumer takes.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "player/MessageQueue.h"

namespace sv {
namespace {

TEST(MessageQueueTest, ThreadsPassEveryMessageInOrderAndCountEachRefusal) {
    constexpr uint32_t kMessages = 300'000;  // several times round the ring
    auto queue = std::make_unique<MessageQueue>();
    uint32_t refused = 0;
    std::thread producer([&] {
        for (uint32_t m = 1; m <= kMessages; ++m) {
            while (!queue->Put(m)) {
                ++refused;
                std::this_thread::yield();
            }
        }
    });
    std::vector<uint32_t> taken;
    taken.reserve(kMessages);
    while (taken.size() < kMessages) {
        if (const uint32_t m = queue->Get()) {
            taken.push_back(m);
        }
    }
    producer.join();
    for (uint32_t k = 0; k < kMessages; ++k) {
        ASSERT_EQ(taken[k], k + 1) << "lost or reordered at " << k;
    }
    EXPECT_EQ(queue->Get(), 0u);
    EXPECT_EQ(queue->Dropped(), refused);
}

TEST(MessageQueueTest, FullQueueDropsAndCountsUntilTheConsumerTakes) {
    auto queue = std::make_unique<MessageQueue>();
    for (uint32_t m = 1; m <= MessageQueue::kCapacity; ++m) {
        ASSERT_TRUE(queue->Put(m));
    }
    EXPECT_FALSE(queue->Put(99));
    EXPECT_FALSE(queue->Put(99));
    EXPECT_EQ(queue->Dropped(), 2u);
    EXPECT_EQ(queue->Count(), MessageQueue::kCapacity);
    EXPECT_EQ(queue->Get(), 1u);
    EXPECT_TRUE(queue->Put(100));
    EXPECT_EQ(queue->Dropped(), 2u);
    // Emptied while full (a song ends while the consumer is far behind): the end-of-song
    // message still finds room, and is all that is left.
    EXPECT_FALSE(queue->Put(101));
    queue->Empty();
    EXPECT_EQ(queue->Count(), 0u);
    EXPECT_TRUE(queue->Put(0x10));
    EXPECT_EQ(queue->Get(), 0x10u);
    EXPECT_EQ(queue->Get(), 0u);
}

// The end of a song: the producer empties the queue and queues one last message while the
// consumer may be taking. Whatever the consumer got before, the last message always comes,
// exactly once, and nothing queued before the emptying comes after it.
TEST(MessageQueueTest, EmptyingWhileTakingKeepsWhatComesAfter) {
    constexpr uint32_t kLast = 0x10;
    for (int round = 0; round < 200; ++round) {
        // Every other round the queue is full, so the last message reuses a slot the
        // consumer may be reading.
        auto queue = std::make_unique<MessageQueue>();
        const uint32_t count = round % 2 == 0 ? 500 : MessageQueue::kCapacity;
        for (uint32_t m = 1000; m < 1000 + count; ++m) {
            ASSERT_TRUE(queue->Put(m));
        }
        std::atomic<bool> go{false};
        std::thread producer([&] {
            while (!go.load()) {
            }
            queue->Empty();
            queue->Put(kLast);
        });
        go.store(true);
        std::vector<uint32_t> taken;
        while (taken.empty() || taken.back() != kLast) {
            if (const uint32_t m = queue->Get()) {
                taken.push_back(m);
            }
        }
        producer.join();
        EXPECT_EQ(queue->Get(), 0u);
        EXPECT_EQ(queue->Count(), 0u);
        for (size_t k = 0; k + 1 < taken.size(); ++k) {
            ASSERT_EQ(taken[k], 1000 + k) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace sv
