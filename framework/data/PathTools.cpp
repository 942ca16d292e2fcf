#include "framework/data/PathTools.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>

#include "framework/data/FileUtils.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"

namespace Engine::Framework {
namespace fs = std::filesystem;

namespace {

std::mutex g_cacheMutex;

// Fills `slot` on the first read while it is empty. The base folders are set
// before the first frame and never change, so a filled slot never changes.
const std::string& Cached(std::string& slot, const std::function<std::string()>& compute) {
    std::lock_guard lock(g_cacheMutex);
    if (slot.empty()) {
        slot = compute();
    }
    return slot;
}

std::string_view Pick(std::string_view bit64, std::string_view bit32) {
    return PathTools::IsAndroid32() ? bit32 : bit64;
}

#define VESK_PATH_PROPERTY(Name, Base, Relative)                                             \
    const std::string& PathTools::Name() {                                                   \
        static std::string cache;                                                            \
        return Cached(cache,                                                                 \
                      [] { return PathTools::Combine(PathTools::Base(), Relative, true); }); \
    }

bool EndsWithSeparator(std::string_view p) {
    return !p.empty() && (p.back() == '/');
}

}  // namespace

std::string PathTools::PersistentDataPath() {
    return rt::Engine::Get().application().persistentDataPath;
}
std::string PathTools::StreamingAssetsPath() {
    return rt::Engine::Get().application().streamingAssetsPath;
}
std::string PathTools::ApplicationDataPath() {
    return rt::Engine::Get().application().dataPath;
}

VESK_PATH_PROPERTY(PatchsDownloadPath, PersistentDataPath, "patchs/")
VESK_PATH_PROPERTY(RepairPatchsDownloadPath, PersistentDataPath, "repairpatchs/")
VESK_PATH_PROPERTY(RepairPatchsUnZipPath, PersistentDataPath, "repair/")
VESK_PATH_PROPERTY(PatchsStagingPath, PersistentDataPath, "patchstaging/")
VESK_PATH_PROPERTY(ArtPersistentDataPath, PersistentDataPath, "art/")
VESK_PATH_PROPERTY(ArtStreamingDataPath, StreamingAssetsPath, "art/")
VESK_PATH_PROPERTY(DataStreamingDataPath, StreamingAssetsPath, "data/rdata/")
VESK_PATH_PROPERTY(EncryptDataPersistentDataPath, PersistentDataPath, EncryptDataRelativePath)
VESK_PATH_PROPERTY(EncryptDataStreamingDataPath, StreamingAssetsPath, "data/")
VESK_PATH_PROPERTY(DataJsonStreamingDataPath, StreamingAssetsPath, "data/json/")
VESK_PATH_PROPERTY(ZDataPersistentDataPath, PersistentDataPath,
                   Pick(ZDataRelativePath, ZData32RelativePath))
VESK_PATH_PROPERTY(ZDataStreamingDataPath, StreamingAssetsPath,
                   Pick(ZDataRelativePath, ZData32RelativePath))
VESK_PATH_PROPERTY(MapDataPersistentDataPath, PersistentDataPath, "data/map/mdata/")
VESK_PATH_PROPERTY(MapDataStreamingDataPath, StreamingAssetsPath, "data/map/mdata/")
VESK_PATH_PROPERTY(MapJsonStreamingDataPath, StreamingAssetsPath, "data/map/json/")
VESK_PATH_PROPERTY(MapLuaStreamingDataPath, StreamingAssetsPath, "data/map/lua/")
VESK_PATH_PROPERTY(ZMapPersistentDataPath, PersistentDataPath,
                   Pick(ZMapRelativePath, ZMap32RelativePath))
VESK_PATH_PROPERTY(ZMapStreamingDataPath, StreamingAssetsPath,
                   Pick(ZMapRelativePath, ZMap32RelativePath))
VESK_PATH_PROPERTY(ScriptApplicationDataPath, ApplicationDataPath, "Scripts/Lua/")
VESK_PATH_PROPERTY(ScriptPersistentDataPath, PersistentDataPath,
                   Pick(ZScriptRelativePath, ZScript32RelativePath))
VESK_PATH_PROPERTY(ScriptStreamingDataPath, StreamingAssetsPath,
                   Pick(ZScriptRelativePath, ZScript32RelativePath))
VESK_PATH_PROPERTY(CgStreamingDataPath, StreamingAssetsPath, CgRelativePath)
VESK_PATH_PROPERTY(DllMetaPersistentDataPath, PersistentDataPath, DllMetaRelativePath)
VESK_PATH_PROPERTY(DllMetaStreamingDataPath, StreamingAssetsPath, "meta/")

#undef VESK_PATH_PROPERTY

const std::string& PathTools::PatchsUnZipPath() {
    static std::string cache;
    // Appended directly, not normalised: unpacked patches land at the root of the writable folder.
    return Cached(cache, [] {
        const std::string base = PersistentDataPath();
        return base.empty() ? std::string()
                            : base + static_cast<char>(fs::path::preferred_separator);
    });
}

std::string PathTools::NormalizePath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '\\') {
            if (i + 1 < path.size() && path[i + 1] == '\\') {
                ++i;
            }
            out += '/';
        } else {
            out += path[i];
        }
    }
    return out;
}

