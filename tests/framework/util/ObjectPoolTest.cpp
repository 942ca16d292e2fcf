/*
 * Follows records through ObjectPool: New hands out a stocked record or makes one, and Store takes
 * ownership back. The tests read the pool's counters and stock size, and move the fixture's clock
 * by hand to reach the clearing of a stock that has gone without a Store. CreatePool and
 * ClearAllPool work on pools registered by name, whose references must stay usable after a clear.
 */
#include "framework/util/ObjectPool.h"

#include <gtest/gtest.h>

#include "tests/fixtures/EngineFixture.h"

namespace {

using Engine::Framework::ObjectPool;
using namespace std::chrono_literals;

struct Record {
    // Makes the type polymorphic, so a Special can be owned and deleted as a Record and its real
    // type checked at run time.
    virtual ~Record() = default;
    int value = 0;
};
struct Special : Record {};

class Pool : public vesk::test::EngineFixture {};

TEST_F(Pool, StoredRecordIsReused) {
    ObjectPool<Record> pool("p", 8, true);
    auto a = pool.New();
    EXPECT_EQ(pool.countNew, 1);
    Record* raw = a.get();
    pool.Store(std::move(a));
    EXPECT_EQ(pool.countRelease, 1);
    auto b = pool.New();
    EXPECT_EQ(b.get(), raw);
    EXPECT_EQ(pool.countNew, 1);
}

TEST_F(Pool, AutoClearAfterFiveSecondsWithoutStore) {
    ObjectPool<Record> pool("p", 8, true);
    std::vector<Record*> stored;
    // Each record is stored before the next New, so every round gets the same one back and the
    // stock holds a single record.
    for (int i = 0; i < 3; ++i) {
        auto r = pool.New();
        stored.push_back(r.get());
        pool.Store(std::move(r));
    }
    // One millisecond past the limit. The next New still hands out a stored record, but drops the
    // rest of the stock and sets both counters to zero.
    clock().Advance(5001ms);
    auto r = pool.New();
    EXPECT_NE(std::find(stored.begin(), stored.end(), r.get()), stored.end())
        << "one of the stored records";
    EXPECT_EQ(pool.StockCount(), 0u);
    EXPECT_EQ(pool.countNew, 0);
    EXPECT_EQ(pool.countRelease, 0);
}

TEST_F(Pool, NoAutoClearAtExactlyFiveSecondsOrWhenOff) {
    ObjectPool<Record> on("on", 8, true);
    ObjectPool<Record> off("off", 8, false);
    for (auto* pool : {&on, &off}) {
        // Two records go in so that one is left after New. A cleared pool would show 0 instead of
        // 1.
        pool->Store(std::make_unique<Record>());
        pool->Store(std::make_unique<Record>());
    }
    clock().Advance(5000ms);
    (void)on.New();
    EXPECT_EQ(on.StockCount(), 1u) << "only more than 5000 ms clears";
    // This pool has now been idle for 65 seconds and still keeps its stock, because automatic
    // clearing is off.
    clock().Advance(60s);
    (void)off.New();
    EXPECT_EQ(off.StockCount(), 1u);
}

TEST_F(Pool, StoreOfNothingChangesNothing) {
    ObjectPool<Record> pool("p", 8, true);
    pool.Store(nullptr);
    EXPECT_EQ(pool.countRelease, 0);
    EXPECT_EQ(pool.StockCount(), 0u);
    // storeDT stayed unset: a later New on a stocked pool never clears on its account.
    pool.Store(std::make_unique<Record>());
    clock().Advance(1s);
    (void)pool.New();
    EXPECT_EQ(pool.countRelease, 1);
}

TEST_F(Pool, RegistryReturnsTheFirstPoolForAName) {
    auto& a = ObjectPool<Record>::CreatePool("a", 8, true);
    auto& again = ObjectPool<Record>::CreatePool("a", 8, true);
    auto& other = ObjectPool<Record>::CreatePool("a", 99, false);
    EXPECT_EQ(&a, &again);
    EXPECT_EQ(&a, &other);
    // The first call fixes the settings: the later 99 and false are ignored for a name that
    // already exists.
    EXPECT_EQ(other.capacity, 8);
}

// Holders keep a reference to their registered pool across a clear of all
// pools: the clear empties the pool, it does not destroy it under them.
TEST_F(Pool, ClearAllPoolEmptiesPoolsThatHoldersStillUse) {
    auto& held = ObjectPool<Record>::CreatePool("held", 8, true);
    held.Store(held.New());
    held.Store(std::make_unique<Record>());
    ASSERT_EQ(held.StockCount(), 2u);

    ObjectPool<Record>::ClearAllPool();

    EXPECT_EQ(held.StockCount(), 0u);
    EXPECT_EQ(held.countNew, 0);
    held.Store(held.New());  // a freed pool would fail here under the address sanitizer
    EXPECT_EQ(held.StockCount(), 1u);
    // The name still leads to the same pool after the clear, and the new arguments change nothing.
    EXPECT_EQ(&ObjectPool<Record>::CreatePool("held", 3, false), &held);
}

TEST_F(Pool, TypedNewChecksTheStockedType) {
    ObjectPool<Record> pool("p", 8, true);
    // With no stock to check, the typed New makes a record of the requested type.
    auto made = pool.New<Special>();
    EXPECT_NE(made, nullptr);
    pool.Store(std::make_unique<Record>());
    // A stocked record of the wrong type raises an error; the pool does not fall back to making a
    // new one.
    EXPECT_THROW((void)pool.New<Special>(), std::bad_cast);
    EXPECT_EQ(pool.StockCount(), 1u) << "the mismatched record stays in the stock";
    pool.Store(std::move(made));
    // The Special was stored last, and the typed New succeeds although the plain Record is still
    // in stock.
    EXPECT_NE(pool.New<Special>(), nullptr);
}

}  // namespace
