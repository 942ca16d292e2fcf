/*
 * Turns a relative script path into bytes, taken from a zip package or from a loose file depending
 * on a static switch read on each call. Init has to run before reads of relative paths, because it
 * builds both the search patterns and the table from file name to package. A package read goes
 * from the table to a cached or newly opened bundle and then to the entry; a source read tries the
 * patterns in order. Both paths report a miss as false and hand out a span over storage that a
 * later read may overwrite.
 */
#include "framework/data/ZFileManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "base/FileIo.h"
#include "framework/data/FileUtils.h"
#include "framework/data/PackBinary.h"
#include "framework/data/PathTools.h"
#include "framework/data/ResMappingFile.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"

namespace Engine::Framework {

namespace {

constexpr std::string_view kLua = ".lua";

// Allocated on the first small source read, so a process that stays in package mode does not pay
// for it. It is a function static, so Release leaves it in place.
std::vector<std::uint8_t>& SmallFileBuffer() {
    static std::vector<std::uint8_t> buffer(ZFileManager::_SMALL_FILE_LENGTH);
    return buffer;
}

void ConsoleLog(const std::string& line) {
    rt::Engine::Get().console().Log(line);
}

// The error_code overload makes a missing or unreachable path plain false instead of an exception.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// "ui/main" and "ui/main.lua" give the same name. The comparison is case-sensitive, so "main.LUA"
// becomes "main.LUA.lua".
std::string WithLua(std::string_view path) {
    std::string name(path);
    if (!name.ends_with(kLua)) {
        name += kLua;
    }
    return name;
}

// Borrows the string's storage: the string must outlive the span and stay unchanged.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

ZFileManager::ZFileManager() {
    // The order is the priority in source mode, since GetSourcePath returns the first hit.
    _arrSearchPaths = {PathTools::ScriptApplicationDataPath(),
                       PathTools::ScriptApplicationDataPath() + std::string(BINDING_SCRIPT_FOLDER),
                       PathTools::DataStreamingDataPath(), PathTools::MapLuaStreamingDataPath()};
}

void ZFileManager::Init() {
    _ltSearchPaths.clear();
    // Each folder is copied because the loop edits it; the member keeps its text, and with the
    // clear above Init can run again without doubling the patterns.
    for (std::string folder : _arrSearchPaths) {
        std::replace(folder.begin(), folder.end(), '\\', '/');
        if (!folder.ends_with('/')) {
            folder += '/';
        }
        // For example "Data\Lua" becomes "Data/Lua/?.lua"; GetSourcePath later puts the file name
        // in place of the question mark.
        _ltSearchPaths.push_back(folder + "?.lua");
    }
    FillMapping({PathTools::GetRunTimeDataPackPath(MAPPING_FILE_NAME),
                 PathTools::GetRunTimeScriptPackPath(MAPPING_FILE_NAME),
                 PathTools::GetRunTimeZMapPackPath(MAPPING_FILE_NAME)});
}

// Works in three passes: read the files, add up their capacity hints, then insert, so that the
// table is sized once before the first name goes in. A file that is missing, refused or malformed
// is logged and the others still count.
void ZFileManager::FillMapping(const std::vector<std::string>& mappingFiles) {
    std::vector<std::pair<std::string, std::string>> opened;
    for (const std::string& path : mappingFiles) {
        std::error_code ec;
        // symlink_status looks at the link itself, so a dangling link counts as present and is
        // refused below rather than reported as missing.
        const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
        if (!std::filesystem::exists(status)) {
            LogUtils::Log("文件缺失：FillMapping cant find mappingFile:" + path);
            continue;
        }
        // A link, device or folder in its place is damage, not a missing
        // file: /dev/zero would be read without end.
        rt::Result<std::string> bytes =
            std::filesystem::is_regular_file(status)
                ? rt::ReadWholeFile(path,
                                    rt::ReadLimits{.followLinks = false, .regularFileOnly = true})
                : rt::Result<std::string>(rt::Status::Error(path + ": not a regular file"));
        if (!LogUtils::LogIfFailed(bytes.status(), "FillMapping refuses the mapping file")) {
            continue;
        }
        opened.emplace_back(path, std::move(bytes).value());
    }
    std::size_t capacity = 0;
    for (const auto& [path, bytes] : opened) {
        try {
            const std::int32_t c = ResMappingFile::ReadCapacity(AsBytes(bytes));
            // A hint, bounded by what the file could list (4 bytes a name).
            if (c > 0) {
                // A 400-byte file that claims 1000000 names adds just 100. The test for a positive
                // count keeps a negative one from turning into a huge size in the cast.
                capacity += std::min<std::size_t>(static_cast<std::size_t>(c), bytes.size() / 4);
            }
        } catch (const PackFormatError& e) {
            LogUtils::LogException(e);
        }
    }
    _zFile_mappings.Resize(capacity);
    for (const auto& [openedPath, bytes] : opened) {
        // A lambda may not capture a structured binding in clang 14.
        const std::string& path = openedPath;
        // The try block covers one file, so a format error does not stop the files after it. Names
        // inserted before the error stay in the table.
        try {
            const std::int32_t marker =
                ResMappingFile::Read(AsBytes(bytes), [&](ResMappingPack&& pack) {
                    // The name is checked before any entry is stored because OpenPackage later
                    // builds a file path from it. The return leaves the lambda and drops this pack
                    // alone.
                    if (!ResMappingFile::IsSafePackName(pack.name)) {
                        LogUtils::LogError("FillMapping refuses the package name \"" + pack.name +
                                           "\" in " + path);
                        return;
                    }
                    for (std::int32_t h : pack.hashes) {
                        _zFile_mappings.SetItemHash(h, pack.name);
                    }
                    for (const std::string& name : pack.names) {
                        _zFile_mappings.SetItem(name, pack.name);
                    }
                });
            // A wrong marker is just a warning; what the file has put into the table is kept.
            if (marker != MAGIC_NUMBER) {
                LogUtils::LogWarning("FillMapping Error");
            }
        } catch (const PackFormatError& e) {
            LogUtils::LogException(e);
        }
    }
    _zFile_mappings.EndFill();
}

// Spans from earlier reads and pointers from OpenPackage must not be used after this. Init has to
// run again before packaged names can be found.
void ZFileManager::Release() {
    _ltSearchPaths.clear();
    _zFile_mappings = HashCodeMapping();
    for (auto& [name, bundle] : m_mapZipLoaded) {
        bundle->Unload();
    }
    m_mapZipLoaded.clear();
    m_largeFile = {};
    m_packagedCopy = {};
}

bool ZFileManager::ReadBytes(std::string_view relativePath, std::span<const std::uint8_t>& bytes) {
    // Cleared first, so a read that finds nothing leaves the caller with an empty span rather than
    // the previous file.
    bytes = {};
    return bIsUseSourceFile ? ReadFromSource(relativePath, bytes)
                            : ReadFromPackage(relativePath, bytes);
}

// The map owns the bundle, and the returned pointer holds until Release. A failed open is not
// remembered, so the next read of that package looks at the disk again.
ZFileBundle* ZFileManager::OpenPackage(std::string_view pack) {
    // The map compares with std::less<>, so the view is looked up without building a string.
    if (auto it = m_mapZipLoaded.find(pack); it != m_mapZipLoaded.end()) {
        return it->second.get();
    }
    const std::string zipPath = GetZipPath(std::string(pack) + ".zip");
    if (!IsFile(zipPath)) {
        ConsoleLog("fullPath is null! res=" + zipPath);
        return nullptr;
    }
    std::unique_ptr<ZFileBundle> bundle =
        ZFileBundle::Open(zipPath, ZipFileWithIndex::IndexPathFor(zipPath));
    if (!bundle) {
        ConsoleLog("fullPath is null! res=" + zipPath);
        return nullptr;
    }
    return m_mapZipLoaded.emplace(std::string(pack), std::move(bundle)).first->second.get();
}

bool ZFileManager::ReadFromPackage(std::string_view relativePath,
                                   std::span<const std::uint8_t>& bytes) {
    // A member reused between reads, so a warm read allocates nothing.
    std::string& name = m_nameScratch;
    name.assign(relativePath);
    if (!name.ends_with(kLua)) {
        name += kLua;
    }
    std::string_view pack;
    // A name that is not in the table fails without a console line, unlike a mapped name whose
    // package or entry cannot be loaded.
    if (!_zFile_mappings.TryGetValue(name, pack) || pack.empty()) {
        return false;
    }
    try {
        ZFileBundle* bundle = OpenPackage(pack);
        if (bundle == nullptr) {
            return false;
        }
        std::unique_ptr<ZFile> file = bundle->LoadZFile(name);
        if (!file) {
            ConsoleLog("relativePath is error! path=" + name);
            return false;
        }
        // Bytes the record owned stay with the manager until the next read.
        bytes = file->TakeOwnedBytes(m_packagedCopy) ? std::span<const std::uint8_t>(m_packagedCopy)
                                                     : file->Bytes();
        // The record is handed over after its bytes are moved out or viewed; file must not be used
        // past this move.
        ZFile::Store(std::move(file));
        return true;
    } catch (const std::exception& e) {
        // Exceptions from opening or loading end here, so the caller sees an ordinary failed read.
        ConsoleLog("Read resource error:" + name + "  " + e.what());
        return false;
    }
}

std::string ZFileManager::GetSourcePath(std::string_view relativePath) const {
    if (relativePath.empty()) {
        return {};
    }
    // An absolute path skips the patterns and is returned without a look at the disk, which is why
    // ReadFromSource tests the result with IsFile.
    if (std::filesystem::path(relativePath).is_absolute()) {
        return WithLua(relativePath);
    }
    std::string_view stem = relativePath;
    // The patterns already end in ".lua", so the suffix is taken off first: "ui/main.lua" becomes
    // "ui/main", and "Data/?.lua" then gives "Data/ui/main.lua".
    if (stem.ends_with(kLua)) {
        stem.remove_suffix(kLua.size());
    }
    for (const std::string& pattern : _ltSearchPaths) {
        std::string candidate = pattern;
        const auto q = candidate.find('?');
        candidate.replace(q, 1, stem);
        if (IsFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

bool ZFileManager::ReadFromSource(std::string_view relativePath,
                                  std::span<const std::uint8_t>& bytes) {
    const std::string path = GetSourcePath(relativePath);
    if (path.empty() || !IsFile(path)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::error_code ec;
    const auto length = static_cast<std::size_t>(std::filesystem::file_size(path, ec));
    // On failure file_size returns the largest value of its type, so the error must be tested
    // before length is used as a size.
    if (ec) {
        return false;
    }
    std::uint8_t* target = nullptr;
    // The limit is exclusive: 262143 bytes go to the shared buffer, 262144 to m_largeFile, whose
    // resize may move the storage behind an earlier span.
    if (length < _SMALL_FILE_LENGTH) {
        target = SmallFileBuffer().data();
    } else {
        m_largeFile.resize(length);
        target = m_largeFile.data();
    }
    std::size_t filled = 0;
    // Stops early when a read yields nothing, as with a file that shrank after its size was taken;
    // the length test below then rejects it. An empty file skips the loop and succeeds with an
    // empty span.
    while (filled < length) {
        in.read(reinterpret_cast<char*>(target + filled),
                static_cast<std::streamsize>(length - filled));
        const auto n = static_cast<std::size_t>(in.gcount());
        if (n == 0) {
            break;
        }
        filled += n;
    }
    if (filled != length) {
        LogUtils::LogError("ZFileManager read short: " + path);
        return false;
    }
    bytes = {target, length};
    return true;
}

bool ZFileManager::IsExistFile(std::string_view relativePath) const {
    if (bIsUseSourceFile) {
        return !GetSourcePath(relativePath).empty();
    }
    // Uses a local string because this method is const and m_nameScratch belongs to the read path.
    const std::string name = WithLua(relativePath);
    std::string_view pack;
    if (!_zFile_mappings.TryGetValue(name, pack) || pack.empty() ||
        !ResMappingFile::IsSafePackName(pack)) {
        return false;
    }
    // Tests that the package file is there without opening it, so true does not prove that the
    // entry can be read.
    return IsFile(GetZipPath(std::string(pack) + ".zip"));
}

std::string ZFileManager::GetZipPath(std::string_view strZipName) {
    const std::string writable = PathTools::CombinePersistentDataPath(strZipName);
    // A writable copy counts only when no link leads to it.
    if (FileUtils::PlainFileSize(PathTools::PersistentDataPath(), strZipName)) {
        return writable;
    }
    // Returned without a check; OpenPackage and IsExistFile test the path themselves.
    return PathTools::CombineStreamingDataPath(strZipName);
}

}  // namespace Engine::Framework
