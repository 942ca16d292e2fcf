/*
 * Opens a signed zip package from bytes held in memory, reads its entries and rewrites it in an
 * update bracket. Open reads the file, checks the signature over those bytes and lets Attach build
 * two readers on them: ReadEntry takes the direct reader where it supports the entry and libzip
 * otherwise, both feeding a ZFile through a ZFileSource. BeginUpdate, Add or Remove, and
 * CommitUpdate work on a second archive, so reads keep showing the old content until
 * WriteCommitted has replaced the files and m_bytes and called Attach again.
 */
#include "framework/data/ZFileBundle.h"

#include <zip.h>

#include <filesystem>
#include <iterator>
#include <optional>

#include "framework/data/CodeSignature.h"
#include "framework/data/FileUtils.h"
#include "framework/util/LogUtils.h"
#include "framework/util/VeskAdapter.h"
#include "runtime/Engine.h"
#include "base/FileIo.h"

namespace Engine::Framework {

namespace {

struct EntryClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using EntryStream = std::unique_ptr<zip_file_t, EntryClose>;

// Borrows the open entry handle, which must outlive it. zip_fread already follows the ZFileSource
// contract: a count, 0 at the end, -1 on an error.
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

// Reads whatever entry the bundle's one direct reader has open, so Open on that reader comes first
// and the entry is read to its end before another is opened.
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

// Additions of every package go through this one wrapper (main thread only).
CustomStaticDataSource& StreamWrapper() {
    static CustomStaticDataSource wrapper;
    return wrapper;
}

// Checks the bytes the caller has already read, not the file again; `path` serves only to find the
// signature ("a.zip" gives "a.zip.sig") and for the log. A file system error while looking for the
// signature counts as no signature.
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

// The archive over `bytes` (borrowed; they must outlive it). Null with the
// reason in `error` when libzip cannot read them.
zip_t* OpenOverBytes(const std::string& bytes, int flags, bool keepSource, std::string& error,
                     zip_source_t** sourceOut = nullptr) {
    zip_error_t zerror;
    zip_error_init(&zerror);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zerror);
    // An opened archive takes over one reference to the source. With keepSource a second one is
    // taken, so the source survives zip_close and the written result can be read from it.
    if (source != nullptr && keepSource) {
        zip_source_keep(source);
    }
    zip_t* archive = source != nullptr ? zip_open_from_source(source, flags, &zerror) : nullptr;
    if (archive == nullptr) {
        error = zip_error_strerror(&zerror);
        // A failed open leaves the references with this function: one, or two with keepSource.
        // `sourceOut` is not set here, so ~Update does not free the source again.
        if (source != nullptr) {
            zip_source_free(source);
            if (keepSource) {
                zip_source_free(source);
            }
        }
    } else if (sourceOut != nullptr) {
        *sourceOut = source;
    }
    zip_error_fini(&zerror);
    return archive;
}

// The whole content of a source that holds a written archive.
std::optional<std::string> ReadSource(zip_source_t* source) {
    zip_stat_t st;
    zip_stat_init(&st);
    // The size must be known to allocate the result. Opening comes last in the condition, so none
    // of these early returns has a source to close.
    if (zip_source_stat(source, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0 ||
        zip_source_open(source) != 0) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(st.size), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const zip_int64_t n = zip_source_read(source, bytes.data() + filled, bytes.size() - filled);
        if (n <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    zip_source_close(source);
    // A short read counts as a failure, so a truncated package is never signed or written.
    if (filled != bytes.size()) {
        return std::nullopt;
    }
    return bytes;
}

// The whole content of `stream` from position 0, through the shared wrapper,
// which is cleared again whatever happens; none when it cannot be rewound or
// read.
std::optional<std::string> TakeContent(std::istream& stream) {
    // A destructor does the clearing so that it also runs on the early returns and when the stream
    // throws; otherwise the wrapper would keep a pointer to a stream the caller may destroy.
    struct Clear {
        ~Clear() { StreamWrapper().SetStream(nullptr); }
    } clear;
    try {
        StreamWrapper().SetStream(&stream);
        std::istream& source = *StreamWrapper().GetSource();
        if (source.fail()) {
            return std::nullopt;
        }
        std::string bytes{std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>()};
        if (source.bad()) {
            return std::nullopt;
        }
        return bytes;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

void CustomStaticDataSource::SetStream(std::istream* inputStream) {
    m_stream = inputStream;
    if (m_stream != nullptr) {
        // clear comes before seekg: on a stream whose fail bit is still set, for example after it
        // was read past its end, seekg would not move.
        m_stream->clear();
        m_stream->seekg(0);
    }
}

// The open update bracket: a second, writable archive over a copy-on-write
// view of the package bytes, with the content of each added entry.
struct ZFileBundle::Update {
    zip_source_t* source = nullptr;  // kept alive past zip_close to read the result
    zip_t* archive = nullptr;
    std::vector<std::unique_ptr<std::string>> addedBytes;  // stable while libzip refers to them
    std::vector<std::string> addedNames;

    // The archive is discarded before the extra source reference is dropped. addedBytes is
    // destroyed only after this body, so the content outlives the archive that refers to it.
    ~Update() {
        if (archive != nullptr) {
            zip_discard(archive);
        }
        if (source != nullptr) {
            zip_source_free(source);
        }
    }
};

ZFileBundle::ZFileBundle(std::string path, std::string indexPath, std::string bytes)
    : m_path(std::move(path)), m_indexPath(std::move(indexPath)), m_bytes(std::move(bytes)) {}

ZFileBundle::~ZFileBundle() {
    Unload();
}

std::unique_ptr<ZFileBundle> ZFileBundle::Open(const std::string& zipPath,
                                               const std::string& indexPath) {
    std::optional<std::string> bytes = FileUtils::ReadAllText(zipPath);
    if (!bytes || !IsSignedWithBuildKey(zipPath, *bytes)) {
        return nullptr;
    }
    // The very string that passed the signature check is moved in, and the archive is opened over
    // it. The constructor is private, hence `new` instead of make_unique.
    std::unique_ptr<ZFileBundle> bundle(new ZFileBundle(zipPath, indexPath, std::move(*bytes)));
    if (const rt::Status status = bundle->Attach(); !status.ok()) {
        rt::Engine::Get().console().LogError("Package is not a readable zip archive: " + zipPath +
                                             ": " + status.message());
        return nullptr;
    }
    return bundle;
}

rt::Status ZFileBundle::Attach() {
    // Both readers go first, so when the open below fails the bundle behaves as after Unload:
    // lookups give -1 and BeginUpdate refuses.
    m_entryReader.reset();
    m_zipFile.reset();
    std::string error;
    zip_t* archive = OpenOverBytes(m_bytes, ZIP_RDONLY, false, error);
    if (archive == nullptr) {
        return rt::Status::Error(error);
    }
    std::optional<HashCodeMappingInt> index;
    std::error_code ec;
    if (!m_indexPath.empty() && std::filesystem::is_regular_file(m_indexPath, ec)) {
        index = HashCodeMappingInt::Load(m_indexPath);
    }
    m_zipFile = std::make_unique<ZipFileWithIndex>(archive, std::move(index), m_path);
    // Names are gathered in archive order, so a position means the same entry to the direct reader
    // as to libzip; ReadEntry passes one position to either.
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(m_zipFile->EntryCount()));
    for (int i = 0; i < m_zipFile->EntryCount(); ++i) {
        names.push_back(m_zipFile->EntryName(i));
    }
    m_entryReader = std::make_unique<ZipEntryReader>(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(m_bytes.data()),
                                      m_bytes.size()),
        names);
    const ScopedPackagePassword password;
    m_entryReader->SetPassword(password.text());
    return rt::Status::Ok();
}

bool ZFileBundle::HasIndex() const {
    return m_zipFile && m_zipFile->HasIndex();
}

int ZFileBundle::GetEntryIndex(std::string_view name) {
    return m_zipFile ? m_zipFile->FindEntry(name) : -1;
}

std::unique_ptr<ZFile> ZFileBundle::LoadZFile(std::string_view relativePath) {
    ReadError why = ReadError::None;
    return LoadZFile(relativePath, why);
}

std::unique_ptr<ZFile> ZFileBundle::LoadZFile(std::string_view relativePath, ReadError& why) {
    why = ReadError::None;
    const int position = GetEntryIndex(relativePath);
    if (position < 0) {
        why = ReadError::NotFound;
        return nullptr;
    }
    return ReadEntry(relativePath, position, nullptr, why);
}

bool ZFileBundle::LoadZFile(ZFile& rf) {
    if (rf.Package() != this || rf.EntryIndex() < 0 || !m_zipFile) {
        return false;
    }
    // The record keeps the position it was created with, so the name is compared first. If an
    // update moved its entry from 5 to 4, the names differ and the lookup by name gives 4.
    int position = rf.EntryIndex();
    if (m_zipFile->EntryName(position) != rf.Name()) {
        position = GetEntryIndex(rf.Name());  // an update moved or removed it
        if (position < 0) {
            return false;
        }
    }
    ReadError why = ReadError::None;
    // ReadEntry gives null for a given target whether or not the read worked. ZFile::Load comes
    // here only with an unloaded record, so Loaded() tells the outcome.
    return ReadEntry(rf.Name(), position, &rf, why) == nullptr && rf.Loaded();
}

std::unique_ptr<ZFile> ZFileBundle::ReadEntry(std::string_view name, int position, ZFile* target,
                                              ReadError& why) {
    // The last step of both read paths: it refills `target` or creates a record. The entry is read
    // in full before it returns, so the sources below can be locals.
    const auto fill = [&](ZFileSource& source) -> std::unique_ptr<ZFile> {
        if (target != nullptr) {
            if (!target->SetBuffer(&source, this)) {
                why = ReadError::Damaged;
            }
            return nullptr;
        }
        std::unique_ptr<ZFile> file = ZFile::Create(name, this, position, &source);
        if (!file) {
            why = ReadError::Damaged;
        }
        return file;
    };
    if (m_entryReader && m_entryReader->Supports(position)) {
        const ZipEntryReader::OpenResult opened = m_entryReader->Open(position);
        if (opened != ZipEntryReader::OpenResult::Opened) {
            const bool password = opened == ZipEntryReader::OpenResult::WrongPassword;
            why = password ? ReadError::WrongPassword : ReadError::Damaged;
            LogUtils::LogError("Package entry cannot be opened: " + m_path + " " +
                               std::string(name) +
                               (password ? ": wrong password" : ": damaged entry"));
            return nullptr;
        }
        DirectSource source(*m_entryReader);
        return fill(source);
    }
    zip_file_t* opened = nullptr;
    {
        // libzip keeps its own copy only while the entry is open.
        const ScopedPackagePassword password;
        opened = zip_fopen_index_encrypted(
            m_zipFile->Archive(), static_cast<zip_uint64_t>(position), 0, password.c_str());
    }
    EntryStream stream(opened);
    if (!stream) {
        // No entry handle exists after a failed open, so the reason is taken from the archive. An
        // encrypted entry opened without a password is reported as WrongPassword too.
        const int code = zip_error_code_zip(zip_get_error(m_zipFile->Archive()));
        why = code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD ? ReadError::WrongPassword
                                                                    : ReadError::Damaged;
        LogUtils::LogError("Package entry cannot be opened: " + m_path + " " + std::string(name) +
                           ": " + zip_strerror(m_zipFile->Archive()));
        return nullptr;
    }
    LibzipSource source(stream.get());
    return fill(source);
}

rt::Status ZFileBundle::BeginUpdate() {
    // A second call keeps the open bracket and the changes collected in it.
    if (m_update) {
        return rt::Status::Ok();
    }
    if (!m_zipFile) {
        return rt::Status::Error("Package is unloaded, it cannot be updated: " + m_path);
    }
    // Built in a local and moved to m_update only once the archive is open, so a failure leaves no
    // half-open bracket behind.
    auto update = std::make_unique<Update>();
    std::string error;
    // The writable archive reads the same verified bytes; libzip writes the
    // result into a new buffer of the source, leaving m_bytes untouched.
    update->archive = OpenOverBytes(m_bytes, 0, true, error, &update->source);
    if (update->archive == nullptr) {
        return rt::Status::Error("Package cannot be opened for an update: " + m_path + ": " +
                                 error);
    }
    m_update = std::move(update);
    return rt::Status::Ok();
}

rt::Status ZFileBundle::Add(std::istream& stream, std::string_view name) {
    if (!m_update) {
        LogUtils::LogError("Call BeginUpdate first!");
        return rt::Status::Error("Call BeginUpdate first!");
    }
    const std::string entry(name);
    // The content is copied now because libzip reads an added source only in zip_close, when the
    // caller's stream may be gone.
    std::optional<std::string> content = TakeContent(stream);
    if (!content) {
        return rt::Status::Error("Package update cannot read the content of " + entry);
    }
    // The string gets its own heap object because libzip keeps a pointer to its characters. A
    // short string stores them inside the object itself, so in a plain vector of strings they
    // would move when the vector grows.
    auto bytes = std::make_unique<std::string>(std::move(*content));
    zip_source_t* source = zip_source_buffer(m_update->archive, bytes->data(), bytes->size(), 0);
    if (source == nullptr) {
        return rt::Status::Error("Package update cannot add " + entry + ": " +
                                 zip_strerror(m_update->archive));
    }
    // On success the archive takes over `source`; on failure it is still owned here and must be
    // freed. The overwrite flag makes an existing entry of that name be replaced instead of
    // refused.
    if (zip_file_add(m_update->archive, entry.c_str(), source,
                     ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        return rt::Status::Error("Package update cannot add " + entry + ": " +
                                 zip_strerror(m_update->archive));
    }
    m_update->addedBytes.push_back(std::move(bytes));
    m_update->addedNames.push_back(entry);
    return rt::Status::Ok();
}

bool ZFileBundle::Remove(std::string_view relativePath) {
    if (!m_update) {
        return false;
    }
    const std::string name(relativePath);
    // Flags 0 make this an exact, case-sensitive match; -1 means there is no such entry. The name
    // stays in addedNames if it was added in this bracket, which CommitUpdate copes with.
    const zip_int64_t at = zip_name_locate(m_update->archive, name.c_str(), 0);
    return at >= 0 && zip_delete(m_update->archive, static_cast<zip_uint64_t>(at)) == 0;
}

rt::Status ZFileBundle::CommitUpdate(std::string_view signingKeyPem) {
    if (!m_update) {
        return rt::Status::Ok();
    }
    // Checked before m_update is moved out, so the caller can commit again with a key and loses no
    // changes.
    if (signingKeyPem.empty()) {
        return rt::Status::Error(
            "Package update not committed: the package is signed and no signing key was given: " +
            m_path);
    }
    // From here a local owns the update: each return below ends the bracket, and ~Update releases
    // the archive and the source.
    std::unique_ptr<Update> update = std::move(m_update);
    {
        // Added entries are encrypted like the rest of the package.
        const ScopedPackagePassword password;
        for (const std::string& name : update->addedNames) {
            const zip_int64_t at = zip_name_locate(update->archive, name.c_str(), 0);
            // An entry added and then removed in the same bracket is no longer found and is
            // skipped. With an empty password added entries stay unencrypted.
            if (at >= 0 && !password.empty() &&
                zip_file_set_encryption(update->archive, static_cast<zip_uint64_t>(at),
                                        ZIP_EM_TRAD_PKWARE, password.c_str()) != 0) {
                return rt::Status::Error("Package update cannot encrypt " + name + ": " +
                                         zip_strerror(update->archive));
            }
        }
        // This is where libzip reads the added content and writes the new archive into the
        // source's buffer. On failure the archive stays valid, so its error text can be read and
        // ~Update discards it.
        if (zip_close(update->archive) != 0) {
            return rt::Status::Error("Package update cannot be written: " + m_path + ": " +
                                     zip_strerror(update->archive));
        }
        // A successful zip_close has freed the archive; without this ~Update would discard it a
        // second time.
        update->archive = nullptr;
    }
    std::optional<std::string> bytes = ReadSource(update->source);
    if (!bytes) {
        return rt::Status::Error("Package update cannot be read back: " + m_path);
    }
    return WriteCommitted(std::move(*bytes), signingKeyPem);
}

rt::Status ZFileBundle::WriteCommitted(std::string bytes, std::string_view signingKeyPem) {
    std::string error;
    // Signing comes before any write, so an unusable key leaves the files and m_bytes unchanged.
    const std::optional<std::string> signature = CodeSignature::Sign(signingKeyPem, bytes, &error);
    if (!signature) {
        return rt::Status::Error("Package update cannot be signed: " + m_path + ": " + error);
    }
    if (rt::Status status = rt::ReplaceFileAtomically(m_path, bytes); !status.ok()) {
        return rt::Status::Error("Package update cannot be written: " + status.message());
    }
    if (rt::Status status =
            rt::ReplaceFileAtomically(m_path + std::string(SIGNATURE_EXT), *signature);
        !status.ok()) {
        return rt::Status::Error("Package update written but not its signature: " +
                                 status.message());
    }
    // Memory switches to the new bytes only after both files were replaced. Attach then rebuilds
    // the readers, and positions found earlier may no longer fit.
    m_bytes = std::move(bytes);
    return Attach();
}

// Drops collected changes without writing them. Both readers work over m_bytes, which stays until
// the bundle itself goes. A repeated call, such as the destructor's, finds nothing left to
// release.
void ZFileBundle::Unload() {
    m_update.reset();
    m_entryReader.reset();
    m_zipFile.reset();
}

}  // namespace Engine::Framework
