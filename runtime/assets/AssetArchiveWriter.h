// AssetArchiveWriter: writes an asset archive file (prefix plus zip) from
// named entries, deterministically: entries sorted by name, one fixed
// modification time (1980-01-01 00:00, the earliest a zip entry can carry,
// whatever the local time zone), fixed deflate level, no extra
// fields, so the same entries always give the same bytes.
//
// Thread rule: one writer per thread; no shared state.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rt {

class AssetArchiveWriter {
public:
    // Adds or replaces an entry. REQUIRES: IsSafeContentName(name).
    void Add(std::string name, std::vector<std::uint8_t> bytes);
    std::size_t size() const { return m_entries.size(); }

    // The whole file (with prefix when `withPrefix`); throws
    // std::runtime_error when the zip cannot be made.
    std::vector<std::uint8_t> Build(bool withPrefix = true) const;

private:
    std::map<std::string, std::vector<std::uint8_t>> m_entries;
};

}  // namespace rt
