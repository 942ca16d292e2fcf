// ZipTools: unpacking (optionally password-protected) zip archives with a
// progress value, as hot-update patches are installed, and packing a file or
// a folder into a zip archive.
//
// UnZip treats the archive as untrusted input. Before anything is written
// every entry is checked; an absolute name, a name with a ".." segment
// (between "/" or "\" separators), a link entry, or a path that would pass
// through an existing link inside the target folder rejects the whole
// archive, so nothing at all is written; so do entries whose data ranges
// overlap (one compressed stream listed many times) and an archive whose
// files do not fit the free space of the target's file system (each counted
// in whole blocks, so many small entries cannot pass on their byte count).
// An entry whose data runs past its declared size fails as soon as it does.
// In a folder that already existed, each file is written under a short
// temporary name (".vesk-unzip-" and six characters, a name reserved for
// this) beside its target and renamed over it once complete, and such files
// left by an interrupted unpack are removed from each folder the next unpack
// writes into, so a damaged entry or a failed unpack never leaves a
// half-written file where a good one stood. In a folder the unpack made
// itself nothing stood, so files are written under their own names (no
// rename); a failing one is removed, though a killed process can leave one
// partly written there. Exactly what the unpack wrote is made durable before
// UnZip reports success: the write-back of large files starts as they are
// written, a file replacing an existing one is synced before its rename, and
// at the end every new file (on many threads at once), every folder written
// into and the parent of every folder made are synced (never the whole file
// system, which would also flush other writers' bytes). The entries of one archive are inflated on a few
// threads (as many as the hardware has, at most eight) in large blocks;
// stored and deflated entries are read straight from the archive's bytes,
// others (encrypted, other methods) through a libzip handle per thread.
// Files are made relative to their folder, held open. Entries naming the
// same file stay on one thread in archive order: a later duplicate replaces
// an earlier one when `overWrite` is set and is skipped otherwise. When an
// entry fails, every entry before it in archive order is still written.
// Passwords: traditional PKWARE and WinZip AES entries are read; packing with a password writes
// traditional PKWARE, which every unzip reads.
//
// Packing names entries relative to what is packed, with "/" between folders.
//
// Thread rule: UnZip may run on a worker thread (it starts and joins its own
// helper threads before it returns); only one UnZip at a time, since
// `progress` is shared. `progress` may be read from any thread. The
// packing operations may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Framework {

class ZipTools {
public:
    // Progress of the running unpack, 0.0 to 1.0. For each 2,048-byte step
    // of entry data (and one more at each entry's end, as reads of that size
    // would go), 2,048 is added to a count that runs over the whole
    // archive (on every unpacking thread), and progress becomes count / total
    // uncompressed size (capped at 1.0, never going back). Reset to 0 by each UnZip; keeps its last
    // value on failure.
    static inline std::atomic<double> progress{0.0};

    // The step of every entry-data read, in bytes.
    static constexpr std::size_t kReadStep = 2048;

    // Unpacks every entry into strDirectory (the current folder when empty).
    // An empty password means none. True on success; on any failure false
    // and one line "UnZip FAIL :" + reason on the engine console. Files
    // unpacked before a failure that happens while writing stay in place.
    [[nodiscard]] static bool UnZip(const std::string& zipedFile, const std::string& strDirectory,
                                    const std::string& password, bool overWrite, bool bProgress);
    // The same for an archive held in memory; `archive` must stay valid
    // during the call.
    [[nodiscard]] static bool UnZip(std::span<const std::uint8_t> archive,
                                    const std::string& strDirectory, const std::string& password,
                                    bool overWrite, bool bProgress);

    // Packs one file into a new archive at compressionLevel (0 stores, 1 to 9
    // deflate). The entry is named after the file. libzip streams the file
    // itself, so blockSize only has to be positive. Throws
    // std::filesystem::filesystem_error (missing file, with the message
    // "指定要压缩的文件: <path> 不存在!") or std::runtime_error.
    static void ZipFile(const std::string& fileToZip, const std::string& zipedFile,
                        int compressionLevel, int blockSize, std::string_view password = {});
    // Packs one file read whole into memory at level 1; an empty file
    // creates no archive. Throws as above.
    static void ZipFile(const std::string& fileToZip, const std::string& zipedFile);
    // Packs the files of a folder tree (entries "sub/name", no folder
    // entries) at the default level, dated now. Throws as above.
    static void ZipFileDirectory(const std::string& strDirectory, const std::string& zipedFile,
                                 std::string_view password = {});

    // One entry of a reproducible archive: its name ("sub/name") and either
    // a file to read or, when sourceFile is empty, the bytes themselves.
    struct PackEntry {
        std::string name;
        std::string sourceFile;
        std::string bytes;
    };
    // Packs the entries in the given order into a new archive that depends
    // on nothing but their names and bytes: deflate at level 6, every entry
    // dated 1980-01-01 00:00 (the first zip date, so no time zone enters),
    // Unix mode 0644, no extra fields. The same entries give the same bytes.
    // `progress`, when set, is called with 0.0 to 1.0 while the archive is
    // written (on the calling thread). A non-empty `password` encrypts every
    // entry with traditional PKWARE; such archives do not repeat byte for
    // byte (the 12-byte encryption headers are random) and keep libzip's
    // own entry times and attributes, since its check byte is derived from
    // the time before a pinned date would be applied (unzip then refuses
    // the password).
    // Throws as above.
    static void ZipReproducible(const std::vector<PackEntry>& entries, const std::string& zipedFile,
                                const std::function<void(double)>& progress = {},
                                std::string_view password = {});
};

}  // namespace Engine::Framework
