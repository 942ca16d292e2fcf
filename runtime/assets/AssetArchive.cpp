/*
 * Opens zip archives held wholly in memory, reads entries out of them and hands out one shared
 * object per asset name. Opening runs Impl::Open, then Publish, which registers the handle;
 * reading runs Impl::Read, then Remember, which fills the cache. The direct calls do both halves
 * at once, while the asynchronous operations put the first in RunWork and the second in Finish.
 * Unload sets the closed flag before it clears the cache and closes the zip, so a read still in
 * flight is dropped when it finishes.
 */
#include "runtime/assets/AssetArchive.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "runtime/Engine.h"
#include "runtime/assets/ArchiveImpl.h"
#include "runtime/assets/ArchivePrefix.h"
#include "runtime/assets/ContentName.h"
#include "runtime/assets/DependencyManifest.h"
#include "runtime/assets/SceneAsset.h"
#include "runtime/assets/TemplateAsset.h"

namespace rt {
namespace {

constexpr std::string_view kArchiveExtension = ".bundle";
constexpr std::size_t kReadChunk = 1 << 20;

void LogError(const std::string& message) {
    Engine::Get().console().LogError(message);
}

// Strips the folder and the extension: "maps/city.bundle" gives "city". The comparison is
// case-sensitive, and a file called just ".bundle" keeps its name, so the result is not empty for
// it.
std::string ArchiveNameOf(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    if (name.size() > kArchiveExtension.size() && name.ends_with(kArchiveExtension)) {
        name.resize(name.size() - kArchiveExtension.size());
    }
    return name;
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out, std::string& error,
              const std::function<void(float)>& progress) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = "cannot open the file";
        return false;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        std::fclose(f);
        error = "cannot read the file size";
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t want = std::min(kReadChunk, out.size() - done);
        const std::size_t got = std::fread(out.data() + done, 1, want, f);
        // Zero means end of file or an error; without the break, a file that shrank after its size
        // was taken would loop forever. The check after the loop reports both.
        if (got == 0) {
            break;
        }
        done += got;
        if (progress) {
            // Stops at 0.9 because the zip still has to be opened and its entries checked. An
            // empty file skips the loop, so the division never sees zero.
            progress(0.9f * static_cast<float>(done) / static_cast<float>(out.size()));
        }
    }
    const bool failed = std::ferror(f) != 0 || done != out.size();
    std::fclose(f);
    if (failed) {
        error = "the file could not be read completely";
        return false;
    }
    return true;
}

}  // namespace

// ---- Impl ----

AssetArchive::Impl::~Impl() {
    // Also cleans up after Open returns early with a partly built Impl.
    Close();
}

void AssetArchive::Impl::Close() {
    std::lock_guard lock(zipMutex);
    if (archive != nullptr) {
        // The zip reads straight from the bytes in `file`, so it must go before they are freed.
        // Nulling the pointer lets Close run again from the destructor and tells Read that the
        // archive is gone.
        zip_discard(archive);
        archive = nullptr;
    }
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity
    // allocated.
    std::vector<std::uint8_t>().swap(file);
}

