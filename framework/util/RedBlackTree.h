// RedBlackTree<Key, Node, Helper>: a balanced search tree whose nodes count
// their subtrees, so that the node at any rank is found in O(log n).
//
// It is a left-leaning red-black tree: every path from the root to a missing
// child passes the same number of black nodes, no red node has a red child,
// and red links lean left. Insertion and removal rebalance with rotations and
// colour flips on the way back up the (recursive) search path, keeping every
// node's subtree size exact; no path list is stored between calls, so the
// tree shares nothing between threads.
//
// Node: derives from RedBlackTreeNode<Node> and carries the key (and any
// payload). Each node packs its subtree size and colour in one unsigned int,
// size * 2 + colour bit (1 = black).
// Helper: `int Compare(const Key&, const Node&) const` (negative, zero,
// positive), `const Key& KeyOf(const Node&) const` and
// `std::unique_ptr<Node> CreateNode(const Key&) const`.
//
// Ownership: the tree owns its nodes; Intern takes ownership of the node it
// is given, Remove hands the removed node back to the caller.
// `version` changes with every modification; iterators and enumerators made
// before a modification throw std::logic_error("tree modified") when used.
//
// Thread rule: not synchronised; one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

namespace Engine::Framework {

template <typename Node>
class RedBlackTreeNode {
public:
    std::unique_ptr<Node> left;
    std::unique_ptr<Node> right;

    int Size() const { return static_cast<int>(m_sizeAndColor >> 1); }
    bool IsBlack() const { return (m_sizeAndColor & 1u) != 0; }

    // Tree internals.
    void SetSize(int size) {
        m_sizeAndColor = (static_cast<unsigned int>(size) << 1) | (m_sizeAndColor & 1u);
    }
    void SetBlack(bool black) { m_sizeAndColor = (m_sizeAndColor & ~1u) | (black ? 1u : 0u); }

private:
    unsigned int m_sizeAndColor = 2;  // a new node: size 1, red
};

template <typename Key, typename Node, typename Helper>
class RedBlackTree {
public:
    // An upper bound of the height of a left-leaning red-black tree with up
    // to 2^31 nodes (2 * log2(n + 1)), the depth of the iteration stacks.
    static constexpr int kMaxHeight = 64;

    explicit RedBlackTree(Helper helper = Helper()) : helper(std::move(helper)) {}
    RedBlackTree(const RedBlackTree&) = delete;
    RedBlackTree& operator=(const RedBlackTree&) = delete;
    RedBlackTree(RedBlackTree&& other) noexcept
        : root(std::move(other.root)), version(other.version + 1), helper(std::move(other.helper)) {
        ++other.version;
    }
    RedBlackTree& operator=(RedBlackTree&& other) noexcept {
        root = std::move(other.root);
        helper = std::move(other.helper);
        ++version;
        ++other.version;
        return *this;
    }
    ~RedBlackTree() { Clear(); }

    int Count() const { return SizeOf(root); }
    unsigned int Version() const { return version; }
    const Helper& GetHelper() const { return helper; }

    // The node at rank `index` in key order; std::out_of_range("index")
    // outside 0 .. Count - 1.
    Node& operator[](int index) const {
        if (index < 0 || index >= Count()) {
            throw std::out_of_range("index");
        }
        Node* h = root.get();
        while (true) {
            const int leftSize = SizeOf(h->left);
            if (index < leftSize) {
                h = h->left.get();
            } else if (index == leftSize) {
                return *h;
            } else {
                index -= leftSize + 1;
                h = h->right.get();
            }
        }
    }

    // The node for `key`: the existing one, else `node` inserted (made by the
    // helper when null). REQUIRES: `node` is detached (no children).
    Node& Intern(const Key& key, std::unique_ptr<Node> node = nullptr) {
        return InternWith(key, [&] { return node ? std::move(node) : helper.CreateNode(key); });
    }
    // The same, calling `make()` for the new node only when the key is missing.
    template <typename Make>
    Node& InternWith(const Key& key, Make&& make) {
        Node* result = Insert(root, key, make);
        root->SetBlack(true);
        return *result;
    }

