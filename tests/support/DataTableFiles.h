// DataTableFiles: writes data-table files as the game ships them (the
// AESHelper form of a JSON array) into a test's writable or shipped
// "data/" folder.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace vesk::test {

// The passphrase the data-table tests encrypt with.
inline constexpr const char* kTableKey = "data table test key";

// Writes `records` (a JSON array) encrypted with the current AESHelper key
// as <folder>/data/<fileName>; returns the path.
std::string WriteTable(const std::string& baseFolder, const std::string& fileName,
                       const nlohmann::json& records);

}  // namespace vesk::test
