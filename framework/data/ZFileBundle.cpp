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

class LibzipSource final : public ZFileSource {
public:
    explicit LibzipSource(zip_file_t* file) : m_file(file) {}
    std::int64_t Read(std::uint8_t* out, std::size_t size) override {
        return zip_fread(m_file, out, size);
    }
    std::string Error() const override { return zip_file_strerror(m_file); }

private:
    zip_file_t* m_file;
};

class DirectSource final : public ZFileSource {
public:
    explicit DirectSource(ZipEntryReader& reader) : m_reader(reader) {}
    std::int64_t Read(std::uint8_t* out, std::size_t size) override {
        return m_reader.Read(out, size);
    }
    std::string Error() const override { return "damaged data, wrong password or CRC mismatch"; }

private:
    ZipEntryReader& m_reader;
};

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
        bundle->m_password = password;
    }
    std::optional<HashCodeMappingInt> index;
    std::error_code ec;
    if (!indexPath.empty() && std::filesystem::is_regular_file(indexPath, ec)) {
        index = HashCodeMappingInt::Load(indexPath);
    }
    bundle->m_zipFile = std::make_unique<ZipFileWithIndex>(archive, std::move(index), zipPath);
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(bundle->m_zipFile->EntryCount()));
    for (int i = 0; i < bundle->m_zipFile->EntryCount(); ++i) {
        names.push_back(bundle->m_zipFile->EntryName(i));
    }
    bundle->m_entryReader = std::make_unique<ZipEntryReader>(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bundle->m_bytes.data()),
                                      bundle->m_bytes.size()),
        names);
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
    return ReadEntry(relativePath, position, nullptr);
}

bool ZFileBundle::LoadZFile(ZFile& rf) {
    if (rf.Package() != this || rf.EntryIndex() < 0 || !m_zipFile) {
        return false;
    }
    return ReadEntry(rf.Name(), rf.EntryIndex(), &rf) == nullptr && rf.Loaded();
}

std::unique_ptr<ZFile> ZFileBundle::ReadEntry(std::string_view name, int position, ZFile* target) {
    const auto fill = [&](ZFileSource& source) -> std::unique_ptr<ZFile> {
        if (target != nullptr) {
            (void)target->SetBuffer(&source, this);
            return nullptr;
        }
        return ZFile::Create(name, this, position, &source);
    };
    if (m_entryReader && m_entryReader->Supports(position)) {
        if (!m_entryReader->Open(position, m_password)) {
            LogUtils::LogError("Package entry cannot be opened: " + m_path + " " +
                               std::string(name) + ": wrong password or damaged entry");
            return nullptr;
        }
        DirectSource source(*m_entryReader);
        return fill(source);
    }
    EntryStream stream(
        zip_fopen_index(m_zipFile->Archive(), static_cast<zip_uint64_t>(position), 0));
    if (!stream) {
        LogUtils::LogError("Package entry cannot be opened: " + m_path + " " + std::string(name) +
                           ": " + zip_strerror(m_zipFile->Archive()));
        return nullptr;
    }
    LibzipSource source(stream.get());
    return fill(source);
}

void ZFileBundle::Unload() {
    m_entryReader.reset();
    m_zipFile.reset();
    m_password.clear();
}

}  // namespace Engine::Framework