std::string PathTools::CombineTwo(std::string_view p1, std::string_view p2, bool normalizePath) {
    std::string joined;
    if (p1.empty() || (!p2.empty() && p2.front() == '/')) {
        joined = std::string(p2);
    } else if (p2.empty()) {
        joined = std::string(p1);
    } else {
        joined = std::string(p1);
        if (!EndsWithSeparator(p1)) {
            joined += '/';
        }
        joined += p2;
    }
    return normalizePath ? NormalizePath(joined) : joined;
}

std::string PathTools::Combine(std::string_view p1, std::string_view p2, std::string_view p3) {
    return Combine(Combine(p1, p2, false), p3, true);
}

std::string PathTools::Combine(std::string_view p1, std::string_view p2, std::string_view p3,
                               std::string_view p4) {
    return Combine(Combine(Combine(p1, p2, false), p3, false), p4, true);
}

std::string PathTools::Combine(std::string_view p1, std::string_view p2, std::string_view p3,
                               std::string_view p4, std::string_view p5) {
    return Combine(Combine(Combine(Combine(p1, p2, false), p3, false), p4, false), p5, true);
}

std::string PathTools::CombinePersistentDataPath(std::string_view appendPath) {
    return Combine(PersistentDataPath(), appendPath, true);
}

std::string PathTools::CombineStreamingDataPath(std::string_view appendPath) {
    return Combine(StreamingAssetsPath(), appendPath, true);
}

namespace {

// A writable copy counts only as a regular file reached without a link from
// the writable folder's root: a link planted there could load anything.
std::string WritableFirst(const std::string& writable, const std::string& shipped,
                          std::string_view name) {
    std::string path = PathTools::Combine(writable, name, true);
    std::string root = PathTools::PersistentDataPath();
    if (!EndsWithSeparator(root)) {
        root += '/';
    }
    const bool below = !root.empty() && path.starts_with(root);
    if (below ? FileUtils::PlainFileSize(root, std::string_view(path).substr(root.size()))
              : FileUtils::PlainFileSize(writable, name)) {
        return path;
    }
    return PathTools::Combine(shipped, name, true);
}

}  // namespace

std::string PathTools::GetRunTimeArtPackPath(std::string_view strFileName) {
    return WritableFirst(ArtPersistentDataPath(), ArtStreamingDataPath(), strFileName);
}
std::string PathTools::GetRunTimeDataPackPath(std::string_view strFileName) {
    return WritableFirst(EncryptDataPersistentDataPath(), EncryptDataStreamingDataPath(),
                         strFileName);
}
std::string PathTools::GetRunTimeMapDataPackPath(std::string_view strFileName) {
    return WritableFirst(MapDataPersistentDataPath(), MapDataStreamingDataPath(), strFileName);
}
std::string PathTools::GetRunTimeScriptPackPath(std::string_view strFileName) {
    return WritableFirst(ScriptPersistentDataPath(), ScriptStreamingDataPath(), strFileName);
}
std::string PathTools::GetRunTimeZMapPackPath(std::string_view strFileName) {
    return WritableFirst(ZMapPersistentDataPath(), ZMapStreamingDataPath(), strFileName);
}

