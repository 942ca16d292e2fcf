/*
 * Checks a growing ring-buffer queue: order of items, growth, errors, clearing and copying. Items
 * enter at the rear with Push and leave at the front with Pop, and the iterators walk from front
 * to rear wherever the items lie in the array. SetQueueSize normally comes first, but a queue that
 * was never sized must still grow on its first pushes. Several tests pop before growing, so that
 * the front is no longer at the start of the storage.
 */
#include "framework/util/CircleQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Engine::Framework {
namespace {

// Collects the contents through the iterators, without popping, so the queue can still be checked
// afterwards.
template <typename T>
std::vector<T> Items(const CircleQueue<T>& q) {
    return std::vector<T>(q.begin(), q.end());
}

TEST(CircleQueueTest, SizedTwoGrowsAndKeepsTheLastItemsInOrder) {
    CircleQueue<int> q;
    q.SetQueueSize(2);
    q.Push(1);
    EXPECT_EQ(q.Capacity(), 2);
    // The storage doubles when a push would take the last free slot, so a capacity of 2 holds one
    // item and the second push makes it 4.
    q.Push(2);
    EXPECT_EQ(q.Capacity(), 4);
    for (int i = 3; i <= 5; ++i) {
        q.Push(i);
    }
    EXPECT_EQ(q.Pop(), 1);
    EXPECT_EQ(q.Pop(), 2);
    EXPECT_EQ(q.Count(), 3);
    EXPECT_EQ(Items(q), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(q.FrontItem(), 3);
    EXPECT_EQ(q.RearItem(), 5);
}

TEST(CircleQueueTest, GrowthAfterWrapKeepsOrderAndCountStaysNonNegative) {
    CircleQueue<int> q;
    q.SetQueueSize(4);
    int next = 0;
    int expectedFront = 0;
    // Walk the indices around the ring several times before growing.
    for (int round = 0; round < 10; ++round) {
        q.Push(next++);
        q.Push(next++);
        EXPECT_EQ(q.Pop(), expectedFront++);
        EXPECT_EQ(q.Pop(), expectedFront++);
        EXPECT_EQ(q.Count(), 0);
        q.Push(next++);
        EXPECT_EQ(q.Count(), 1);
        EXPECT_EQ(q.Pop(), expectedFront++);
    }
    // Each round pushes and pops three items, so after ten rounds the front has moved 30 slots,
    // which is slot 2 in a ring of 4. Three more items take slots 2, 3 and 0.
    for (int i = 0; i < 3; ++i) {
        q.Push(next++);
    }
    EXPECT_EQ(q.Count(), 3);  // rear now lies before front in the array
    q.Push(next++);           // full: grows with front > 0
    q.Push(next++);
    EXPECT_EQ(q.Capacity(), 8);
    std::vector<int> expected;
    // Values 0 to 29 have been popped, so 30 to 34 must come out, in that order, after the growth.
    for (int i = expectedFront; i < next; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(Items(q), expected);
    EXPECT_EQ(q.Count(), static_cast<int>(expected.size()));
    for (int v : expected) {
        EXPECT_EQ(q.Pop(), v);
    }
    EXPECT_TRUE(q.IsEmpty());
}

TEST(CircleQueueTest, PushBeforeSizingGrowsInsteadOfWritingOutOfBounds) {
    CircleQueue<std::string> q;
    EXPECT_EQ(q.Count(), 0);
    for (int i = 0; i < 20; ++i) {
        q.Push(std::to_string(i));
    }
    EXPECT_EQ(q.Count(), 20);
    EXPECT_EQ(q.FrontItem(), "0");
    EXPECT_EQ(q.RearItem(), "19");
}

TEST(CircleQueueTest, ErrorsCarryTheirTexts) {
    CircleQueue<int> q;
    try {
        q.SetQueueSize(0);
        // FAIL returns from the test rather than throwing, so the catch below cannot swallow it.
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "传入的队列长度不能小于1。");
    }
    q.SetQueueSize(3);
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // three would have different types and could not share one initializer list.
    for (auto op : {+[](CircleQueue<int>& x) { (void)x.Pop(); },
                    +[](CircleQueue<int>& x) { (void)x.FrontItem(); },
                    +[](CircleQueue<int>& x) { (void)x.RearItem(); }}) {
        try {
            op(q);
            FAIL();
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "队列为空。");
        }
    }
}

TEST(CircleQueueTest, SetQueueSizeEmptiesAndOnlyEverEnlarges) {
    CircleQueue<int> q;
    q.SetQueueSize(8);
    q.Push(1);
    q.Push(2);
    // A smaller size still drops the two items, but the capacity stays at 8.
    q.SetQueueSize(3);
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(q.Capacity(), 8);
    q.Push(7);
    q.Clear();
    EXPECT_EQ(q.Count(), 0);
    EXPECT_TRUE(q.begin() == q.end());
}

TEST(CircleQueueTest, PopReleasesTheItemAndCopyTakesOverTheContents) {
    auto tracked = std::make_shared<int>(5);
    CircleQueue<std::shared_ptr<int>> q;
    q.SetQueueSize(4);
    q.Push(tracked);
    // One reference belongs to the test and one to the queue's slot.
    EXPECT_EQ(tracked.use_count(), 2);
    (void)q.Pop();
    EXPECT_EQ(tracked.use_count(), 1);  // the slot no longer holds it

    CircleQueue<int> src;
    src.SetQueueSize(8);
    for (int i = 0; i < 6; ++i) {
        src.Push(i);
    }
    (void)src.Pop();
    CircleQueue<int> dst;
    // The target starts smaller than the source, so Copy has to take over the capacity of 8 as
    // well as the five items left after the Pop.
    dst.SetQueueSize(2);
    dst.Copy(src);
    EXPECT_EQ(dst.Capacity(), 8);
    EXPECT_EQ(Items(dst), (std::vector<int>{1, 2, 3, 4, 5}));
    dst.Push(6);
    dst.Push(7);
    dst.Push(8);  // grows from the copied state
    EXPECT_EQ(Items(dst), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace Engine::Framework
