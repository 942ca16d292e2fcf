/*
 * Checks a reusable list that is borrowed with Begin and handed back with End. A Begin while the
 * list is still in use logs a warning and returns the same list, and End empties it without giving
 * up its memory.
 */
#include "framework/util/CacheList.h"

#include <gtest/gtest.h>

#include "framework/platform/GlobalTools.h"
#include "runtime/Vector3.h"
#include "tests/fixtures/EngineFixture.h"

namespace Engine::Framework {
namespace {

class CacheListTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        OpenDebugLog();
    }
};

TEST_F(CacheListTest, BeginTwiceWarnsOnceWithTheElementTypeName) {
    CacheList<rt::Vector3> cache;
    auto& first = cache.Begin();
    first.push_back({1, 2, 3});
    auto& second = cache.Begin();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(m_console.Count(rt::LogType::Warning), 1u);
    EXPECT_TRUE(m_console.Contains("CacheList rt.Vector3 is using"));
    // End clears the in-use mark, so the next Begin adds no warning and the count stays at 1.
    cache.End();
    (void)cache.Begin();
    EXPECT_EQ(m_console.Count(rt::LogType::Warning), 1u);
}

TEST_F(CacheListTest, EndEmptiesButKeepsTheStorage) {
    CacheList<int> cache;
    auto& list = cache.Begin(100);
    EXPECT_GE(list.capacity(), 100u);
    EXPECT_TRUE(cache.IsUsing());
    list.assign(50, 7);
    // The address is kept to show that the later Begin(10) reuses this block, whose capacity of at
    // least 100 is already enough.
    const int* storage = list.data();
    cache.End();
    EXPECT_FALSE(cache.IsUsing());
    EXPECT_TRUE(cache.List().empty());
    EXPECT_EQ(cache.Begin(10).data(), storage);
    EXPECT_GE(CacheList<int>().Begin().capacity(),
              static_cast<std::size_t>(CacheList<int>::DEFAULT_CAPACITY));
}

}  // namespace
}  // namespace Engine::Framework
