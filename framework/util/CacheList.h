// CacheList<T>: one reusable scratch list per use site. Begin() hands out the
// list (created on first use with room for at least `capacity` items) and
// marks it in use; End() empties it, keeping its storage, and marks it free.
// A Begin while the list is still in use logs the warning
// "CacheList {0} is using" with the element type's full name (TypeFullName)
// and hands out the same list anyway.
//
// Ownership: the CacheList owns its list; the reference Begin returns stays
// valid for the CacheList's life. Warm Begin/fill/End cycles allocate nothing
// once the storage has reached its high-water mark.
//
// Thread rule: one thread at a time (the main thread in the framework).
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "framework/util/LogUtils.h"
#include "framework/util/TypeFullName.h"

namespace Engine::Framework {

template <typename T>
class CacheList {
public:
    static constexpr int DEFAULT_CAPACITY = 16;

    CacheList() = default;
    CacheList(const CacheList&) = delete;
    CacheList& operator=(const CacheList&) = delete;

    std::vector<T>& Begin() { return Begin(DEFAULT_CAPACITY); }
    std::vector<T>& Begin(int capacity) {
        if (_isUsing) {
            LogUtils::LogWarning("CacheList {0} is using", TypeFullName<T>());
        }
        if (!_list) {
            _list.emplace();
            _list->reserve(DEFAULT_CAPACITY);
        }
        if (capacity > 0 && _list->capacity() < static_cast<std::size_t>(capacity)) {
            _list->reserve(static_cast<std::size_t>(capacity));
        }
        _isUsing = true;
        return *_list;
    }

    void End() {
        if (_list) {
            _list->clear();
        }
        _isUsing = false;
    }

    // The list; created (empty) when missing, without marking it in use.
    std::vector<T>& List() {
        if (!_list) {
            _list.emplace();
            _list->reserve(DEFAULT_CAPACITY);
        }
        return *_list;
    }
    bool IsUsing() const { return _isUsing; }

private:
    std::optional<std::vector<T>> _list;
    bool _isUsing = false;
};

}  // namespace Engine::Framework
