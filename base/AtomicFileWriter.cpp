/*
 * Creates a file under a temporary name, takes its bytes and renames it over the target. The open
 * methods differ in the name and folder they choose and meet in OpenTemporary, which records the
 * state the rest depends on: the descriptor, the names and the borrowed folder. A non-empty
 * m_temporary marks a file this writer still has to remove; Discard acts on it from the
 * destructor, from move assignment and after failures, and a successful Commit clears it. Calls
 * run open, Write as often as needed, then Commit.
 */
#include "base/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "base/FileIo.h"
#include "base/WriteAll.h"

namespace rt {
namespace fs = std::filesystem;

AtomicFileWriter& AtomicFileWriter::operator=(AtomicFileWriter&& other) noexcept {
    if (this != &other) {
        // Has to come first: it unlinks the old temporary relative to the old m_folder, which is
        // overwritten below.
        Discard();
        m_target = std::move(other.m_target);
        m_temporary = std::move(other.m_temporary);
        m_targetName = std::move(other.m_targetName);
        m_folder = other.m_folder;
        m_fd = std::move(other.m_fd);
        // A moved-from string has no guaranteed content. A name left in it would make the other
        // writer's destructor unlink the file this one now owns.
        other.m_temporary.clear();
    }
    return *this;
}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

void AtomicFileWriter::Discard() {
    (void)m_fd.Close();  // the content is thrown away; its close error has no reader
    if (!m_temporary.empty()) {
        ::unlinkat(FolderFd(), m_temporary.c_str(), 0);
        m_temporary.clear();
    }
}

int AtomicFileWriter::FolderFd() const {
    return m_folder >= 0 ? m_folder : AT_FDCWD;
}

namespace {

constexpr std::string_view kRandomPart = TemporaryNames::kRandomPart;

fs::path FolderOf(const fs::path& target) {
    return target.parent_path().empty() ? fs::path(".") : target.parent_path();
}

// Replaces the trailing "XXXXXX" of `name` with letters and digits until a
// new file can be made under that name (O_EXCL), as mkstemp does, but
// relative to a folder descriptor. The generator is per thread: writers on
// many threads never share its state.
int CreateUnique(int folder, std::string& name) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    const std::size_t start = name.size() - kRandomPart.size();
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::uint64_t bits = generator();
        // Reads the number as base-62 digits, lowest first: 125 gives index 1, then 2, then zeros,
        // so "BCAAAA". Six digits need under 36 of the 64 bits.
        for (std::size_t i = start; i < name.size(); ++i) {
            name[i] = kAlphabet[bits % kAlphabet.size()];
            bits /= kAlphabet.size();
        }
        const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // Another name helps only against a collision. Other errors, such as a missing folder, go
        // back at once with errno intact for the caller's message.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

Status AtomicFileWriter::Open(const fs::path& target, std::string_view tag) {
    std::string name(1, '.');
    name.append(target.filename().string()).append(tag).append(kRandomPart);
    return OpenTemporary(-1, target, (FolderOf(target) / name).string());
}

Status AtomicFileWriter::OpenWithPrefix(const fs::path& target, std::string_view prefix) {
    std::string name(prefix);
    name.append(kRandomPart);
    return OpenTemporary(-1, target, (FolderOf(target) / name).string());
}

Status AtomicFileWriter::OpenInFolder(int folder, const fs::path& target, std::string_view prefix) {
    // A negative descriptor means "no folder held" further down, so without this test the bare
    // name would be created in the current directory.
    if (folder < 0) {
        return Status::Error(PathErrorText(target, EBADF));
    }
    std::string name(prefix);
    name.append(kRandomPart);
    return OpenTemporary(folder, target, std::move(name));
}

Status AtomicFileWriter::OpenNewInFolder(int folder, const fs::path& target) {
    if (folder < 0) {
        return Status::Error(PathErrorText(target, EBADF));
    }
    return OpenTemporary(folder, target, target.filename().string(), false);
}

void AtomicFileWriter::RemoveLeftTemporaries(const fs::path& folder, std::string_view prefix) {
    std::error_code ec;
    // A failed status or remove sets ec but does not end the sweep, because increment resets ec
    // before the loop condition reads it. Only a failure to open or advance the listing stops it.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + kRandomPart.size() && name.starts_with(prefix) &&
            it->symlink_status(ec).type() == fs::file_type::regular) {
            fs::remove(it->path(), ec);
        }
    }
}

void AtomicFileWriter::RemoveLeftTemporariesOf(const fs::path& target, std::string_view tag) {
    std::string prefix(1, '.');
    prefix.append(target.filename().string()).append(tag);
    RemoveLeftTemporaries(FolderOf(target), prefix);
}

Status AtomicFileWriter::OpenTemporary(int folder, const fs::path& target, std::string temporary,
                                       bool unique) {
    Discard();
    m_target = target;
    m_folder = folder;
    m_targetName = folder >= 0 ? target.filename().string() : target.string();
    UniqueFd fd(unique ? CreateUnique(FolderFd(), temporary)
                       : ::openat(FolderFd(), temporary.c_str(),
                                  O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.valid()) {
        return Status::Error(PathErrorText(target, errno));
    }
    // Recorded only once the file has been created. If the open failed because the name was taken,
    // Discard must not find that name and delete somebody else's file.
    m_temporary = std::move(temporary);
    m_fd = std::move(fd);
    // The mode passed to openat is cut by the umask; fchmod is not, so the file gets exactly
    // m_mode.
    if (::fchmod(m_fd.get(), static_cast<mode_t>(m_mode)) != 0) {
        const int error = errno;
        Discard();
        return Status::Error(PathErrorText(target, error));
    }
    return Status::Ok();
}

// A failure is not remembered for Commit, so after one the caller must let the writer go instead
// of committing.
Status AtomicFileWriter::Write(const void* data, std::size_t size) {
    if (!WriteAll(m_fd.get(), data, size)) {
        return Status::Error(PathErrorText(m_temporary, errno));
    }
    return Status::Ok();
}

void AtomicFileWriter::StartWriteBack() const {
    // Only a hint to the kernel: a failure shows in the later fsync.
    (void)::sync_file_range(m_fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

Status AtomicFileWriter::Commit(Sync sync) {
    const bool synced = sync == Sync::None || ::fsync(m_fd.get()) == 0;
    // Saved at once because Close may change errno. The value has a meaning only if fsync failed;
    // a close error replaces it below.
    int error = errno;
    const bool closed = m_fd.Close();
    if (synced && !closed) {
        error = errno;
    }
    if (!synced || !closed) {
        Discard();
        return Status::Error(PathErrorText(m_target, error));
    }
    if (m_temporary != m_targetName &&
        ::renameat(FolderFd(), m_temporary.c_str(), FolderFd(), m_targetName.c_str()) != 0) {
        error = errno;
        Discard();
        return Status::Error(PathErrorText(m_target, error));
    }
    // The file now belongs to the target. After OpenNewInFolder both names are the same, and a
    // name kept here would make the destructor delete the committed file.
    m_temporary.clear();
    if (sync == Sync::DataAndFolder) {
        // The new content is in place; a failed folder sync weakens only the
        // durability of the rename, which no caller can repair.
        (void)SyncFolder(m_target.parent_path());
    }
    return Status::Ok();
}

}  // namespace rt
