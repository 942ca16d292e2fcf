/*
 * Exercises a table from names to lists of packs, in which names that share a hash are kept apart
 * in a separate conflict mapping. SetItem fills it and reports to a callback, GetPack reads a list
 * back by name, and SetAsConflict moves an entry from the hash mapping to the name.
 */
#include "framework/data/HashCodeMappingList.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/fixtures/EngineFixture.h"

namespace Engine::Framework {
namespace {

using Packs = std::vector<std::string>;

class HashCodeMappingListTest : public vesk::test::EngineFixture {};

TEST_F(HashCodeMappingListTest, CollidingNamesKeepTheirOwnListsAndDuplicatesAreRefused) {
    HashCodeMappingList table;
    std::vector<std::pair<std::string, std::string>> calls;
    table.setItemCallback = [&](const std::string& name, const std::string& first) {
        calls.emplace_back(name, first);
    };
    table.SetItem("aa_", {"p1", "p2"});
    table.SetItem("fa8", {"p3"});  // the same hash as "aa_"
    table.SetItem("one.lua", {"p2"});
    table.SetItem("none.lua", {});
    EXPECT_EQ(table.GetPack("aa_"), (Packs{"p1", "p2"}));
    EXPECT_EQ(table.GetPack("fa8"), (Packs{"p3"}));
    EXPECT_EQ(table.GetPack("one.lua"), (Packs{"p2"}));
    EXPECT_EQ(table.GetPack("none.lua"), Packs{});
    EXPECT_FALSE(table.ContainsKey("absent"));
    EXPECT_EQ(table.Packs(), (Packs{"p1", "p2", "p3"}));
    // Both names of the colliding pair are held here, the first one included, although it was
    // added before there was any collision.
    EXPECT_EQ(table.ConflictMapping().size(), 2u);
    EXPECT_EQ(calls.size(), 3u);  // not for the empty list
    OpenDebugLog();
    EXPECT_THROW(table.SetItem("fa8", {"p1"}), std::invalid_argument);
    EXPECT_TRUE(m_console.Contains("Dup key:fa8"));
}

TEST_F(HashCodeMappingListTest, SetAsConflictMovesTheListToTheName) {
    HashCodeMappingList table;
    table.SetItem("a.lua", {"p"});
    table.SetAsConflict("a.lua");
    // The hash keeps its key but loses its list; at() would throw if the key were gone.
    EXPECT_FALSE(table.Mapping().at(NameHash::Of("a.lua")).has_value());
    EXPECT_EQ(table.GetPack("a.lua"), Packs{"p"});
}

}  // namespace
}  // namespace Engine::Framework
