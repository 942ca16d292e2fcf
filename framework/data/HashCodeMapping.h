// HashCodeMapping: name -> package name table keyed by NameHash, filled from
// the resource mapping files (ResMappingFile).
//
// Names are entered by hash alone (SetItemHash) or by name (SetItem); a
// name whose hash collides with a name set before is moved to a by-name
// table and its hash marked with -2, which sends the look-up there. EndFill
// drops the fill-phase records; later SetItem calls still work but cannot
// see collisions with names set before the seal.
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

class HashCodeMapping {
public:
    static constexpr int kConflict = -2;

    // Public hook; this class never calls it.
    std::function<void(const std::string&, const std::string&)> setItemCallback;

    // Pre-sizes the hash table for `capacity` entries, keeping its content.
    void Resize(std::size_t capacity);
    // Hash -> pack, overwriting an earlier value for that hash.
    void SetItemHash(std::int32_t itemHash, std::string_view pack);
    void SetItem(std::string_view item, std::string_view pack);
    void EndFill();
    // The package name, or nullopt.
    [[nodiscard]] std::optional<std::string_view> GetPack(std::string_view item) const;
    [[nodiscard]] bool TryGetValue(std::string_view item, std::string_view& pack) const;
    [[nodiscard]] bool ContainsKey(std::string_view item) const {
        return GetPack(item).has_value();
    }
    [[nodiscard]] int GetMappinSize() const { return static_cast<int>(m_mapping.size()); }

private:
    int PackIndex(std::string_view pack);

    std::unordered_map<std::int32_t, int> m_mapping;
    std::vector<std::string> m_packs;
    std::unordered_map<std::string, int, TransparentStringHash, std::equal_to<>> m_conflictMapping;
    std::unordered_map<std::string, int> m_tmpPacks;
    std::unordered_map<std::int32_t, std::string> m_tmpitems;
};

}  // namespace Engine::Framework