    // Removes the node for `key` and hands it over; nullptr when absent.
    std::unique_ptr<Node> Remove(const Key& key) {
        if (Lookup(key) == nullptr) {
            return nullptr;
        }
        if (!IsRed(root->left) && !IsRed(root->right)) {
            root->SetBlack(false);
        }
        std::unique_ptr<Node> removed = RemoveAt(root, key);
        if (root) {
            root->SetBlack(true);
        }
        ++version;
        removed->left.reset();
        removed->right.reset();
        removed->SetSize(1);
        return removed;
    }

    Node* Lookup(const Key& key) const {
        Node* h = root.get();
        while (h != nullptr) {
            const int c = helper.Compare(key, *h);
            if (c == 0) {
                return h;
            }
            h = c < 0 ? h->left.get() : h->right.get();
        }
        return nullptr;
    }

    void Clear() {
        if (root) {
            ++version;
        }
        // Iteratively, so a degenerate input cannot exhaust the stack.
        std::unique_ptr<Node> pending = std::move(root);
        while (pending) {
            if (pending->left) {
                std::unique_ptr<Node> l = std::move(pending->left);
                pending->left = std::move(l->right);
                l->right = std::move(pending);
                pending = std::move(l);
            } else {
                pending = std::move(pending->right);
            }
        }
    }

    // Verifies the red-black and size invariants; throws std::logic_error
    // with the internal-error text of the first violation. For tests.
    void CheckInvariants() const {
        if (IsRed(root)) {
            throw std::logic_error("Internal error: root is not black");
        }
        (void)CheckSubtree(root.get(), nullptr, nullptr);
    }

    // In-order walk over nodes, keeping the pending ancestors in a fixed stack.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Node;
        using difference_type = std::ptrdiff_t;
        using pointer = Node*;
        using reference = Node&;

        const_iterator() = default;
        reference operator*() const {
            CheckVersion();
            return *m_stack[static_cast<std::size_t>(m_depth - 1)];
        }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            CheckVersion();
            Node* top = m_stack[static_cast<std::size_t>(--m_depth)];
            PushLeft(top->right.get());
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& o) const {
            return m_depth == o.m_depth &&
                   (m_depth == 0 || m_stack[m_depth - 1] == o.m_stack[m_depth - 1]);
        }
        bool AtEnd() const { return m_depth == 0; }

    private:
        friend class RedBlackTree;
        explicit const_iterator(const RedBlackTree& tree) : m_tree(&tree), m_version(tree.version) {
            PushLeft(tree.root.get());
        }
        void PushLeft(Node* n) {
            for (; n != nullptr; n = n->left.get()) {
                m_stack[static_cast<std::size_t>(m_depth++)] = n;
            }
        }
        void CheckVersion() const {
            if (m_tree != nullptr && m_tree->version != m_version) {
                throw std::logic_error("tree modified");
            }
        }

        const RedBlackTree* m_tree = nullptr;
        unsigned int m_version = 0;
        std::array<Node*, kMaxHeight> m_stack{};
        int m_depth = 0;
    };
    const_iterator begin() const { return const_iterator(*this); }
    const_iterator end() const { return const_iterator(); }

