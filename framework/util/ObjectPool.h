// ObjectPool<T>: the recycling store for plain records that travel through
// queues. New() takes a record (from the stock, or a new one), Store() hands
// it back once its work has ended. A pool that has not been handed anything
// back for more than autoClearMin milliseconds empties its stock at the next
// New(), so a burst of records does not stay in memory for good.
//
// Ownership: a record belongs to the pool while it is in the stock and to the
// caller (as a unique_ptr) between New and Store. The pool does not reset
// records; each record type clears itself.
//
// Thread rule: not synchronised; every pool is used from one thread (the main thread).
// New on a non-empty stock and Store allocate nothing (once the stock's
// storage has grown to its high-water mark).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "runtime/Clock.h"
#include "runtime/Engine.h"

namespace Engine::Framework {

template <typename T>
class ObjectPool {
public:
    static constexpr int autoClearMin = 5000;  // ms without a Store before New empties the stock

    ObjectPool(std::string name, int capacity, bool autoClear)
        : capacity(capacity), poolName(std::move(name)), isAutoClear(autoClear) {
        mStack.reserve(capacity > 0 ? static_cast<std::size_t>(capacity) : 0);
    }
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // The registered pool of that name, created with these settings on the
    // first call; later calls ignore their settings. A registered pool lives
    // until the process ends, so the reference may be kept.
    static ObjectPool& CreatePool(const std::string& name, int capacity, bool autoClear) {
        auto it = allPools().find(name);
        if (it == allPools().end()) {
            it = allPools()
                     .emplace(name, std::make_unique<ObjectPool>(name, capacity, autoClear))
                     .first;
        }
        return *it->second;
    }
    // Empties every registered pool. The pools stay registered: the message
    // dispatcher, the request envelopes and the web request manager keep
    // references to theirs.
    static void ClearAllPool() {
        for (auto& [name, pool] : allPools()) {
            pool->Clear();
        }
    }

    std::unique_ptr<T> New() {
        if (mStack.empty()) {
            ++countNew;
            return std::make_unique<T>();
        }
        std::unique_ptr<T> record = std::move(mStack.back());
        mStack.pop_back();
        if (isAutoClear && storeDT != -1) {
            const std::int64_t now = rt::Engine::Get().clock().TickCountMs();
            if (now - storeDT > autoClearMin) {
                storeDT = now;
                Clear();
            }
        }
        return record;
    }

    // The popped record must be an S (else std::bad_cast, and the record
    // goes back to the stock); a new record is made as an S.
    template <typename S>
    std::unique_ptr<S> New() {
        if (mStack.empty()) {
            ++countNew;
            return std::make_unique<S>();
        }
        if (dynamic_cast<S*>(mStack.back().get()) == nullptr) {
            throw std::bad_cast();
        }
        std::unique_ptr<T> record = New();
        return std::unique_ptr<S>(static_cast<S*>(record.release()));
    }

    void Store(std::unique_ptr<T> t) {
        if (!t) {
            return;
        }
        mStack.push_back(std::move(t));
        ++countRelease;
        storeDT = rt::Engine::Get().clock().TickCountMs();
    }

    void Clear() {
        mStack.clear();
        countNew = 0;
        countRelease = 0;
    }

    std::size_t StockCount() const { return mStack.size(); }
    const std::string& name() const { return poolName; }

    const int capacity;
    int countNew = 0;
    int countRelease = 0;

private:
    static std::map<std::string, std::unique_ptr<ObjectPool>>& allPools() {
        static std::map<std::string, std::unique_ptr<ObjectPool>> pools;
        return pools;
    }

    std::vector<std::unique_ptr<T>> mStack;
    const std::string poolName;
    bool isAutoClear;
    std::int64_t storeDT = -1;  // tick of the last Store, -1 before the first
};

}  // namespace Engine::Framework
