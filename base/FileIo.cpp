/*
 * Thin wrappers over POSIX file calls that turn each failure into a Status built by PathError from
 * the path and errno. Replacing a file is handed to AtomicFileWriter in a fixed order, open,
 * write, commit, where a failed step skips the rest. Whole-file reading opens first and then
 * judges the open descriptor with fstat, so the checks and the reads concern the same file even if
 * the name is reused meanwhile. The two identity functions share one conversion, so their results
 * can be compared with each other.
 */
#include "base/FileIo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "base/AtomicFileWriter.h"
#include "base/UniqueFd.h"

namespace rt {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReadStep = 64 * 1024;

}  // namespace

std::string PathErrorText(const fs::path& path, int errnum) {
    return path.string() + ": " + std::strerror(errnum);
}

Status PathError(const fs::path& path, int errnum) {
    return Status::FromErrno(errnum, PathErrorText(path, errnum));
}

Status SyncFolder(const fs::path& folder) {
    // The parent of a bare name such as "a.txt" is the empty path, which open() would refuse; it
    // means the current folder.
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    UniqueFd dir(::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid() || ::fsync(dir.get()) != 0) {
        return PathError(where, errno);
    }
    return Status::Ok();
}

Status ReplaceFileAtomically(const fs::path& target, std::span<const std::uint8_t> bytes,
                             unsigned mode) {
    AtomicFileWriter writer(mode);
    Status status = writer.Open(target);
    if (status.ok()) {
        status = writer.Write(bytes.data(), bytes.size());
    }
    // Commit is reached only after every byte was written, so a short write never replaces the
    // target.
    if (status.ok()) {
        status = writer.Commit(AtomicFileWriter::Sync::DataAndFolder);
    }
    return status;
}

Status ReplaceFileAtomically(const fs::path& target, std::string_view bytes, unsigned mode) {
    return ReplaceFileAtomically(
        target, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), mode);
}

Result<UniqueFd> LockFileExclusively(const fs::path& path, bool* heldElsewhere) {
    *heldElsewhere = false;
    // O_NOFOLLOW refuses a link at the path. O_CLOEXEC matters for the lock too: a flock lasts
    // while any copy of the descriptor is open, so a program started by exec would keep it held.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid()) {
        return PathError(path, errno);
    }
    // LOCK_NB makes a busy lock fail at once with EWOULDBLOCK. Only an interrupting signal is
    // retried; other errors leave *heldElsewhere false, so the caller can tell a busy lock from a
    // system failure.
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        *heldElsewhere = errno == EWOULDBLOCK;
        return PathError(path, errno);
    }
    return fd;
}

Status CreateFolders(const fs::path& folder) {
    std::error_code ec;
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
    }
    if (!ec) {
        return Status::Ok();
    }
    // FromErrno needs an errno value, and only these two categories carry one; a number from
    // another category would be misread.
    return ec.category() == std::generic_category() || ec.category() == std::system_category()
               ? Status::FromErrno(ec.value(), folder.string() + ": " + ec.message())
               : Status::IoError(folder.string() + ": " + ec.message());
}

Result<std::string> ReadWholeFile(const fs::path& path) {
    return ReadWholeFile(path, ReadLimits{});
}

Result<std::string> ReadWholeFile(const fs::path& path, const ReadLimits& limits) {
    // O_NONBLOCK keeps the open of a pipe from waiting for a writer; it
    // changes nothing for the regular files that are then read.
    const int flags = O_RDONLY | O_CLOEXEC | (limits.followLinks ? 0 : O_NOFOLLOW) |
                      (limits.regularFileOnly ? O_NONBLOCK : 0);
    UniqueFd fd(::open(path.c_str(), flags));
    if (!fd.valid()) {
        return PathError(path, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return PathError(path, errno);
    }
    // open() with O_RDONLY succeeds on a folder, so it is refused here with its own reason.
    if (S_ISDIR(info.st_mode)) {
        return PathError(path, EISDIR);
    }
    if (limits.regularFileOnly && !S_ISREG(info.st_mode)) {
        return Status::Invalid(path.string() + ": not a regular file");
    }
    // One byte more than the size, so that a file read whole ends with an
    // empty read and no regrowth; a file that grows meanwhile doubles the buffer.
    // At most one byte past the limit is ever read: it tells a file of
    // exactly maxBytes from a longer one.
    const std::size_t cap = limits.maxBytes == SIZE_MAX ? SIZE_MAX : limits.maxBytes + 1;
    // A reported size of 0 starts with 64 KiB instead, since files under /proc report 0 and still
    // have content.
    std::string bytes(
        std::min(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : kReadStep, cap),
        '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // With maxBytes 10 the cap is 11: a 10-byte file leaves one byte free and ends on an
            // empty read, while an 11-byte file fills the buffer and fails here.
            if (filled >= cap) {
                return PathError(path, EFBIG);
            }
            bytes.resize(std::min(bytes.size() * 2, cap));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return PathError(path, errno);
        }
        // The buffer has at least one free byte at each read, so 0 can only mean end of file.
        if (n == 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    return bytes;
}

namespace {

std::optional<FileIdentity> IdentityOfStat(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity{
        static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
        static_cast<std::int64_t>(st.st_size),
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace

std::optional<FileIdentity> IdentityOfFile(const fs::path& path) {
    struct stat st {};
    // lstat describes a link itself, which then fails the regular-file test in IdentityOfStat.
    if (::lstat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return IdentityOfStat(st);
}

std::optional<FileIdentity> IdentityOfFd(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return std::nullopt;
    }
    return IdentityOfStat(st);
}

}  // namespace rt
