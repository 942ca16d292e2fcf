// SortedMap<TKey, TValue, TCompare>: an ordered dictionary on a RedBlackTree,
// enumerated in ascending key order of its comparer, with positional access
// (KeyAt/ValueAt/At, O(log n)) from the tree's subtree counts.
//
// Errors (thrown to the caller):
//   Get of a missing key          std::out_of_range     "key not found"
//   Add of a present key          std::invalid_argument "key already present in dictionary"
//   At/KeyAt/ValueAt out of range std::out_of_range     "index"
//   CopyTo into a short span      std::out_of_range     "index"
//   use of an iterator or enumerator after the map changed
//                                 std::logic_error      "tree modified"
//   Enumerator::Current before the first MoveNext()
//                                 std::logic_error      "state invalid before the first MoveNext()"
// The Keys and Values views are read-only by type: they have no mutators.
//
// Ownership: the map owns its entries; references to entries stay valid
// until that entry is removed or the map is cleared or destroyed. Lookups
// and enumeration allocate nothing; an insertion allocates one node.
//
// Thread rule: not synchronised; one thread at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "framework/util/RedBlackTree.h"

namespace Engine::Framework {

template <typename TKey, typename TValue, typename TCompare = std::less<TKey>>
class SortedMap {
public:
    using value_type = std::pair<const TKey, TValue>;

private:
    struct Node : RedBlackTreeNode<Node> {
        template <typename K, typename V>
        Node(K&& key, V&& value) : entry(std::forward<K>(key), std::forward<V>(value)) {}
        value_type entry;
    };
    struct Helper {
        TCompare comparer;
        int Compare3(const TKey& a, const TKey& b) const {
            if (comparer(a, b)) {
                return -1;
            }
            return comparer(b, a) ? 1 : 0;
        }
        int Compare(const TKey& key, const Node& node) const {
            return Compare3(key, node.entry.first);
        }
        const TKey& KeyOf(const Node& node) const { return node.entry.first; }
        std::unique_ptr<Node> CreateNode(const TKey& key) const {
            return std::make_unique<Node>(key, TValue{});
        }
    };
    using Tree = RedBlackTree<TKey, Node, Helper>;

public:
    // Front to back in key order; throws "tree modified" once the map changed.
    template <typename Projection>
    class basic_iterator {
        using TreeIt = typename Tree::const_iterator;

    public:
        using iterator_category = std::forward_iterator_tag;
        using difference_type = std::ptrdiff_t;
        using reference =
            decltype(Projection{}(std::declval<const std::pair<const TKey, TValue>&>()));
        using value_type = std::remove_cvref_t<reference>;
        using pointer = std::remove_reference_t<reference>*;

        basic_iterator() = default;
        reference operator*() const { return Projection{}(m_it->entry); }
        pointer operator->() const { return &**this; }
        basic_iterator& operator++() {
            ++m_it;
            return *this;
        }
        basic_iterator operator++(int) {
            basic_iterator old = *this;
            ++m_it;
            return old;
        }
        bool operator==(const basic_iterator& o) const { return m_it == o.m_it; }

    private:
        friend class SortedMap;
        explicit basic_iterator(TreeIt it) : m_it(it) {}
        TreeIt m_it;
    };
    struct EntryOf {
        const value_type& operator()(const value_type& e) const { return e; }
    };
    struct KeyOf {
        const TKey& operator()(const value_type& e) const { return e.first; }
    };
    struct ValueOf {
        const TValue& operator()(const value_type& e) const { return e.second; }
    };
    using iterator = basic_iterator<EntryOf>;

    // A read-only view of the keys or values, in key order.
    template <typename Projection>
    class View {
    public:
        basic_iterator<Projection> begin() const {
            return basic_iterator<Projection>(m_map->m_tree.begin());
        }
        basic_iterator<Projection> end() const {
            return basic_iterator<Projection>(m_map->m_tree.end());
        }
        int Count() const { return m_map->Count(); }

    private:
        friend class SortedMap;
        explicit View(const SortedMap& map) : m_map(&map) {}
        const SortedMap* m_map;
    };

    // MoveNext/Current enumeration, for callers that step by hand.
    class Enumerator {
    public:
        bool MoveNext() {
            m_map->ThrowIfChanged(m_version);
            if (!m_started) {
                m_started = true;
                m_it = m_map->m_tree.begin();
            } else if (!m_it.AtEnd()) {
                ++m_it;
            }
            return !m_it.AtEnd();
        }
        const value_type& Current() const {
            if (!m_started) {
                throw std::logic_error("state invalid before the first MoveNext()");
            }
            if (m_it.AtEnd()) {
                throw std::logic_error("state invalid after the last MoveNext()");
            }
            return m_it->entry;
        }
        void Reset() {
            m_map->ThrowIfChanged(m_version);
            m_started = false;
        }

