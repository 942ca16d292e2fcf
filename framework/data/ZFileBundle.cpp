#include "framework/data/ZFileBundle.h"

#include <zip.h>

#include <filesystem>
#include <optional>

#include "framework/data/CodeSignature.h"
#include "framework/data/FileUtils.h"
#include "framework/util/LogUtils.h"
#include "framework/util/VeskAdapter.h"
#include "runtime/Engine.h"

namespace Engine::Framework {

namespace {

struct EntryClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using EntryStream = std::unique_ptr<zip_file_t, EntryClose>;

bool IsSignedWithBuildKey(const std::string& path, const std::string& bytes) {
    const std::string sigPath = path + std::string(ZFileBundle::SIGNATURE_EXT);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(sigPath, ec)) {
        rt::Engine::Get().console().LogError("Package refused, it has no signature: " + path);
        return false;
    }
    const std::optional<std::string> signature = FileUtils::ReadAllText(sigPath);
    if (!signature || !CodeSignature::VerifyWithBuildKey(bytes, *signature)) {
        rt::Engine::Get().console().LogError("Package refused, its signature does not verify: " +
                                             path);
        return false;
    }
    return true;
}

}  // namespace

ZFileBundle::ZFileBundle(std::string path, std::string bytes)
    : m_path(std::move(path)), m_bytes(std::move(bytes)) {}

ZFileBundle::~ZFileBundle() = default;

std::unique_ptr<ZFileBundle> ZFileBundle::Open(const std::string& zipPath,
                                               const std::string& indexPath) {
    std::optional<std::string> bytes = FileUtils::ReadAllText(zipPath);
    if (!bytes || !IsSignedWithBuildKey(zipPath, *bytes)) {
        return nullptr;
    }
    std::unique_ptr<ZFileBundle> bundle(new ZFileBundle(zipPath, std::move(*bytes)));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(bundle->m_bytes.data(), bundle->m_bytes.size(), 0, &error);
    zip_t* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (archive == nullptr) {
        rt::Engine::Get().console().LogError("Package is not a readable zip archive: " + zipPath +
                                             ": " + zip_error_strerror(&error));
        zip_error_fini(&error);
        if (source != nullptr) {
            zip_source_free(source);
        }
        return nullptr;
    }
    zip_error_fini(&error);
    if (const char* password = VeskAdapter::HiddenWordDecompress_get("data");
        password != nullptr && *password != '\0') {
        (void)zip_set_default_password(archive, password);
    }
    std::optional<HashCodeMappingInt> index;
    std::error_code ec;
    if (!indexPath.empty() && std::filesystem::is_regular_file(indexPath, ec)) {
        index = HashCodeMappingInt::Load(indexPath);
    }
    bundle->m_zipFile = std::make_unique<ZipFileWithIndex>(archive, std::move(index), zipPath);
    return bundle;
}

bool ZFileBundle::HasIndex() const {
    return m_zipFile && m_zipFile->HasIndex();
}

int ZFileBundle::GetEntryIndex(std::string_view name) {
    return m_zipFile ? m_zipFile->FindEntry(name) : -1;
}

std::unique_ptr<ZFile> ZFileBundle::LoadZFile(std::string_view relativePath) {
    const int position = GetEntryIndex(relativePath);
    if (position < 0) {
        return nullptr;
    }
    EntryStream stream(zip_fopen_index(m_zipFile->Archive(), static_cast<zip_uint64_t>(position), 0));
    if (!stream) {
        LogUtils::LogError("Package entry cannot be opened: " + m_path + " " +
                           std::string(relativePath) + ": " + zip_strerror(m_zipFile->Archive()));
        return nullptr;
    }
    return ZFile::Create(relativePath, this, position, stream.get());
}

bool ZFileBundle::LoadZFile(ZFile& rf) {
    if (rf.Package() != this || rf.EntryIndex() < 0 || !m_zipFile) {
        return false;
    }
    EntryStream stream(
        zip_fopen_index(m_zipFile->Archive(), static_cast<zip_uint64_t>(rf.EntryIndex()), 0));
    if (!stream) {
        LogUtils::LogError("Package entry cannot be opened: " + m_path + " " + rf.Name() + ": " +
                           zip_strerror(m_zipFile->Archive()));
        return false;
    }
    return rf.SetBuffer(stream.get(), this);
}

void ZFileBundle::Unload() {
    m_zipFile.reset();
}

}  // namespace Engine::Framework
