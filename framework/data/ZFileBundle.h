// ZFileBundle: one open, signed, password-protected zip package of script,
// data or map files, with its optional index (ZipFileWithIndex).
//
// Packages carry game code, so a package is opened only when its detached
// signature "<package>.sig" (raw Ed25519 over the package's bytes) verifies
// against the build's code-signing key; an unsigned or wrongly signed package
// is refused with a log line. The verified bytes are the ones read: the
// package is held in memory from the check on, so a file swapped on disk
// afterwards cannot slip in. The password is the text that
// VeskAdapter::HiddenWordDecompress_get("data") gives at opening (none when
// it gives null); the framework never keeps it.
//
// Thread rule: main thread only (entries are read into ZFile's shared buffer).
// Ownership: Open returns the package to the caller; ZFile records it hands
// out point at it and must be stored before it goes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "framework/data/ZFile.h"
#include "framework/data/ZipEntryReader.h"
#include "framework/data/ZipFileWithIndex.h"

namespace Engine::Framework {

class ZFileBundle {
public:
    static constexpr std::string_view SIGNATURE_EXT = ".sig";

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
    // Reads `rf` again from this package. False when it belongs elsewhere or
    // cannot be read.
    bool LoadZFile(ZFile& rf);
    [[nodiscard]] bool HasIndex() const;
    const std::string& Path() const { return m_path; }
    // The archive reader, for inspection; null after Unload.
    const ZipFileWithIndex* Reader() const { return m_zipFile.get(); }
    // Closes the archive; later lookups find nothing.
    void Unload();

private:
    ZFileBundle(std::string path, std::string bytes);
    // Reads the entry at `position` into `target` (a new record when null).
    std::unique_ptr<ZFile> ReadEntry(std::string_view name, int position, ZFile* target);

    std::string m_path;
    std::string m_bytes;  // the verified package; the archive reads from it
    std::unique_ptr<ZipFileWithIndex> m_zipFile;
    std::unique_ptr<ZipEntryReader> m_entryReader;  // the allocation-free read path
    std::string m_password;                         // as libzip keeps it; dropped by Unload
};

}  // namespace Engine::Framework
