// PathTools: where every kind of file lives, and small path utilities.
//
// Three base folders come from the engine: the writable data folder, the
// shipped data folder (read only; on Android a URL readable only through a
// web request) and the application data folder. A file delivered by a hot
// update lies in the writable folder and wins over the shipped copy.
//
// Path properties are computed on first read and cached (recomputed while
// the base folder is still empty); each ends in "/". The caches are guarded
// by a lock, so any thread may read them. References returned stay valid and
// unchanged for the life of the process.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Framework {

class PathTools {
public:
    static constexpr std::string_view EncryptDataRelativePath = "data/";
    static constexpr std::string_view ZDataRelativePath = "data/zdata/";
    static constexpr std::string_view ZData32RelativePath = "data/zdata32/";
    static constexpr std::string_view ZMapRelativePath = "data/zmap/";
    static constexpr std::string_view ZMap32RelativePath = "data/zmap32/";
    static constexpr std::string_view ZScriptRelativePath = "script/zscript/";
    static constexpr std::string_view ZScript32RelativePath = "script/zscript32/";
    static constexpr std::string_view CgRelativePath = "cg/";
    static constexpr std::string_view DllMetaRelativePath = "meta/";
    static constexpr std::string_view RESINFO_NAME = "resinfo";

    // --- path properties ---
    static const std::string& PatchsDownloadPath();
    static const std::string& PatchsUnZipPath();
    static const std::string& RepairPatchsDownloadPath();
    static const std::string& RepairPatchsUnZipPath();
    // Where a patch is unpacked and made durable before it is moved into
    // place (StagedInstall.h); nothing loads from it.
    static const std::string& PatchsStagingPath();
    static const std::string& ArtPersistentDataPath();
    static const std::string& ArtStreamingDataPath();
    static const std::string& DataStreamingDataPath();
    static const std::string& EncryptDataPersistentDataPath();
    static const std::string& EncryptDataStreamingDataPath();
    static const std::string& DataJsonStreamingDataPath();
    static const std::string& ZDataPersistentDataPath();
    static const std::string& ZDataStreamingDataPath();
    static const std::string& MapDataPersistentDataPath();
    static const std::string& MapDataStreamingDataPath();
    static const std::string& MapJsonStreamingDataPath();
    static const std::string& MapLuaStreamingDataPath();
    static const std::string& ZMapPersistentDataPath();
    static const std::string& ZMapStreamingDataPath();
    static const std::string& ScriptApplicationDataPath();
    static const std::string& ScriptPersistentDataPath();
    static const std::string& ScriptStreamingDataPath();
    static const std::string& CgStreamingDataPath();
    static const std::string& DllMetaPersistentDataPath();
    static const std::string& DllMetaStreamingDataPath();

    // The engine's base folders, as plain paths without a trailing separator.
    static std::string PersistentDataPath();
    static std::string StreamingAssetsPath();
    static std::string ApplicationDataPath();

    // --- utilities ---
    // Every pair of backslashes, then every remaining backslash, becomes "/".
    static std::string NormalizePath(std::string_view path);
    static std::string TrimNormalizePath(std::string_view path) { return std::string(path); }
    // Joins with a separator when p1 does not end in one; an absolute p2 replaces p1.
    // (Constrained to a real bool so that three texts pick the three-part form.)
    static std::string Combine(std::string_view p1, std::string_view p2,
                               std::same_as<bool> auto normalizePath) {
        return CombineTwo(p1, p2, normalizePath);
    }
    static std::string Combine(std::string_view p1, std::string_view p2, std::string_view p3);
    static std::string Combine(std::string_view p1, std::string_view p2, std::string_view p3,
                               std::string_view p4);
    static std::string Combine(std::string_view p1, std::string_view p2, std::string_view p3,
                               std::string_view p4, std::string_view p5);
    static std::string CombinePersistentDataPath(std::string_view appendPath);
    static std::string CombineStreamingDataPath(std::string_view appendPath);

    // Writable copy if it exists (checked on every call), else the shipped path.
    static std::string GetRunTimeArtPackPath(std::string_view strFileName);
    static std::string GetRunTimeDataPackPath(std::string_view strFileName);
    static std::string GetRunTimeMapDataPackPath(std::string_view strFileName);
    static std::string GetRunTimeScriptPackPath(std::string_view strFileName);
    static std::string GetRunTimeZMapPackPath(std::string_view strFileName);

    static std::string GetFilePathWithoutFileName(std::string_view fullName);
    static std::string GetFileName(std::string_view fullName);
    static std::string GetLastFolderName(std::string_view fullName);
    // Creates the folder and its missing parents; throws std::filesystem::filesystem_error on
    // failure.
    static void MakeSureDirs(std::string_view name);
    // Files matching the wildcard pattern ('*', '?') in the folder (option 0)
    // or in all sub-folders (option 1); nullopt when the folder does not exist
    // or listing fails (logged).
    static std::optional<std::vector<std::string>> GetFiles(std::string_view path,
                                                            std::string_view searchPattern,
                                                            int searchOption);

    // Copies count characters. Returns false and copies nothing when either
    // range lies outside its array.
    [[nodiscard]] static bool CharArrayCopy(std::span<const char> src, std::ptrdiff_t srcOffset,
                                            std::span<char> dst, std::ptrdiff_t dstOffset,
                                            std::ptrdiff_t count);
    // Clamps count to the room left in both arrays, then copies. Returns the
    // number of characters copied (0 for a negative or out-of-range offset).
    static std::ptrdiff_t CharArrayCopy_S(std::span<const char> src, std::ptrdiff_t srcOffset,
                                          std::span<char> dst, std::ptrdiff_t dstOffset,
                                          std::ptrdiff_t count);

    static bool IsAndroid32();

private:
    static std::string CombineTwo(std::string_view p1, std::string_view p2, bool normalizePath);
};

}  // namespace Engine::Framework
