/*
 * Exercises the red-black tree directly, with a node type that carries its own links and a helper
 * that compares, reads keys and makes nodes. The tree owns its nodes through unique_ptr, and the
 * tests follow node addresses to show which object Intern, Lookup and Remove deal in. A larger
 * tree then checks access by rank, ordered walking and balance during removal.
 */
#include "framework/util/RedBlackTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Engine::Framework {
namespace {

struct IntNode : RedBlackTreeNode<IntNode> {
    explicit IntNode(int k) : key(k) {}
    int key;
    int payload = 0;
};
struct IntHelper {
    // The sign picks the side: negative means the key sorts before the node, and zero means it is
    // found.
    int Compare(int key, const IntNode& n) const {
        return key < n.key ? -1 : (key > n.key ? 1 : 0);
    }
    const int& KeyOf(const IntNode& n) const { return n.key; }
    // Used when Intern gets a key without a ready-made node.
    std::unique_ptr<IntNode> CreateNode(int key) const { return std::make_unique<IntNode>(key); }
};
using Tree = RedBlackTree<int, IntNode, IntHelper>;

TEST(RedBlackTreeTest, InternKeepsTheExistingNodeAndRemoveHandsTheNodeBack) {
    Tree tree;
    IntNode& made = tree.Intern(5);
    made.payload = 1;
    auto given = std::make_unique<IntNode>(7);
    IntNode* givenPtr = given.get();
    EXPECT_EQ(&tree.Intern(7, std::move(given)), givenPtr);
    EXPECT_EQ(&tree.Intern(5, std::make_unique<IntNode>(5)), &made);  // existing wins
    EXPECT_EQ(tree.Count(), 2);
    EXPECT_EQ(tree.Lookup(7), givenPtr);
    EXPECT_EQ(tree.Lookup(6), nullptr);

    const unsigned int before = tree.Version();
    std::unique_ptr<IntNode> removed = tree.Remove(5);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed.get(), &made);
    EXPECT_EQ(removed->payload, 1);
    // The node leaves the tree with its payload intact and this link cleared, so it does not point
    // back into the tree.
    EXPECT_EQ(removed->left, nullptr);
    EXPECT_NE(tree.Version(), before);
    EXPECT_EQ(tree.Remove(5), nullptr);
    tree.CheckInvariants();
}

TEST(RedBlackTreeTest, RankIndexerAndOrderedWalkOverManyNodes) {
    Tree tree;
    // Keys arrive in falling order, which would turn an unbalanced tree into a chain. Rank i ends
    // up holding key 3 * i.
    for (int i = 999; i >= 0; --i) {
        tree.Intern(i * 3);
    }
    tree.CheckInvariants();
    EXPECT_EQ(tree[0].key, 0);
    EXPECT_EQ(tree[500].key, 1500);
    EXPECT_EQ(tree[999].key, 2997);
    EXPECT_THROW((void)tree[1000], std::out_of_range);
    int expected = 0;
    for (const IntNode& n : tree) {
        EXPECT_EQ(n.key, expected);
        expected += 3;
    }
    EXPECT_EQ(expected, 3000);
    // Removing interior nodes (those with two children) keeps the survivors' identity.
    IntNode* survivor = tree.Lookup(1506);
    // Removes ranks 0, 3, 6 and so on. Key 1506 is 3 * 502, and 502 is not a multiple of 3, so
    // that node survives.
    for (int i = 0; i < 1000; i += 3) {
        ASSERT_NE(tree.Remove(i * 3), nullptr);
        tree.CheckInvariants();
    }
    // The address must be unchanged: removal relinks nodes and does not move contents from one to
    // another.
    EXPECT_EQ(tree.Lookup(1506), survivor);
}

}  // namespace
}  // namespace Engine::Framework
