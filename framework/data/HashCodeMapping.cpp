/*
 * Each distinct package name sits once in m_packs and the tables hold its index, so a look-up goes
 * from name to hash to index to package name. SetItem records the first name it sees per hash
 * until EndFill, and uses that record to move the earlier name out when another arrives. A look-up
 * that meets kConflict goes on by full name.
 */
#include "framework/data/HashCodeMapping.h"

#include "framework/data/NameHash.h"

namespace Engine::Framework {

void HashCodeMapping::Resize(std::size_t capacity) {
    if (m_mapping.size() < capacity) {
        m_mapping.reserve(capacity);
    }
}

int HashCodeMapping::PackIndex(std::string_view pack) {
    const std::string key(pack);
    if (auto it = m_tmpPacks.find(key); it != m_tmpPacks.end()) {
        return it->second;
    }
    // EndFill empties the cache, so a miss there does not prove the package is new; the scan finds
    // its old index and prevents a second entry.
    for (std::size_t i = 0; i < m_packs.size(); ++i) {
        if (m_packs[i] == pack) {
            m_tmpPacks.emplace(key, static_cast<int>(i));
            return static_cast<int>(i);
        }
    }
    m_packs.push_back(key);
    const int index = static_cast<int>(m_packs.size() - 1);
    m_tmpPacks.emplace(key, index);
    return index;
}

void HashCodeMapping::SetItemHash(std::int32_t itemHash, std::string_view pack) {
    m_mapping[itemHash] = PackIndex(pack);
}

void HashCodeMapping::SetItem(std::string_view item, std::string_view pack) {
    const int p = PackIndex(pack);
    const std::int32_t h = NameHash::Of(item);
    // An existing record is left alone, so this is the first name given for the hash. If names a
    // and b share a hash, with packages 0 and 1, setting b stores a with 0 by name, marks the
    // hash, then stores b with 1.
    auto recorded = m_tmpitems.try_emplace(h, item).first;
    auto it = m_mapping.find(h);
    if (it == m_mapping.end()) {
        m_mapping.emplace(h, p);
        return;
    }
    if (it->second != kConflict) {
        if (recorded->second != item) {
            m_conflictMapping[recorded->second] = it->second;
        }
        it->second = kConflict;
    }
    m_conflictMapping[std::string(item)] = p;
}

void HashCodeMapping::EndFill() {
    m_tmpitems.clear();
    m_tmpPacks.clear();
}

std::optional<std::string_view> HashCodeMapping::GetPack(std::string_view item) const {
    auto it = m_mapping.find(NameHash::Of(item));
    if (it == m_mapping.end()) {
        return std::nullopt;
    }
    int index = it->second;
    if (index == kConflict) {
        auto named = m_conflictMapping.find(item);
        if (named == m_conflictMapping.end()) {
            return std::nullopt;
        }
        index = named->second;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= m_packs.size()) {
        return std::nullopt;
    }
    // The view points into m_packs, so it must not be kept across a call that may add a package
    // name.
    return std::string_view(m_packs[static_cast<std::size_t>(index)]);
}

bool HashCodeMapping::TryGetValue(std::string_view item, std::string_view& pack) const {
    const auto found = GetPack(item);
    pack = found.value_or(std::string_view());
    return found.has_value();
}

}  // namespace Engine::Framework
