// HashCodeMappingList: name -> list of package names keyed by NameHash, the
// many-packages form of HashCodeMapping.
//
// A hash whose list is absent (nullopt) marks a collision: its names are in
// the by-name table. SetItem of a name already in the by-name table logs
// "Dup key:" + name and throws std::invalid_argument. setItemCallback, when
// set, is called by SetItem with the name and its first package.
//
// Value type; one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/data/NameHash.h"

namespace Engine::Framework {

class HashCodeMappingList {
public:
    using IndexList = std::vector<int>;
    using HashTable = std::unordered_map<std::int32_t, std::optional<IndexList>>;
    using NameTable =
        std::unordered_map<std::string, IndexList, TransparentStringHash, std::equal_to<>>;

    std::function<void(const std::string&, const std::string&)> setItemCallback;

    void ResizeMap(std::size_t capacity);
    void SetItem(std::string_view item_name, const std::vector<std::string>& packs_);
    // Moves the list of hash(name) to the by-name table under `name`.
    void SetAsConflict(std::string_view name);
    void EndFill();
    // A new list of the package names, in stored order; nullopt when absent.
    [[nodiscard]] std::optional<std::vector<std::string>> GetPack(std::string_view item) const;
    [[nodiscard]] bool TryGetValue(std::string_view item, std::vector<std::string>& packs) const;
    [[nodiscard]] bool ContainsKey(std::string_view item) const {
        return GetPack(item).has_value();
    }

    const HashTable& Mapping() const { return m_mapping; }
    const std::vector<std::string>& Packs() const { return m_packs; }
    const NameTable& ConflictMapping() const { return m_conflictMapping; }

private:
    int PackIndex(const std::string& pack);

    HashTable m_mapping;
    std::vector<std::string> m_packs;
    NameTable m_conflictMapping;
    std::unordered_map<std::string, int> m_tmpPacks;
    std::unordered_map<std::int32_t, std::string> m_tmpitems;
};

}  // namespace Engine::Framework
