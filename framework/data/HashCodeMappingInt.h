// HashCodeMappingInt: name -> int table keyed by NameHash, the in-memory form
// of a package index file (".index").
//
// Names whose hash no other name shares are kept by hash only (no name is
// stored, which keeps index files small); names whose hash collides are kept
// by name. A table fills through Add and is sealed by EndFill; a sealed table
// refuses additions with std::logic_error. A loaded table stays in its fill
// phase, like a new one.
//
// File layout (all integers int32 little-endian, docs/formats.md): count C,
// C records (hash, value), conflict count K, K records (UTF-16 length, UTF-8
// byte count, the UTF-8 name, value). No header, magic number or checksum;
// record order carries no meaning.
//
// Value type; one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/data/NameHash.h"

namespace Engine::Framework {

class HashCodeMappingInt {
public:
    HashCodeMappingInt();

    // Fill phase only; a repeated name keeps the last value. Sealed:
    // std::logic_error " set after calling EndFill()".
    void Add(std::string_view key, int value);
    // The indexer's set: sealed gives "Can't set after calling EndFill()".
    void Set(std::string_view key, int value);
    // The indexer's get: std::out_of_range for a missing key.
    [[nodiscard]] int Get(std::string_view key) const;
    // Conflict table by name first, then the hash table; value 0 when absent.
    [[nodiscard]] bool TryGetValue(std::string_view key, int& value) const;
    [[nodiscard]] bool ContainsKey(std::string_view item) const;
    void EndFill();
    [[nodiscard]] bool IsSealed() const { return !m_tmpkey2name.has_value(); }
    [[nodiscard]] int Count() const;
    void Clear();

    // The index file's bytes.
    [[nodiscard]] std::vector<std::uint8_t> Serialize() const;
    // Parses index file bytes; throws PackFormatError for truncated or
    // inconsistent bytes (counts and lengths are bounded by the bytes left).
    static HashCodeMappingInt Parse(std::span<const std::uint8_t> bytes);
    // Writes the index file, replacing an existing one atomically. False on
    // an error (logged).
    [[nodiscard]] bool Save(const std::string& path) const;
    // Reads an index file. A missing file logs "Zip index file not exist:" +
    // path; a damaged one logs why. nullopt in both cases.
    static std::optional<HashCodeMappingInt> Load(const std::string& path);

private:
    std::unordered_map<std::int32_t, int> m_mapping;
    std::unordered_map<std::string, int, TransparentStringHash, std::equal_to<>> m_conflictMapping;
    // Fill phase: first name seen per hash, nullopt once that hash collided.
    std::optional<std::unordered_map<std::int32_t, std::optional<std::string>>> m_tmpkey2name;
};

}  // namespace Engine::Framework
