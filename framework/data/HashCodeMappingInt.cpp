/*
 * Values live under the bare name hash until two different names meet on one hash; from then on
 * the names of that hash live in the by-name table. Add makes that move with the help of the names
 * remembered during the fill phase, and EndFill drops them, which is also what marks the table as
 * sealed. Serialize and Parse carry the two value tables but not the remembered names, and Save
 * and Load wrap them with file access.
 */
#include "framework/data/HashCodeMappingInt.h"

#include <filesystem>
#include <stdexcept>

#include "framework/data/FileUtils.h"
#include "framework/data/NameHash.h"
#include "framework/data/PackBinary.h"
#include "framework/util/LogUtils.h"

namespace Engine::Framework {

namespace {
// Smallest conflict record: two lengths, an empty name, the value.
constexpr std::size_t kMinConflictRecord = 12;
// Hash and value, four bytes each. ReadCount uses it to bound the record count by the bytes left,
// before Parse reserves memory for that many entries.
constexpr std::size_t kHashRecord = 8;
}  // namespace

HashCodeMappingInt::HashCodeMappingInt() : m_tmpkey2name(std::in_place) {}

void HashCodeMappingInt::Add(std::string_view key, int value) {
    if (IsSealed()) {
        throw std::logic_error(" set after calling EndFill()");
    }
    const std::int32_t h = NameHash::Of(key);
    auto& names = *m_tmpkey2name;
    auto it = names.find(h);
    if (it == names.end()) {
        names.emplace(h, std::string(key));
        m_mapping[h] = value;
        return;
    }
    // A remembered name means the hash still has one owner. With a and b on one hash, Add(a, 1)
    // stores 1 by hash; Add(b, 2) moves a with 1 to the by-name table, erases the hash entry,
    // empties the record and stores b with 2. A third name c then finds the empty record and goes
    // straight to the by-name table.
    if (it->second.has_value()) {
        if (*it->second == key) {
            m_mapping[h] = value;  // the same name again, still unique
            return;
        }
        m_conflictMapping[*it->second] = m_mapping[h];
        m_mapping.erase(h);
        it->second.reset();
    }
    m_conflictMapping[std::string(key)] = value;
}

void HashCodeMappingInt::Set(std::string_view key, int value) {
    // Tested here as well as in Add because the two calls report different messages.
    if (IsSealed()) {
        throw std::logic_error("Can't set after calling EndFill()");
    }
    Add(key, value);
}

int HashCodeMappingInt::Get(std::string_view key) const {
    int value = 0;
    if (!TryGetValue(key, value)) {
        throw std::out_of_range("key not found: " + std::string(key));
    }
    return value;
}

bool HashCodeMappingInt::TryGetValue(std::string_view key, int& value) const {
    value = 0;
    if (!m_conflictMapping.empty()) {
        if (auto it = m_conflictMapping.find(key); it != m_conflictMapping.end()) {
            value = it->second;
            return true;
        }
    }
    // No name is compared here, so a hit shows only that the hash is known. Add erases a collided
    // hash from this table, so an unknown name with such a hash is reported absent.
    if (auto it = m_mapping.find(NameHash::Of(key)); it != m_mapping.end()) {
        value = it->second;
        return true;
    }
    return false;
}

bool HashCodeMappingInt::ContainsKey(std::string_view item) const {
    int value = 0;
    return TryGetValue(item, value);
}

void HashCodeMappingInt::EndFill() {
    m_tmpkey2name.reset();
}

int HashCodeMappingInt::Count() const {
    // A name is held in one of the two tables, not both, so the sizes add up without counting it
    // twice.
    return static_cast<int>(m_mapping.size() + m_conflictMapping.size());
}

void HashCodeMappingInt::Clear() {
    m_mapping.clear();
    m_conflictMapping.clear();
    // Clearing keeps the phase: a sealed table becomes empty but still refuses additions.
    if (m_tmpkey2name) {
        m_tmpkey2name->clear();
    }
}

// Two hash records and one by-name record with a five-byte name take 4 + 2 * 8 + 4 + (12 + 5) = 41
// bytes.
std::vector<std::uint8_t> HashCodeMappingInt::Serialize() const {
    PackWriter out;
    out.WriteInt32(static_cast<std::int32_t>(m_mapping.size()));
    for (const auto& [hash, value] : m_mapping) {
        out.WriteInt32(hash);
        out.WriteInt32(value);
    }
    out.WriteInt32(static_cast<std::int32_t>(m_conflictMapping.size()));
    for (const auto& [name, value] : m_conflictMapping) {
        out.WriteInt32(static_cast<std::int32_t>(NameHash::Utf16Length(name)));
        out.WriteInt32(static_cast<std::int32_t>(name.size()));
        out.WriteBytes(name);
        out.WriteInt32(value);
    }
    return out.Bytes();
}

HashCodeMappingInt HashCodeMappingInt::Parse(std::span<const std::uint8_t> bytes) {
    PackReader in(bytes);
    HashCodeMappingInt table;
    const std::size_t count = in.ReadCount(kHashRecord);
    table.m_mapping.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The hash needs its own statement: in a single assignment the right side is evaluated
        // first, so the value would be read before the hash.
        const std::int32_t hash = in.ReadInt32();
        table.m_mapping[hash] = in.ReadInt32();
    }
    const std::size_t conflicts = in.ReadCount(kMinConflictRecord);
    for (std::size_t i = 0; i < conflicts; ++i) {
        (void)in.ReadInt32();  // UTF-16 length: informative only
        const std::size_t length = in.ReadCount(1);
        std::string name = in.ReadBytes(length);
        table.m_conflictMapping[std::move(name)] = in.ReadInt32();
    }
    if (in.Remaining() != 0) {
        throw PackFormatError(std::to_string(in.Remaining()) + " stray bytes after the index");
    }
    return table;
}

bool HashCodeMappingInt::Save(const std::string& path) const {
    return FileUtils::WriteFileAtomically(path, Serialize());
}

std::optional<HashCodeMappingInt> HashCodeMappingInt::Load(const std::string& path) {
    std::error_code ec;
    // With the error code this does not throw; a path that cannot be examined is treated as a
    // missing file.
    if (!std::filesystem::is_regular_file(path, ec)) {
        LogUtils::LogWarning("Zip index file not exist:" + path);
        return std::nullopt;
    }
    const std::optional<std::string> bytes = FileUtils::ReadAllText(path);
    if (!bytes) {
        return std::nullopt;
    }
    try {
        return Parse({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
    } catch (const PackFormatError& e) {
        LogUtils::LogError("Zip index file damaged: " + path + ": " + e.what());
        return std::nullopt;
    }
}

}  // namespace Engine::Framework