    private:
        friend class SortedMap;
        explicit Enumerator(const SortedMap& map) : m_map(&map), m_version(map.m_tree.Version()) {}
        const SortedMap* m_map;
        unsigned int m_version;
        typename Tree::const_iterator m_it;
        bool m_started = false;
    };

    SortedMap() : m_tree(Helper{TCompare{}}) {}
    explicit SortedMap(TCompare comparer) : m_tree(Helper{std::move(comparer)}) {}
    // From another dictionary (any range of key/value pairs); a repeated key
    // raises as Add does.
    template <typename Range>
    requires requires(const Range& r) { std::begin(r); }
    explicit SortedMap(const Range& source, TCompare comparer = TCompare{})
        : SortedMap(std::move(comparer)) {
        for (const auto& [key, value] : source) {
            Add(key, value);
        }
    }
    SortedMap(const SortedMap& other) : SortedMap(other, other.Comparer()) {}
    SortedMap& operator=(const SortedMap& other) {
        if (this != &other) {
            SortedMap copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    SortedMap(SortedMap&&) noexcept = default;
    SortedMap& operator=(SortedMap&&) noexcept = default;

    int Count() const { return m_tree.Count(); }
    const TCompare& Comparer() const { return m_tree.GetHelper().comparer; }

    const TValue& Get(const TKey& key) const { return Find(key).second; }
    TValue& Get(const TKey& key) { return Find(key).second; }
    // Inserts or replaces.
    void Set(const TKey& key, TValue value) {
        bool inserted = false;
        Node& node = m_tree.InternWith(key, [&] {
            inserted = true;
            return std::make_unique<Node>(key, std::move(value));
        });
        if (!inserted) {
            node.entry.second = std::move(value);
        }
    }
    void Add(const TKey& key, TValue value) {
        bool inserted = false;
        m_tree.InternWith(key, [&] {
            inserted = true;
            return std::make_unique<Node>(key, std::move(value));
        });
        if (!inserted) {
            throw std::invalid_argument("key already present in dictionary");
        }
    }
    bool Remove(const TKey& key) { return m_tree.Remove(key) != nullptr; }
    bool ContainsKey(const TKey& key) const { return m_tree.Lookup(key) != nullptr; }
    bool TryGetValue(const TKey& key, TValue& value) const {
        const Node* node = m_tree.Lookup(key);
        if (node == nullptr) {
            value = TValue{};
            return false;
        }
        value = node->entry.second;
        return true;
    }
    // Linear search with TValue's ==.
    bool ContainsValue(const TValue& value) const {
        for (const Node& node : m_tree) {
            if (node.entry.second == value) {
                return true;
            }
        }
        return false;
    }
    void Clear() { m_tree.Clear(); }

    // Copies the entries in key order to destination[index ...].
    template <typename Pair>
    void CopyTo(std::span<Pair> destination, int index) const {
        if (index < 0 || static_cast<std::size_t>(index) > destination.size() ||
            destination.size() - static_cast<std::size_t>(index) <
                static_cast<std::size_t>(Count())) {
            throw std::out_of_range("index");
        }
        std::size_t at = static_cast<std::size_t>(index);
        for (const Node& node : m_tree) {
            destination[at++] = Pair(node.entry.first, node.entry.second);
        }
    }

    // The entry of rank `index` in key order.
    const value_type& At(int index) const { return m_tree[index].entry; }
    const TKey& KeyAt(int index) const { return m_tree[index].entry.first; }
    TValue& ValueAt(int index) { return m_tree[index].entry.second; }
    const TValue& ValueAt(int index) const { return m_tree[index].entry.second; }

    View<KeyOf> Keys() const { return View<KeyOf>(*this); }
    View<ValueOf> Values() const { return View<ValueOf>(*this); }
    Enumerator GetEnumerator() const { return Enumerator(*this); }
    iterator begin() const { return iterator(m_tree.begin()); }
    iterator end() const { return iterator(m_tree.end()); }

    // For tests: throws the tree's internal error text when an invariant is broken.
    void CheckInvariants() const { m_tree.CheckInvariants(); }

private:
    value_type& Find(const TKey& key) const {
        Node* node = m_tree.Lookup(key);
        if (node == nullptr) {
            throw std::out_of_range("key not found");
        }
        return node->entry;
    }
    void ThrowIfChanged(unsigned int version) const {
        if (m_tree.Version() != version) {
            throw std::logic_error("tree modified");
        }
    }

    Tree m_tree;
};

}  // namespace Engine::Framework
