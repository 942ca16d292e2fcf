// ZFileManager: the bytes of a packaged file (Lua scripts, and data tables
// and maps exported as Lua) by relative path.
//
// Package mode (the default): up to three mapping files "res_mapping.byte"
// (data, scripts, zipped maps, read in that order so that a later file's
// package wins for a hash listed twice) are merged by Init into one name
// table; a package opens on first use (ZFileBundle: signed, password from
// VeskAdapter) and stays open until Release. Source mode (bIsUseSourceFile,
// development only): loose files found through four search patterns.
//
// Bytes returned by ReadBytes live in a shared buffer (the 5 MiB read buffer
// of the packages, the 256 KiB small-file buffer in source mode) or in a
// buffer owned by the manager; they are valid until the next ReadBytes.
// Callers copy or parse them first.
//
// Thread rule: main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/Singleton.h"
#include "framework/data/HashCodeMapping.h"
#include "framework/data/ZFileBundle.h"

namespace Engine::Framework {

class ZFileManager : public Singleton<ZFileManager> {
public:
    static inline bool bIsUseSourceFile = false;
    static constexpr std::int32_t MAGIC_NUMBER = 123456789;
    static constexpr std::size_t _SMALL_FILE_LENGTH = 262144;
    static constexpr std::string_view MAPPING_FILE_NAME = "res_mapping.byte";
    // The Lua binding layer's own scripts, below the script folder.
    static constexpr std::string_view BINDING_SCRIPT_FOLDER = "vesk_binding/";

    ZFileManager();

    void Init();
    // Forgets the search patterns, the name table and every open package.
    void Release();
    // True with the file's bytes in `bytes`; false (bytes empty) otherwise.
    [[nodiscard]] bool ReadBytes(std::string_view relativePath,
                                 std::span<const std::uint8_t>& bytes);
    [[nodiscard]] bool IsExistFile(std::string_view relativePath) const;
    // Writable data folder + name when that file exists, else the shipped one.
    static std::string GetZipPath(std::string_view strZipName);
    // The loose file for a relative path through the search patterns; empty
    // when none exists.
    [[nodiscard]] std::string GetSourcePath(std::string_view relativePath) const;
    const std::vector<std::string>& SearchPaths() const { return _ltSearchPaths; }

private:
    void FillMapping(const std::vector<std::string>& mappingFiles);
    bool ReadFromPackage(std::string_view relativePath, std::span<const std::uint8_t>& bytes);
    bool ReadFromSource(std::string_view relativePath, std::span<const std::uint8_t>& bytes);
    ZFileBundle* OpenPackage(std::string_view pack);

    std::array<std::string, 4> _arrSearchPaths;
    std::vector<std::string> _ltSearchPaths;
    HashCodeMapping _zFile_mappings;
    std::map<std::string, std::unique_ptr<ZFileBundle>, std::less<>> m_mapZipLoaded;
    std::vector<std::uint8_t> m_largeFile;     // source mode: files at or above the small buffer
    std::vector<std::uint8_t> m_packagedCopy;  // package mode: a file the record owned
    std::string m_nameScratch;                 // package mode: the name being read
};

}  // namespace Engine::Framework