std::shared_ptr<AssetArchive::Impl> AssetArchive::Impl::Open(
    const std::string& path, std::uint64_t offset, std::string& error,
    const std::function<void(float)>& progress) {
    auto impl = std::make_shared<Impl>();
    impl->path = path;
    impl->name = ArchiveNameOf(path);
    if (!ReadFile(path, impl->file, error, progress)) {
        return nullptr;
    }
    const std::span<const std::uint8_t> whole(impl->file);
    // The prefix is checked only when the offset equals its size. With offset 0 the file is opened
    // as a plain zip, and other offsets just skip that many bytes.
    if (offset == kArchivePrefixSize) {
        if (const Status verified = VerifyPrefixedArchive(whole); !verified.ok()) {
            error = verified.message();
            return nullptr;
        }
    }
    // subspan requires an offset within the range. An offset equal to the size passes and leaves
    // empty data for the zip library to judge.
    if (offset > whole.size()) {
        error = "the file is shorter than the archive offset";
        return nullptr;
    }
    const std::span<const std::uint8_t> data = whole.subspan(static_cast<std::size_t>(offset));
    zip_error_t zipError;
    zip_error_init(&zipError);
    // The 0 leaves the buffer owned by impl->file: libzip neither copies nor frees it, so the
    // vector must not be resized or released while the archive is open.
    zip_source_t* source = zip_source_buffer_create(data.data(), data.size(), 0, &zipError);
    if (source == nullptr) {
        error = std::string("cannot read the zip: ") + zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        return nullptr;
    }
    impl->archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zipError);
    if (impl->archive == nullptr) {
        error = std::string("damaged zip: ") + zip_error_strerror(&zipError);
        // A successful open takes over the source, but a failed one leaves it with the caller, so
        // it is freed here only.
        zip_source_free(source);
        zip_error_fini(&zipError);
        return nullptr;
    }
    zip_error_fini(&zipError);
    const zip_int64_t count = zip_get_num_entries(impl->archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(impl->archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        zip_stat_t st;
        if (raw == nullptr ||
            zip_stat_index(impl->archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) {
            error = "an entry cannot be read";
            return nullptr;
        }
        // Names are checked as stored: a NUL inside the stored name shows as a shorter text.
        const std::string name(raw);
        if ((st.valid & ZIP_STAT_NAME) == 0 || std::strlen(st.name) != name.size()) {
            error = "an entry name cannot be read";
            return nullptr;
        }
        // A folder such as "maps/" is tested without its slash and then skipped, so it appears in
        // neither `entries` nor `names`.
        if (name.ends_with('/') && IsSafeContentName(name.substr(0, name.size() - 1))) {
            continue;  // a folder entry carries nothing
        }
        if (!IsSafeContentName(name)) {
            error = "unsafe entry name \"" + name + "\"";
            return nullptr;
        }
        // An entry that states no size passes here and is refused later by Read, which needs the
        // size for its buffer.
        if ((st.valid & ZIP_STAT_SIZE) != 0 && st.size > kMaxAssetEntryBytes) {
            error = "the entry " + name + " is too large";
            return nullptr;
        }
        // emplace keeps the first entry and reports the second. A duplicate fails the whole
        // archive, because a lookup by name could reach only one of the two.
        if (!impl->entries.emplace(name, static_cast<std::uint64_t>(i)).second) {
            error = "the entry " + name + " appears twice";
            return nullptr;
        }
        impl->names.push_back(name);
    }
    // Entries arrive in zip order; sorting gives callers a stable listing. The zip index is kept
    // in `entries`, so reordering the names breaks no lookup.
    std::sort(impl->names.begin(), impl->names.end());
    return impl;
}

AssetPtr AssetArchive::Impl::Read(std::string_view assetName, std::string& error) {
    std::vector<std::uint8_t> bytes;
    {
        // The lock covers the zip access only. The bytes are copied out, and parsing happens after
        // the block, so a slow parse does not hold up other readers or Close.
        std::lock_guard lock(zipMutex);
        // Tested under the lock, since Close may have run between the request and this read.
        if (archive == nullptr) {
            error = "the archive is closed";
            return nullptr;
        }
        const auto it = entries.find(assetName);
        if (it == entries.end()) {
            error = "no such asset";
            return nullptr;
        }
        zip_stat_t st;
        if (zip_stat_index(archive, it->second, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
            error = "the entry cannot be read";
            return nullptr;
        }
        zip_file_t* file = zip_fopen_index(archive, it->second, 0);
        if (file == nullptr) {
            error = std::string("the entry cannot be opened: ") + zip_strerror(archive);
            return nullptr;
        }
        bytes.resize(static_cast<std::size_t>(st.size));
        const zip_int64_t got = bytes.empty() ? 0 : zip_fread(file, bytes.data(), bytes.size());
        // One byte more must give end of data, so a size that lies is caught.
        std::uint8_t extra = 0;
        const zip_int64_t more = zip_fread(file, &extra, 1);
        // With a stated size of 10 and 12 real bytes, the first read gets 10 and the second gets
        // 1, so the entry is refused. A short read fails the first test, and a read error gives a
        // negative count, which fails too.
        const bool damaged = got != static_cast<zip_int64_t>(bytes.size()) || more != 0;
        zip_fclose(file);
        if (damaged) {
            error = "the entry is damaged";
            return nullptr;
        }
    }
    return ParseAssetBytes(std::string(assetName), std::move(bytes), error);
}

AssetPtr ParseAssetBytes(std::string name, std::vector<std::uint8_t> bytes, std::string& error) {
    // Must precede the switch: AssetKindForPath goes by extension and would give the manifest
    // another kind.
    if (name == kManifestAssetName) {
        return DependencyManifest::Parse(bytes, error);
    }
    switch (AssetKindForPath(name)) {
        case AssetKind::Template:
            return TemplateAsset::Parse(std::move(name), bytes, error);
        case AssetKind::Scene:
            return SceneAsset::Parse(std::move(name), bytes, error);
        case AssetKind::AudioClip:
            return std::make_shared<AudioClipAsset>(std::move(name), std::move(bytes));
        // Text leaves the switch for the return below; Manifest is listed for completeness, as
        // AssetKindForPath does not return it.
        case AssetKind::Text:
        case AssetKind::Manifest:
            break;
    }
    return std::make_shared<TextAsset>(std::move(name), std::move(bytes));
}

// ---- operations ----

class ArchiveOpenOperationImpl : public ArchiveOpenOperation {
public:
    ArchiveOpenOperationImpl(std::string path, std::uint64_t offset)
        : m_path(std::move(path)), m_offset(offset) {}

protected:
    // Fills only this operation's own fields and progress. Registration waits for Finish, because
    // it touches the asset system's shared state.
    void RunWork() override {
        m_impl = AssetArchive::Impl::Open(m_path, m_offset, m_error,
                                          [this](float p) { SetProgress(p); });
    }
    bool Finish() override {
        // A failed open comes through here as well: Publish logs m_error and returns null, so the
        // operation still finishes, with no archive.
        m_archive = AssetArchive::Publish(std::move(m_impl), m_path, m_error);
        return true;
    }

private:
    const std::string m_path;
    const std::uint64_t m_offset;
    std::shared_ptr<AssetArchive::Impl> m_impl;
    std::string m_error;
};

class AssetReadOperationImpl : public AssetReadOperation {
public:
    AssetReadOperationImpl(AssetArchivePtr archive, std::string name)
        : m_archive(std::move(archive)), m_name(std::move(name)) {}

protected:
    // A cache hit needs no read, and Finish then hands out m_cached.
    bool HasWork() const override { return m_cached == nullptr; }
    void RunWork() override {
        // m_archive holds a shared handle, so the Impl outlives the read even if the caller drops
        // the archive.
        m_read = m_archive->m_impl->Read(m_name, m_error);
        SetProgress(0.9f);
    }
    bool Finish() override {
        if (m_cached != nullptr) {
            m_asset = m_cached;
            return true;
        }
        // Comes before the m_read test, so even a successful read is discarded. Unload has already
        // cleared its lists, and an asset added now would miss the unload mark.
        if (m_archive->IsUnloaded()) {
            LogError("The asset " + m_name + " was not read: the archive " + m_archive->name() +
                     " was closed meanwhile");
            return true;
        }
        if (m_read == nullptr) {
            LogError("Failed to read the asset " + m_name + " from " + m_archive->name() + ": " +
                     m_error);
            return true;
        }
        // May return a different object from m_read when another read of the same name finished
        // first.
        m_asset = m_archive->Remember(m_name, std::move(m_read));
        return true;
    }

private:
    friend class AssetArchive;
    AssetArchivePtr m_archive;
    const std::string m_name;
    AssetPtr m_cached;  // found in the cache at the start: no I/O
    AssetPtr m_read;
    std::string m_error;
};

// ---- AssetArchive ----

AssetArchive::AssetArchive(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}

AssetArchive::~AssetArchive() {
    // Unload has already unregistered a closed archive, and one refused by Publish was never
    // registered.
    if (!IsUnloaded()) {
        Engine::Get().assets().UnregisterArchive(*this);
    }
}

AssetArchivePtr AssetArchive::Publish(std::shared_ptr<Impl> impl, const std::string& path,
                                      const std::string& error) {
    if (impl == nullptr) {
        LogError("Failed to open the asset archive " + path + ": " + error);
        return nullptr;
    }
    auto archive = std::make_shared<AssetArchive>(std::move(impl));
    if (!Engine::Get().assets().RegisterArchive(archive)) {
        LogError("The asset archive " + path + " cannot be opened: another archive named " +
                 archive->name() + " is already open");
        // The flag makes this handle's destructor skip UnregisterArchive, since registration
        // failed.
        archive->m_impl->closed = true;
        archive->m_impl->Close();
        return nullptr;
    }
    return archive;
}

AssetArchivePtr AssetArchive::LoadFromFile(const std::string& path, std::uint64_t offset) {
    std::string error;
    auto impl = Impl::Open(path, offset, error, {});
    return Publish(std::move(impl), path, error);
}

std::shared_ptr<ArchiveOpenOperation> AssetArchive::LoadFromFileAsync(const std::string& path,
                                                                      std::uint64_t offset) {
    auto operation = std::make_shared<ArchiveOpenOperationImpl>(path, offset);
    Engine::Get().assets().Start(operation);
    return operation;
}

const std::string& AssetArchive::name() const {
    return m_impl->name;
}

const std::string& AssetArchive::path() const {
    return m_impl->path;
}

bool AssetArchive::Contains(std::string_view assetName) const {
    // Close leaves `entries` filled, so the closed flag has to be tested here. The name listings
    // do not test it and keep working after Unload.
    return !IsUnloaded() && m_impl->entries.find(assetName) != m_impl->entries.end();
}

const std::vector<std::string>& AssetArchive::GetAllAssetNames() const {
    return m_impl->names;
}

std::vector<std::string> AssetArchive::GetAllScenePaths() const {
    std::vector<std::string> scenes;
    for (const std::string& name : m_impl->names) {
        if (IsScenePath(name)) {
            scenes.push_back(name);
        }
    }
    return scenes;
}

AssetPtr AssetArchive::Remember(const std::string& assetName, AssetPtr asset) {
    // emplace does not overwrite. If two asynchronous reads of one name both miss the cache, the
    // second gets the first one's object and its own copy is dropped, so callers share one asset.
    const auto [it, added] = m_impl->cache.emplace(assetName, asset);
    if (added) {
        // Drops entries of freed assets so the list does not grow with repeated loads. The
        // pointers are weak so that they do not add to the count FreeUnreferencedAssets tests.
        std::erase_if(m_impl->loaded, [](const auto& weak) { return weak.expired(); });
        m_impl->loaded.push_back(asset);
    }
    return it->second;
}

AssetPtr AssetArchive::LoadAsset(std::string_view assetName) {
    if (IsUnloaded()) {
        LogError("The asset " + std::string(assetName) + " cannot be read: the archive " + name() +
                 " is closed");
        return nullptr;
    }
    if (const auto it = m_impl->cache.find(assetName); it != m_impl->cache.end()) {
        return it->second;
    }
    std::string error;
    AssetPtr asset = m_impl->Read(assetName, error);
    // A failure is not cached, so the next call tries the read again.
    if (asset == nullptr) {
        LogError("Failed to read the asset " + std::string(assetName) + " from " + name() + ": " +
                 error);
        return nullptr;
    }
    return Remember(std::string(assetName), std::move(asset));
}

std::shared_ptr<AssetReadOperation> AssetArchive::LoadAssetAsync(std::string_view assetName) {
    auto operation =
        std::make_shared<AssetReadOperationImpl>(shared_from_this(), std::string(assetName));
    // On a closed archive the operation starts all the same, and its Finish logs the closure and
    // leaves the asset null.
    if (!IsUnloaded()) {
        if (const auto it = m_impl->cache.find(assetName); it != m_impl->cache.end()) {
            operation->m_cached = it->second;
        }
    }
    Engine::Get().assets().Start(operation);
    return operation;
}

void AssetArchive::Unload(bool unloadAllLoadedObjects) {
    if (IsUnloaded()) {
        return;
    }
    // Set first, so that a repeated Unload and the destructor skip unregistering, and Finish
    // rejects reads still in flight.
    m_impl->closed = true;
    Engine::Get().assets().UnregisterArchive(*this);
    // Without the flag, assets stay usable for whoever holds them. They cannot be marked later,
    // because the list is cleared below and a second Unload returns at once.
    if (unloadAllLoadedObjects) {
        for (const auto& weak : m_impl->loaded) {
            if (const AssetPtr asset = weak.lock()) {
                asset->MarkUnloaded();
            }
        }
    }
    m_impl->loaded.clear();
    m_impl->cache.clear();
    // Waits for a read that holds zipMutex; later reads find a null archive and fail.
    m_impl->Close();
}

bool AssetArchive::IsUnloaded() const {
    return m_impl->closed.load();
}

std::size_t AssetArchive::FreeUnreferencedAssets() {
    std::size_t freed = 0;
    for (auto it = m_impl->cache.begin(); it != m_impl->cache.end();) {
        // A count of 1 means that the cache is the sole owner. An operation holding the asset in
        // m_cached raises the count and keeps it.
        if (it->second.use_count() == 1) {
            // Marked before the erase, which destroys the asset. erase returns the next position,
            // so this branch does not advance the iterator itself.
            it->second->MarkUnloaded();
            it = m_impl->cache.erase(it);
            ++freed;
        } else {
            ++it;
        }
    }
    return freed;
}

}  // namespace rt
