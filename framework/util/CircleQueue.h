// CircleQueue<T>: a growable ring-buffer queue.
//
// Layout: `_queue` holds `_capacity` slots; `_front` is the slot before the
// first item and `_rear` the slot of the last item, both advancing with
// wrap-around. Empty when _front == _rear; at most _capacity - 1 items are
// held before a Push grows the array to twice its size. Growth keeps every
// item's order (see Grow).
//
// Errors (thrown to the caller):
//   SetQueueSize(<= 0)             std::out_of_range     "传入的队列长度不能小于1。"
//   Pop/FrontItem/RearItem empty   std::invalid_argument "队列为空。"
//   growth beyond memory / int     std::invalid_argument "数据容量过大，超出系统内存大小。"
//
// A queue that was never sized grows from nothing on its first Push (to
// kFirstGrowth slots), so SetQueueSize is a sizing hint, not a precondition.
//
// Ownership: the queue owns its items; Pop moves the item out and resets the
// slot. Push without growth, Pop, Clear and enumeration allocate nothing.
//
// Thread rule: one thread at a time.
#pragma once

#include <cstdint>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Engine::Framework {

template <typename T>
class CircleQueue {
public:
    // Slots made by the first Push into a queue that was never sized (holds 1 item).
    static constexpr int kFirstGrowth = 2;

    CircleQueue() = default;

    void SetQueueSize(int queueSize) {
        if (queueSize <= 0) {
            throw std::out_of_range("传入的队列长度不能小于1。");
        }
        if (queueSize > _capacity) {
            _queue = std::vector<T>(static_cast<std::size_t>(queueSize));
            _capacity = queueSize;
        }
        Clear();
    }

    void Push(T item) {
        if (_capacity == 0 || Next(_rear) == _front) {
            Grow();
        }
        _rear = Next(_rear);
        _queue[Slot(_rear)] = std::move(item);
    }

    T Pop() {
        ThrowIfEmpty();
        _front = Next(_front);
        T item = std::move(_queue[Slot(_front)]);
        _queue[Slot(_front)] = T{};
        return item;
    }

    const T& FrontItem() const {
        ThrowIfEmpty();
        return _queue[Slot(Next(_front))];
    }
    const T& RearItem() const {
        ThrowIfEmpty();
        return _queue[Slot(_rear)];
    }

    bool IsEmpty() const { return _front == _rear; }
    // From 0 to capacity - 1, also after the indices have wrapped.
    int Count() const {
        if (_capacity == 0) {
            return 0;
        }
        const int diff = (_rear - _front) % _capacity;
        return diff < 0 ? diff + _capacity : diff;
    }
    int Capacity() const { return _capacity; }

    // Empties the queue; the array stays (its slots are reset).
    void Clear() {
        for (T& slot : _queue) {
            slot = T{};
        }
        _front = 0;
        _rear = 0;
    }
    void Dispose() { Clear(); }

    // Takes over src's items, capacity, front and rear, growing the own
    // array to src's length when it is shorter.
    void Copy(const CircleQueue& src) {
        if (this == &src) {
            return;
        }
        if (_queue.size() < src._queue.size()) {
            _queue.resize(src._queue.size());
        }
        std::copy(src._queue.begin(), src._queue.end(), _queue.begin());
        _capacity = src._capacity;
        _front = src._front;
        _rear = src._rear;
    }

    // Front to rear.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return m_queue->_queue[m_queue->Slot(m_position)]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            m_position = m_position == m_queue->_rear ? kEnd : m_queue->Next(m_position);
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& o) const { return m_position == o.m_position; }

    private:
        friend class CircleQueue;
        static constexpr int kEnd = -1;
        const_iterator(const CircleQueue* queue, int position)
            : m_queue(queue), m_position(position) {}
        const CircleQueue* m_queue = nullptr;
        int m_position = kEnd;
    };
    const_iterator begin() const { return IsEmpty() ? end() : const_iterator(this, Next(_front)); }
    const_iterator end() const { return const_iterator(this, const_iterator::kEnd); }

private:
    int Next(int i) const {
        const int next = i + 1;
        return next == _capacity ? 0 : next;
    }
    static std::size_t Slot(int i) { return static_cast<std::size_t>(i); }

    void ThrowIfEmpty() const {
        if (IsEmpty()) {
            throw std::invalid_argument("队列为空。");
        }
    }

    // Doubles the array. With front at 0 the items keep their slots; otherwise
    // the items from front to the old end keep theirs and the wrapped items
    // (slots 0 .. rear) move behind them, so rear becomes capacity + rear.
    void Grow() {
        const std::int64_t doubled = _capacity == 0 ? kFirstGrowth : std::int64_t{_capacity} * 2;
        if (doubled > std::numeric_limits<int>::max()) {
            throw std::invalid_argument("数据容量过大，超出系统内存大小。");
        }
        const int newCapacity = static_cast<int>(doubled);
        std::vector<T> grown;
        try {
            grown.resize(static_cast<std::size_t>(newCapacity));
        } catch (const std::bad_alloc&) {
            throw std::invalid_argument("数据容量过大，超出系统内存大小。");
        } catch (const std::length_error&) {
            throw std::invalid_argument("数据容量过大，超出系统内存大小。");
        }
        const int oldCapacity = _capacity;
        for (int i = 0; i < oldCapacity; ++i) {
            grown[Slot(i)] = std::move(_queue[Slot(i)]);
        }
        if (_front != 0 && _rear < _front) {
            for (int i = 0; i <= _rear; ++i) {
                grown[Slot(oldCapacity + i)] = std::move(grown[Slot(i)]);
                grown[Slot(i)] = T{};
            }
            _rear += oldCapacity;
        }
        _queue = std::move(grown);
        _capacity = newCapacity;
    }

    std::vector<T> _queue;
    int _capacity = 0;
    int _front = 0;
    int _rear = 0;
};

}  // namespace Engine::Framework
