/*
 * Looks up entry positions in an open zip archive, asking a name-to-position index first and the
 * archive's own directory when the index cannot give a confirmed answer. FindEntry drives this: it
 * takes an index hit only after the entry name at that position matches, and otherwise falls back
 * and may set the stale flag, which turns off the index for later FindEntry calls. The remaining
 * code builds an index from an archive, compares the two, and writes index files next to zip
 * files. Close ends the use of both, after which lookups report a miss.
 */
#include "framework/data/ZipFileWithIndex.h"

#include <zip.h>

#include <filesystem>
#include <stdexcept>

#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"

namespace Engine::Framework {

namespace {

// The archive file opened read-only; throws std::runtime_error with libzip's reason.
zip_t* OpenForReading(const std::string& path) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // The text is copied first because the string belongs to the error object, which
        // zip_error_fini clears.
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error(path + ": " + text);
    }
    return archive;
}

}  // namespace

ZipFileWithIndex::ZipFileWithIndex(zip* archive, std::optional<HashCodeMappingInt> index,
                                   std::string label)
    : m_archive(archive), m_index(std::move(index)), m_label(std::move(label)) {}

ZipFileWithIndex::~ZipFileWithIndex() {
    Close();
}

void ZipFileWithIndex::Close() {
    m_index.reset();
    if (m_archive != nullptr) {
        // zip_discard closes without writing anything back. Clearing the pointer lets the
        // destructor run after an explicit Close without freeing the archive twice.
        zip_discard(m_archive);
        m_archive = nullptr;
    }
}

int ZipFileWithIndex::LocateInDirectory(std::string_view name) const {
    // libzip needs a terminated string, which a string_view does not promise.
    const std::string key(name);
    const zip_int64_t at = zip_name_locate(m_archive, key.c_str(), 0);
    return at < 0 ? -1 : static_cast<int>(at);
}

int ZipFileWithIndex::FindEntry(std::string_view name) {
    if (m_archive == nullptr) {
        return -1;
    }
    if (!HasIndex()) {
        return LocateInDirectory(name);
    }
    const int position = IndexedPosition(name);
    if (position >= 0) {
        return position;
    }
    // Either the index is stale (it lacks the name or points elsewhere) or
    // the name shares the hash of another entry; the directory answers all
    // of them correctly. libzip's name lookup is hashed, so a plain miss
    // stays cheap.
    const int located = LocateInDirectory(name);
    // A name found here proves the index wrong. So does kIndexPointsNowhere, even for an absent
    // name: position 10 in an archive of 8 entries cannot describe this archive.
    // kIndexPointsElsewhere with no entry located is just a shared hash, so the index stays in
    // use.
    if (located >= 0 || position == kIndexPointsNowhere) {
        MarkIndexStale(name);
    }
    return located;
}

int ZipFileWithIndex::IndexedPosition(std::string_view name) const {
    int position = -1;
    if (m_archive == nullptr || !m_index || !m_index->TryGetValue(name, position)) {
        return kNotIndexed;
    }
    const char* there =
        position >= 0 ? zip_get_name(m_archive, static_cast<zip_uint64_t>(position), 0) : nullptr;
    if (there == nullptr) {
        return kIndexPointsNowhere;
    }
    return name == there ? position : kIndexPointsElsewhere;
}

int ZipFileWithIndex::DirectoryPosition(std::string_view name) const {
    return m_archive == nullptr ? -1 : LocateInDirectory(name);
}

void ZipFileWithIndex::MarkIndexStale(std::string_view name) {
    // The index stays loaded; only HasIndex turns false. FindEntry then skips it, which keeps the
    // warning to one line, while IndexedPosition and IndexMatchesArchive still read it.
    m_bIndexStale = true;
    rt::Engine::Get().console().LogWarning(
        "Zip index does not match its package, searching the package: " + m_label + " (" +
        std::string(name) + ")");
}

std::unique_ptr<ZipFileWithIndex> ZipFileWithIndex::OpenFile(const std::string& zipPath,
                                                             const std::string& indexPath) {
    zip_t* archive = OpenForReading(zipPath);
    std::optional<HashCodeMappingInt> index;
    std::error_code ec;
    // An empty path or no regular file there means opening without an index; the error code
    // overload keeps a failed check from throwing.
    if (!indexPath.empty() && std::filesystem::is_regular_file(indexPath, ec)) {
        index = HashCodeMappingInt::Load(indexPath);
        if (!index) {
            // No ZipFileWithIndex owns the archive yet, so it must be released by hand before the
            // throw.
            zip_discard(archive);
            throw std::runtime_error(indexPath + ": damaged index file");
        }
    }
    return std::make_unique<ZipFileWithIndex>(archive, std::move(index), zipPath);
}

int ZipFileWithIndex::EntryCount() const {
    return m_archive == nullptr ? 0 : static_cast<int>(zip_get_num_entries(m_archive, 0));
}

std::string ZipFileWithIndex::EntryName(int position) const {
    // Rejects -1, FindEntry's miss, before the cast would turn it into a huge unsigned position.
    if (m_archive == nullptr || position < 0) {
        return {};
    }
    const char* name = zip_get_name(m_archive, static_cast<zip_uint64_t>(position), 0);
    return name == nullptr ? std::string() : std::string(name);
}

bool ZipFileWithIndex::IndexMatchesArchive() const {
    if (!m_index || m_index->Count() != EntryCount()) {
        return false;
    }
    for (int i = 0; i < EntryCount(); ++i) {
        int at = -1;
        if (!m_index->TryGetValue(EntryName(i), at) || at != i) {
            return false;
        }
    }
    return true;
}

HashCodeMappingInt ZipFileWithIndex::BuildIndex(zip* archive) {
    HashCodeMappingInt index;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (name == nullptr) {
            // The archive stays open on this throw; the caller still owns it, and CreateIndexFile
            // discards it in its catch block.
            throw std::runtime_error(zip_strerror(archive));
        }
        index.Add(name, static_cast<int>(i));
    }
    index.EndFill();
    return index;
}

std::string ZipFileWithIndex::IndexPathFor(std::string_view zipPath) {
    constexpr std::string_view kZip = ".zip";
    // The match is case-sensitive: "a.zip" gives "a.index", but "a.ZIP" gives "a.ZIP.index".
    if (zipPath.ends_with(kZip)) {
        zipPath.remove_suffix(kZip.size());
    }
    return std::string(zipPath) + std::string(INDEX_EXT);
}

void ZipFileWithIndex::CreateIndexFile(const std::string& file) {
    zip_t* archive = OpenForReading(file);
    HashCodeMappingInt index;
    try {
        index = BuildIndex(archive);
    } catch (...) {
        zip_discard(archive);
        throw;
    }
    zip_discard(archive);
    const std::string indexPath = IndexPathFor(file);
    if (!index.Save(indexPath)) {
        throw std::runtime_error("cannot write " + indexPath);
    }
    LogUtils::Log("CreateIndexFile() " + indexPath);
}

void ZipFileWithIndex::CreateZipIndexInDir(const std::string& dir) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().extension() == ".zip") {
            // A failure throws out of the walk, leaving index files already written in place and
            // later archives without a new one.
            CreateIndexFile(entry.path().string());
        }
    }
}

}  // namespace Engine::Framework
