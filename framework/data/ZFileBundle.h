// ZFileBundle: one open, signed, password-protected zip package of script,
// data or map files, with its optional index (ZipFileWithIndex).
//
// Packages carry game code, so a package is opened only when its detached
// signature "<package>.sig" (raw Ed25519 over the package's bytes) verifies
// against the build's code-signing key; an unsigned or wrongly signed package
// is refused with a log line. The verified bytes are the ones read: the
// package is held in memory from the check on, so a file swapped on disk
// afterwards cannot slip in.
//
// The password is the text that VeskAdapter::HiddenWordDecompress_get("data")
// gives (none when it gives null). The package never keeps it: at opening it
// derives the decryption keys of the direct reader and drops the text; the
// few entries libzip serves, and entries added by an update, ask the adapter
// again for the moment they need it.
//
// Updates: BeginUpdate opens a bracket in which Add and Remove collect
// changes; CommitUpdate writes the whole new package in one atomic
// replacement, signs it (a package is always signed, so the signing key is
// required) and reads from the new bytes from then on. The index file is
// left as it was: ZipFileWithIndex::CreateIndexFile rebuilds it, and until
// then lookups notice the stale positions and search the directory.
//
// Thread rule: main thread only (entries are read into ZFile's shared buffer,
// additions go through one shared stream wrapper).
// Ownership: Open returns the package to the caller; ZFile records it hands
// out point at it and must be stored before it goes.
#pragma once

#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/data/ZFile.h"
#include "framework/data/ZipEntryReader.h"
#include "framework/data/ZipFileWithIndex.h"
#include "base/Status.h"

struct zip_source;

namespace Engine::Framework {

// The source of an entry to add: a stream that is read from position 0. It
// does not own the stream; the package clears it as soon as the entry's
// bytes are taken, so no stream is referred to after Add returns.
class CustomStaticDataSource {
public:
    // Stores the stream and rewinds it; null clears it.
    void SetStream(std::istream* inputStream);
    std::istream* GetSource() const { return m_stream; }

private:
    std::istream* m_stream = nullptr;
};

class ZFileBundle {
public:
    static constexpr std::string_view SIGNATURE_EXT = ".sig";

    // Why a read gave nothing.
    enum class ReadError { None, NotFound, WrongPassword, Damaged };

    // Null, logged, when the package cannot be read, is not signed with the
    // build's key, or is not a zip archive. The index is used when a readable
    // file exists at `indexPath`.
    static std::unique_ptr<ZFileBundle> Open(const std::string& zipPath,
                                             const std::string& indexPath);
    ~ZFileBundle();
    ZFileBundle(const ZFileBundle&) = delete;
    ZFileBundle& operator=(const ZFileBundle&) = delete;

    // Position of the entry, or -1 (case-sensitive).
    [[nodiscard]] int GetEntryIndex(std::string_view name);
    [[nodiscard]] bool Contains(std::string_view name) { return GetEntryIndex(name) >= 0; }
    // The entry read in full into a pooled record, or null: absent entries
    // silently, unreadable ones (wrong password, damaged data) logged.
    [[nodiscard]] std::unique_ptr<ZFile> LoadZFile(std::string_view relativePath);
    // The same, saying in `why` what went wrong when it gives null.
    [[nodiscard]] std::unique_ptr<ZFile> LoadZFile(std::string_view relativePath, ReadError& why);
    // Reads `rf` again from this package (by name when an update moved its
    // entry). False when it belongs elsewhere or cannot be read.
    bool LoadZFile(ZFile& rf);
    [[nodiscard]] bool HasIndex() const;
    const std::string& Path() const { return m_path; }
    // The archive reader, for inspection; null after Unload.
    const ZipFileWithIndex* Reader() const { return m_zipFile.get(); }

    [[nodiscard]] bool IsUpdating() const { return m_update != nullptr; }
    // Opens the update bracket; nothing when it is open already. Fails when
    // the package is unloaded or libzip cannot open its bytes for writing.
    [[nodiscard]] rt::Status BeginUpdate();
    // Adds (or replaces) the entry `name` with the content of `stream`, read
    // from position 0 to its end. Outside an update bracket logs "Call
    // BeginUpdate first!" and adds nothing.
    [[nodiscard]] rt::Status Add(std::istream& stream, std::string_view name);
    // Deletes the entry inside an update bracket; false outside one or when
    // the package holds no such entry.
    bool Remove(std::string_view relativePath);
    // Writes the updated package atomically in place of the old one with its
    // new signature (made with `signingKeyPem`, a PKCS#8 PEM Ed25519 key) and
    // reads from it from then on. Success with nothing to do outside a
    // bracket. Without a key the bracket stays open and nothing is written;
    // any other failure drops the update and leaves the package as it was.
    [[nodiscard]] rt::Status CommitUpdate(std::string_view signingKeyPem);

    // Closes the archive and drops an open update; later lookups find nothing.
    void Unload();

private:
    struct Update;

    ZFileBundle(std::string path, std::string indexPath, std::string bytes);
    // Opens the archive over m_bytes with the index file and the direct reader.
    [[nodiscard]] rt::Status Attach();
    // Reads the entry at `position` into `target` (a new record when null).
    std::unique_ptr<ZFile> ReadEntry(std::string_view name, int position, ZFile* target,
                                     ReadError& why);
    [[nodiscard]] rt::Status WriteCommitted(std::string bytes, std::string_view signingKeyPem);

    std::string m_path;
    std::string m_indexPath;
    std::string m_bytes;  // the verified package; the archive reads from it
    std::unique_ptr<ZipFileWithIndex> m_zipFile;
    std::unique_ptr<ZipEntryReader> m_entryReader;  // the allocation-free read path
    std::unique_ptr<Update> m_update;               // the open update bracket
};

}  // namespace Engine::Framework
