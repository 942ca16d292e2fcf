// ZipFileWithIndex: an open zip archive (libzip) with an optional side index
// (HashCodeMappingInt, file "<archive>.index") that finds an entry by one
// hash lookup instead of a search of the archive's directory.
//
// An index position is trusted only when the entry at that position carries
// the name asked for. When it does not, or the index lacks a name the
// archive holds (the archive changed after its index was written), the index
// is marked stale with one log line and every later lookup searches the
// archive's own directory, so a lookup never returns another file and never
// misses one that is there. A name that is in neither, or that only shares
// an indexed name's hash, is simply absent.
//
// Ownership: the reader owns the archive and the index. Thread rule: one
// thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/data/HashCodeMappingInt.h"

struct zip;

namespace Engine::Framework {

class ZipFileWithIndex {
public:
    static constexpr std::string_view INDEX_EXT = ".index";

    // Takes ownership of the open archive; `index` may be empty.
    ZipFileWithIndex(zip* archive, std::optional<HashCodeMappingInt> index, std::string label);
    ~ZipFileWithIndex();
    ZipFileWithIndex(const ZipFileWithIndex&) = delete;
    ZipFileWithIndex& operator=(const ZipFileWithIndex&) = delete;

    // Opens a package file for inspection (the vesk tool); the index is
    // loaded when a file exists at `indexPath`. Throws std::runtime_error.
    // Game code is read only through ZFileBundle, which checks signatures.
    static std::unique_ptr<ZipFileWithIndex> OpenFile(const std::string& zipPath,
                                                      const std::string& indexPath);

    // The entry's position, or -1. Case-sensitive.
    [[nodiscard]] int FindEntry(std::string_view name);
    // What the index alone says about `name`: its position when the entry
    // there carries the name, otherwise one of these (negative) answers.
    static constexpr int kNotIndexed = -1;
    static constexpr int kIndexPointsElsewhere = -2;  // another entry is there
    static constexpr int kIndexPointsNowhere = -3;    // no entry at that position
    [[nodiscard]] int IndexedPosition(std::string_view name) const;
    // What the archive's own directory says: the position or -1.
    [[nodiscard]] int DirectoryPosition(std::string_view name) const;
    [[nodiscard]] bool HasIndex() const { return m_index.has_value() && !m_bIndexStale; }
    zip* Archive() const { return m_archive; }
    [[nodiscard]] int EntryCount() const;
    // The entry's name; empty for a position out of range.
    [[nodiscard]] std::string EntryName(int position) const;
    // True when an index is loaded and gives every entry's own position and
    // no other name.
    [[nodiscard]] bool IndexMatchesArchive() const;
    const std::optional<HashCodeMappingInt>& Index() const { return m_index; }
    // Clears the index, then closes the archive.
    void Close();

    // The index of an archive: every entry name at its position. Throws
    // std::runtime_error when the archive cannot be read.
    static HashCodeMappingInt BuildIndex(zip* archive);
    // The index path of a package: ".zip" replaced by ".index" (appended
    // when the name has no ".zip").
    static std::string IndexPathFor(std::string_view zipPath);
    // Writes the index of the archive at `file` to IndexPathFor(file); logs
    // "CreateIndexFile() " + the index path. Throws std::runtime_error.
    static void CreateIndexFile(const std::string& file);
    // CreateIndexFile for every "*.zip" below `dir`.
    static void CreateZipIndexInDir(const std::string& dir);

private:
    int LocateInDirectory(std::string_view name) const;
    void MarkIndexStale(std::string_view name);

    zip* m_archive;
    std::optional<HashCodeMappingInt> m_index;
    std::string m_label;  // the package path, for log lines
    bool m_bIndexStale = false;
};

}  // namespace Engine::Framework
