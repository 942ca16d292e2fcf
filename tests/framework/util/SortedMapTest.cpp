/*
 * Checks SortedMap from its dictionary calls down to the balance of the tree beneath it. Small
 * maps with known contents cover order, lookup, copying, access by rank and the detection of
 * changes during enumeration. The last test applies the same random steps to a SortedMap and a
 * std::map, so a difference shows up at the step that caused it.
 */
#include "framework/util/SortedMap.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace Engine::Framework {
namespace {

// A template, so that maps with different comparers can share it. The keys come out in the map's
// own order.
template <typename Map>
std::vector<int> KeysOf(const Map& map) {
    std::vector<int> keys;
    for (const auto& key : map.Keys()) {
        keys.push_back(key);
    }
    return keys;
}

// Turns a thrown std::exception into its message. If nothing is thrown the marker text comes back,
// so a missing error fails the comparison.
template <typename Fn>
std::string ErrorText(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(SortedMapTest, EnumeratesInKeyOrderAndRejectsDuplicateAdd) {
    SortedMap<int, std::string> map;
    map.Add(3, "c");
    map.Add(1, "a");
    map.Add(2, "b");
    EXPECT_EQ(KeysOf(map), (std::vector<int>{1, 2, 3}));
    std::vector<std::string> values(map.Values().begin(), map.Values().end());
    EXPECT_EQ(values, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ErrorText([&] { map.Add(2, "x"); }), "key already present in dictionary");
    // The refused Add must leave the old value in place.
    EXPECT_EQ(map.Get(2), "b");
    map.Set(2, "B");
    // Set inserts a key that is absent, whereas the call before it replaced a value. That makes
    // four entries.
    map.Set(9, "z");
    EXPECT_EQ(map.Get(2), "B");
    EXPECT_EQ(map.Count(), 4);
    EXPECT_EQ(ErrorText([&] { (void)map.Get(5); }), "key not found");
}

TEST(SortedMapTest, LookupRemoveAndValueSearch) {
    SortedMap<std::string, int> map;
    map.Set("one", 1);
    map.Set("two", 2);
    int value = -1;
    EXPECT_TRUE(map.TryGetValue("two", value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(map.TryGetValue("three", value));
    // A failed lookup resets the output to the default value; it does not leave the earlier 2
    // there.
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(map.ContainsValue(1));
    EXPECT_FALSE(map.ContainsValue(3));
    EXPECT_TRUE(map.Remove("one"));
    EXPECT_FALSE(map.Remove("one"));
    EXPECT_FALSE(map.ContainsKey("one"));
    map.Clear();
    EXPECT_EQ(map.Count(), 0);
    EXPECT_TRUE(map.begin() == map.end());
}

TEST(SortedMapTest, ComparerAndCopiesFromOtherDictionaries) {
    std::map<int, int> source{{1, 10}, {2, 20}, {3, 30}};
    SortedMap<int, int, std::greater<int>> descending(source);
    EXPECT_EQ(KeysOf(descending), (std::vector<int>{3, 2, 1}));
    // Copying re-sorts the entries by the target's comparer, so a descending source gives an
    // ascending map.
    SortedMap<int, int> ascending(descending);
    EXPECT_EQ(KeysOf(ascending), (std::vector<int>{1, 2, 3}));
    SortedMap<int, int, std::greater<int>> copy(descending);
    copy.Remove(2);
    // The copy has its own nodes: removing from it leaves all three entries in the source.
    EXPECT_EQ(descending.Count(), 3);
    EXPECT_EQ(KeysOf(copy), (std::vector<int>{3, 1}));
    std::vector<std::pair<int, int>> repeated{{1, 1}, {1, 2}};
    // Building from pairs refuses a repeated key just as Add does.
    EXPECT_EQ(ErrorText([&] { SortedMap<int, int> bad(repeated); }),
              "key already present in dictionary");
}

TEST(SortedMapTest, PositionalAccessAndCopyTo) {
    SortedMap<int, int> map;
    for (int k : {50, 10, 40, 20, 30}) {
        map.Add(k, k * 2);
    }
    for (int i = 0; i < map.Count(); ++i) {
        // Keys went in unsorted, but rank i holds (i + 1) * 10: rank 0 is 10 and rank 4 is 50.
        EXPECT_EQ(map.KeyAt(i), (i + 1) * 10);
        EXPECT_EQ(map.ValueAt(i), (i + 1) * 20);
    }
    EXPECT_EQ(ErrorText([&] { (void)map.At(5); }), "index");
    EXPECT_EQ(ErrorText([&] { (void)map.At(-1); }), "index");

    std::vector<std::pair<int, int>> out(6);
    map.CopyTo(std::span(out), 1);
    EXPECT_EQ(out[1], (std::pair<int, int>{10, 20}));
    EXPECT_EQ(out[5], (std::pair<int, int>{50, 100}));
    // Five entries from position 1 fill the six slots exactly. From position 2 they would need
    // seven, so the copy is refused.
    EXPECT_EQ(ErrorText([&] { map.CopyTo(std::span(out), 2); }), "index");
}

TEST(SortedMapTest, EnumeratorsNoticeModificationAndEarlyReads) {
    SortedMap<int, int> map;
    map.Add(1, 1);
    map.Add(2, 2);
    auto e = map.GetEnumerator();
    // A new enumerator stands before the first entry, so it has nothing to read until MoveNext
    // succeeds.
    EXPECT_EQ(ErrorText([&] { (void)e.Current(); }), "state invalid before the first MoveNext()");
    ASSERT_TRUE(e.MoveNext());
    EXPECT_EQ(e.Current().first, 1);
    // Key 3 is new, so this Set changes the structure and invalidates the enumerator.
    map.Set(3, 3);
    EXPECT_EQ(ErrorText([&] { (void)e.MoveNext(); }), "tree modified");

    auto it = map.begin();
    map.Set(1, 5);  // a replace changes no structure and keeps iterators usable
    EXPECT_EQ(it->second, 5);
    map.Remove(2);
    EXPECT_EQ(ErrorText([&] { ++it; }), "tree modified");
    auto keys = map.Keys().begin();
    map.Clear();
    // The key view's iterators are checked as well, and here merely reading one after the clear
    // raises the error.
    EXPECT_EQ(ErrorText([&] { (void)*keys; }), "tree modified");
}

// Random insertions and removals against std::map, checking the tree's
// balance, order and subtree counts after every step.
TEST(SortedMapTest, RandomOperationsMatchStdMapAndKeepTheInvariants) {
    // The fixed seed makes a failure repeat with the same steps.
    std::mt19937 rng(12345);
    // Only 401 keys over 4000 steps, so keys recur often and both replacements and successful
    // removals get exercised.
    std::uniform_int_distribution<int> key(0, 400);
    SortedMap<int, int> map;
    std::map<int, int> reference;
    for (int step = 0; step < 4000; ++step) {
        const int k = key(rng);
        if (rng() % 3 == 0) {
            // Both sides must agree on whether the key was there: erase returns 1 for a removed
            // key and 0 otherwise.
            EXPECT_EQ(map.Remove(k), reference.erase(k) == 1);
        } else {
            map.Set(k, step);
            reference[k] = step;
        }
        map.CheckInvariants();
        ASSERT_EQ(map.Count(), static_cast<int>(reference.size()));
        if (step % 97 == 0 && !reference.empty()) {
            const int rank = static_cast<int>(rng() % reference.size());
            // std::next walks the reference one entry at a time to the rank that SortedMap reaches
            // directly.
            auto expected = std::next(reference.begin(), rank);
            EXPECT_EQ(map.KeyAt(rank), expected->first);
            EXPECT_EQ(map.ValueAt(rank), expected->second);
        }
    }
    std::vector<std::pair<int, int>> all(map.begin(), map.end());
    EXPECT_EQ(all, (std::vector<std::pair<int, int>>(reference.begin(), reference.end())));
    // Sequential insertion and removal (the worst case for unbalanced trees).
    map.Clear();
    for (int i = 0; i < 1000; ++i) {
        map.Add(i, i);
    }
    map.CheckInvariants();
    // Removes the even keys, which leaves the 500 odd ones.
    for (int i = 0; i < 1000; i += 2) {
        ASSERT_TRUE(map.Remove(i));
    }
    map.CheckInvariants();
    EXPECT_EQ(map.KeyAt(0), 1);
    // The last of the 500 remaining keys has rank 499, and its key is 2 * 499 + 1 = 999.
    EXPECT_EQ(map.KeyAt(499), 999);
}

}  // namespace
}  // namespace Engine::Framework