private:
    static int SizeOf(const std::unique_ptr<Node>& n) { return n ? n->Size() : 0; }
    static bool IsRed(const std::unique_ptr<Node>& n) { return n && !n->IsBlack(); }

    static void UpdateSize(Node& h) { h.SetSize(1 + SizeOf(h.left) + SizeOf(h.right)); }

    static void RotateLeft(std::unique_ptr<Node>& h) {
        std::unique_ptr<Node> x = std::move(h->right);
        h->right = std::move(x->left);
        x->SetBlack(h->IsBlack());
        h->SetBlack(false);
        x->SetSize(h->Size());
        UpdateSize(*h);
        x->left = std::move(h);
        h = std::move(x);
    }
    static void RotateRight(std::unique_ptr<Node>& h) {
        std::unique_ptr<Node> x = std::move(h->left);
        h->left = std::move(x->right);
        x->SetBlack(h->IsBlack());
        h->SetBlack(false);
        x->SetSize(h->Size());
        UpdateSize(*h);
        x->right = std::move(h);
        h = std::move(x);
    }
    static void FlipColors(Node& h) {
        h.SetBlack(!h.IsBlack());
        h.left->SetBlack(!h.left->IsBlack());
        h.right->SetBlack(!h.right->IsBlack());
    }
    // Restores the left-leaning shape at h on the way up.
    static void Balance(std::unique_ptr<Node>& h) {
        if (IsRed(h->right) && !IsRed(h->left)) {
            RotateLeft(h);
        }
        if (IsRed(h->left) && IsRed(h->left->left)) {
            RotateRight(h);
        }
        if (IsRed(h->left) && IsRed(h->right)) {
            FlipColors(*h);
        }
        UpdateSize(*h);
    }
    // Makes h->left or one of its children red before descending left.
    static void MoveRedLeft(std::unique_ptr<Node>& h) {
        FlipColors(*h);
        if (IsRed(h->right->left)) {
            RotateRight(h->right);
            RotateLeft(h);
            FlipColors(*h);
        }
    }
    static void MoveRedRight(std::unique_ptr<Node>& h) {
        FlipColors(*h);
        if (IsRed(h->left->left)) {
            RotateRight(h);
            FlipColors(*h);
        }
    }

    template <typename Make>
    Node* Insert(std::unique_ptr<Node>& h, const Key& key, Make& make) {
        if (!h) {
            h = make();
            h->left.reset();
            h->right.reset();
            h->SetSize(1);
            h->SetBlack(false);
            ++version;
            return h.get();
        }
        const int c = helper.Compare(key, *h);
        if (c == 0) {
            return h.get();
        }
        Node* result = c < 0 ? Insert(h->left, key, make) : Insert(h->right, key, make);
        Balance(h);
        return result;
    }

    static std::unique_ptr<Node> RemoveMin(std::unique_ptr<Node>& h) {
        if (!h->left) {
            std::unique_ptr<Node> min = std::move(h);
            h = std::move(min->right);  // always empty in a left-leaning tree
            return min;
        }
        if (!IsRed(h->left) && !IsRed(h->left->left)) {
            MoveRedLeft(h);
        }
        std::unique_ptr<Node> min = RemoveMin(h->left);
        Balance(h);
        return min;
    }

    // REQUIRES: the key is in the subtree h.
    std::unique_ptr<Node> RemoveAt(std::unique_ptr<Node>& h, const Key& key) {
        std::unique_ptr<Node> removed;
        if (helper.Compare(key, *h) < 0) {
            if (!IsRed(h->left) && !IsRed(h->left->left)) {
                MoveRedLeft(h);
            }
            removed = RemoveAt(h->left, key);
        } else {
            if (IsRed(h->left)) {
                RotateRight(h);
            }
            if (helper.Compare(key, *h) == 0 && !h->right) {
                return std::move(h);  // a leaf: nothing to rebalance here
            }
            if (!IsRed(h->right) && !IsRed(h->right->left)) {
                MoveRedRight(h);
            }
            if (helper.Compare(key, *h) == 0) {
                // Put the successor node in h's place; the node itself (not
                // just its key) must leave, since Remove hands it back.
                std::unique_ptr<Node> successor = RemoveMin(h->right);
                successor->left = std::move(h->left);
                successor->right = std::move(h->right);
                successor->SetBlack(h->IsBlack());
                removed = std::move(h);
                h = std::move(successor);
            } else {
                removed = RemoveAt(h->right, key);
            }
        }
        Balance(h);
        return removed;
    }

    // Returns the black height of the subtree; keys must lie in (low, high).
    int CheckSubtree(const Node* h, const Node* low, const Node* high) const {
        if (h == nullptr) {
            return 0;
        }
        if ((low != nullptr && !Less(*low, *h)) || (high != nullptr && !Less(*h, *high))) {
            throw std::logic_error("Internal error: path error");
        }
        if (IsRed(h->right) || (!h->IsBlack() && IsRed(h->left))) {
            throw std::logic_error("Internal Error: red-black violation somewhere");
        }
        const int leftHeight = CheckSubtree(h->left.get(), low, h);
        const int rightHeight = CheckSubtree(h->right.get(), h, high);
        if (leftHeight != rightHeight) {
            throw std::logic_error("Internal Error: red-black violation somewhere");
        }
        if (h->Size() != 1 + SizeOf(h->left) + SizeOf(h->right)) {
            throw std::logic_error("Internal Error: index calculation");
        }
        return leftHeight + (h->IsBlack() ? 1 : 0);
    }
    bool Less(const Node& a, const Node& b) const { return helper.Compare(helper.KeyOf(a), b) < 0; }

    std::unique_ptr<Node> root;
    unsigned int version = 0;
    Helper helper;
};

}  // namespace Engine::Framework