std::string PathTools::GetFilePathWithoutFileName(std::string_view fullName) {
    const auto slash = fullName.rfind('/');
    return std::string(slash == std::string_view::npos ? fullName : fullName.substr(0, slash));
}

std::string PathTools::GetFileName(std::string_view fullName) {
    const auto slash = fullName.rfind('/');
    return std::string(slash == std::string_view::npos ? fullName : fullName.substr(slash + 1));
}

std::string PathTools::GetLastFolderName(std::string_view fullName) {
    auto cut = fullName.rfind('/');
    if (cut == std::string_view::npos) {
        cut = fullName.rfind('\\');
    }
    return std::string(cut == std::string_view::npos ? fullName : fullName.substr(cut + 1));
}

void PathTools::MakeSureDirs(std::string_view name) {
    if (name.empty()) {
        return;
    }
    fs::create_directories(fs::path(name));
}

std::optional<std::vector<std::string>> PathTools::GetFiles(std::string_view path,
                                                            std::string_view searchPattern,
                                                            int searchOption) {
    try {
        const fs::path folder{std::string(path)};
        if (!fs::is_directory(folder)) {
            return std::nullopt;
        }
        const std::string pattern(searchPattern);
        std::vector<std::string> files;
        auto consider = [&](const fs::directory_entry& entry) {
            if (entry.is_regular_file() &&
                fnmatch(pattern.c_str(), entry.path().filename().c_str(), 0) == 0) {
                files.push_back(entry.path().string());
            }
        };
        if (searchOption == 1) {
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                consider(entry);
        } else {
            for (const auto& entry : fs::directory_iterator(folder))
                consider(entry);
        }
        std::sort(files.begin(), files.end());
        return files;
    } catch (const std::exception& e) {
        LogUtils::LogError("PathTools::GetFiles( {0}, {1}, {2} ) hit Exception {3}", path,
                           searchPattern, searchOption, e.what());
        return std::nullopt;
    }
}

bool PathTools::CharArrayCopy(std::span<const char> src, std::ptrdiff_t srcOffset,
                              std::span<char> dst, std::ptrdiff_t dstOffset, std::ptrdiff_t count) {
    const auto srcSize = static_cast<std::ptrdiff_t>(src.size());
    const auto dstSize = static_cast<std::ptrdiff_t>(dst.size());
    if (count < 0 || srcOffset < 0 || dstOffset < 0 || srcOffset > srcSize - count ||
        dstOffset > dstSize - count) {
        return false;
    }
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        dst[static_cast<std::size_t>(dstOffset + i)] = src[static_cast<std::size_t>(srcOffset + i)];
    }
    return true;
}

std::ptrdiff_t PathTools::CharArrayCopy_S(std::span<const char> src, std::ptrdiff_t srcOffset,
                                          std::span<char> dst, std::ptrdiff_t dstOffset,
                                          std::ptrdiff_t count) {
    const auto srcSize = static_cast<std::ptrdiff_t>(src.size());
    const auto dstSize = static_cast<std::ptrdiff_t>(dst.size());
    if (srcOffset < 0 || dstOffset < 0 || srcOffset > srcSize || dstOffset > dstSize) {
        return 0;
    }
    count = std::min({count, dstSize - dstOffset, srcSize - srcOffset});
    if (count <= 0) {
        return 0;
    }
    return CharArrayCopy(src, srcOffset, dst, dstOffset, count) ? count : 0;
}

bool PathTools::IsAndroid32() {
    static const bool value =
        rt::Engine::Get().application().platform == rt::RuntimePlatform::Android &&
        sizeof(void*) == 4;
    return value;
}

}  // namespace Engine::Framework
