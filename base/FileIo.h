// FileIo: the one implementation of the file mechanics every layer needs:
// replacing a file atomically, reading a whole file with its read errors
// checked, and syncing a folder so that a rename in it reaches the disk.
//
// ReplaceFileAtomically writes the bytes (through rt::AtomicFileWriter) to a
// hidden temporary file beside the target (".<name>.XXXXXX"), syncs it, gives
// it `mode` (0644 unless the caller asks, e.g. 0600 for a private key), renames it over the target
// and syncs the folder. After a crash the target holds the old content or the new one, never a mix;
// on any failure the temporary file is removed and the target is untouched. The target's folder
// must exist (CreateFolders makes it).
//
// Failures come back as a Status whose message names the path and the
// system's reason, coded by that reason (NotFound, NoSpace, IoError); nothing here logs, the caller
// decides how loudly to fail.
//
// Thread rule: any thread; calls on different paths are independent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/AtomicFileWriter.h"
#include "base/Status.h"
#include "base/UniqueFd.h"

namespace rt {

Status ReplaceFileAtomically(const std::filesystem::path& target,
                             std::span<const std::uint8_t> bytes,
                             unsigned mode = AtomicFileWriter::kPublicMode);
Status ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                             unsigned mode = AtomicFileWriter::kPublicMode);

// The whole content of a regular file. Fails when the file cannot be opened
// or a read fails part way (never returns a silently truncated content).
Result<std::string> ReadWholeFile(const std::filesystem::path& path);

// For files others may have planted or grown: a link at the path and a file
// longer than maxBytes fail too (ELOOP, EFBIG), reading no further than that.
// With regularFileOnly a device, pipe or socket fails at once ("not a
// regular file") instead of being read, or waited on, without end.
struct ReadLimits {
    std::size_t maxBytes = SIZE_MAX;
    bool followLinks = true;
    bool regularFileOnly = false;
};
Result<std::string> ReadWholeFile(const std::filesystem::path& path, const ReadLimits& limits);

// The folder and its missing parents; an existing folder is success.
Status CreateFolders(const std::filesystem::path& folder);

// fsync on the folder itself, so that entries created or renamed in it are durable.
Status SyncFolder(const std::filesystem::path& folder);

// An exclusive advisory lock (flock) on `path`, the file created (0600) when
// missing; held for as long as the returned descriptor lives. When another
// open file (another process) holds it, fails with *heldElsewhere set.
Result<UniqueFd> LockFileExclusively(const std::filesystem::path& path, bool* heldElsewhere);

// What tells a file from another that took its name, or from itself after
// its bytes changed: device, inode, size and modification time. A write
// within one tick of the file system's clock that keeps the size is not
// seen; callers use it to skip re-reading a file they just wrote themselves.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the regular file at `path` (a link is not followed);
// nullopt for anything else or when it cannot be read.
std::optional<FileIdentity> IdentityOfFile(const std::filesystem::path& path);
// The identity of the regular file open on `fd`.
std::optional<FileIdentity> IdentityOfFd(int fd);

// "<path>: <strerror(errnum)>", the message shape of every failure above.
std::string PathErrorText(const std::filesystem::path& path, int errnum);
// That message with the code errnum means (Status::FromErrno): a missing
// path is NotFound, a full disk NoSpace, any other system failure IoError.
Status PathError(const std::filesystem::path& path, int errnum);

}  // namespace rt
