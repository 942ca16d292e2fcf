/*
 * A list of package names is stored as indices into m_packs, under the hash of the item name while
 * that hash has one owner and under the full name afterwards. SetItem turns names into indices,
 * detects the collision and moves the earlier list; GetPack follows the same two steps and turns
 * the indices back into names. The records that SetItem and PackIndex keep for the filling are
 * dropped by EndFill.
 */
#include "framework/data/HashCodeMappingList.h"

#include <stdexcept>

#include "framework/util/LogUtils.h"

namespace Engine::Framework {

void HashCodeMappingList::ResizeMap(std::size_t capacity) {
    if (m_mapping.size() < capacity) {
        m_mapping.reserve(capacity);
    }
}

int HashCodeMappingList::PackIndex(const std::string& pack) {
    if (auto it = m_tmpPacks.find(pack); it != m_tmpPacks.end()) {
        return it->second;
    }
    // Still needed once EndFill has emptied the cache, so that a package already in m_packs keeps
    // its index.
    for (std::size_t i = 0; i < m_packs.size(); ++i) {
        if (m_packs[i] == pack) {
            return m_tmpPacks.emplace(pack, static_cast<int>(i)).first->second;
        }
    }
    m_packs.push_back(pack);
    return m_tmpPacks.emplace(pack, static_cast<int>(m_packs.size() - 1)).first->second;
}

void HashCodeMappingList::SetItem(std::string_view item_name,
                                  const std::vector<std::string>& packs_) {
    IndexList indices;
    indices.reserve(packs_.size());
    for (const std::string& pack : packs_) {
        indices.push_back(PackIndex(pack));
    }
    const std::int32_t h = NameHash::Of(item_name);
    const auto recorded = m_tmpitems.try_emplace(h, item_name).first;
    if (auto it = m_mapping.find(h); it != m_mapping.end()) {
        if (it->second.has_value()) {
            m_conflictMapping[recorded->second] = std::move(*it->second);
            // Moving the list out leaves the optional engaged, so it has to be reset; otherwise
            // GetPack would take the moved-from list as the answer and not look in the by-name
            // table.
            it->second.reset();
        }
        // A repeated name ends here too: its first list has just been moved under its own name, so
        // the search finds it. That first list stays available after the throw.
        if (m_conflictMapping.find(item_name) != m_conflictMapping.end()) {
            LogUtils::LogError("Dup key:" + std::string(item_name));
            throw std::invalid_argument("duplicate key: " + std::string(item_name));
        }
        m_conflictMapping.emplace(std::string(item_name), std::move(indices));
    } else {
        m_mapping.emplace(h, std::move(indices));
    }
    // Runs after the item is stored, so the callback can already look it up. An item without
    // packages has no first package to pass and gives no call.
    if (setItemCallback && !packs_.empty()) {
        setItemCallback(std::string(item_name), packs_.front());
    }
}

// Once the list has been moved, a SetItem with this name is refused as a duplicate.
void HashCodeMappingList::SetAsConflict(std::string_view name) {
    auto it = m_mapping.find(NameHash::Of(name));
    if (it != m_mapping.end() && it->second.has_value()) {
        m_conflictMapping[std::string(name)] = std::move(*it->second);
        it->second.reset();
    }
}

void HashCodeMappingList::EndFill() {
    m_tmpitems.clear();
    m_tmpPacks.clear();
}

std::optional<std::vector<std::string>> HashCodeMappingList::GetPack(std::string_view item) const {
    auto it = m_mapping.find(NameHash::Of(item));
    if (it == m_mapping.end()) {
        return std::nullopt;
    }
    const IndexList* list = it->second ? &*it->second : nullptr;
    // Only an absent list marks a collision. An item set with no packages has a present, empty
    // list and yields an empty vector, not nullopt.
    if (list == nullptr) {
        auto named = m_conflictMapping.find(item);
        if (named == m_conflictMapping.end()) {
            return std::nullopt;
        }
        list = &named->second;
    }
    std::vector<std::string> packs;
    packs.reserve(list->size());
    for (int index : *list) {
        if (index >= 0 && static_cast<std::size_t>(index) < m_packs.size()) {
            packs.push_back(m_packs[static_cast<std::size_t>(index)]);
        }
    }
    return packs;
}

bool HashCodeMappingList::TryGetValue(std::string_view item,
                                      std::vector<std::string>& packs) const {
    auto found = GetPack(item);
    packs = found.value_or(std::vector<std::string>{});
    return found.has_value();
}

}  // namespace Engine::Framework
