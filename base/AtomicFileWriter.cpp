#include "base/AtomicFileWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/FileIo.h"
#include "base/WriteAll.h"

namespace rt {
namespace fs = std::filesystem;

AtomicFileWriter& AtomicFileWriter::operator=(AtomicFileWriter&& other) noexcept {
    if (this != &other) {
        Discard();
        m_target = std::move(other.m_target);
        m_temporary = std::move(other.m_temporary);
        m_fd = std::move(other.m_fd);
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
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

namespace {

constexpr std::string_view kRandomPart = "XXXXXX";

fs::path FolderOf(const fs::path& target) {
    return target.parent_path().empty() ? fs::path(".") : target.parent_path();
}

}  // namespace

Status AtomicFileWriter::Open(const fs::path& target, std::string_view tag) {
    std::string name(1, '.');
    name.append(target.filename().string()).append(tag).append(kRandomPart);
    return OpenTemporary(target, (FolderOf(target) / name).string());
}

Status AtomicFileWriter::OpenWithPrefix(const fs::path& target, std::string_view prefix) {
    std::string name(prefix);
    name.append(kRandomPart);
    return OpenTemporary(target, (FolderOf(target) / name).string());
}

void AtomicFileWriter::RemoveLeftTemporaries(const fs::path& folder, std::string_view prefix) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + kRandomPart.size() && name.starts_with(prefix) &&
            it->symlink_status(ec).type() == fs::file_type::regular) {
            fs::remove(it->path(), ec);
        }
    }
}

Status AtomicFileWriter::OpenTemporary(const fs::path& target, std::string temporary) {
    Discard();
    m_target = target;
    UniqueFd fd(::mkstemp(temporary.data()));
    if (!fd.valid()) {
        return Status::Error(PathErrorText(target, errno));
    }
    m_temporary = std::move(temporary);
    m_fd = std::move(fd);
    if (::fchmod(m_fd.get(), 0644) != 0) {
        const int error = errno;
        Discard();
        return Status::Error(PathErrorText(target, error));
    }
    return Status::Ok();
}

Status AtomicFileWriter::Write(const void* data, std::size_t size) {
    if (!WriteAll(m_fd.get(), data, size)) {
        return Status::Error(PathErrorText(m_temporary, errno));
    }
    return Status::Ok();
}

Status AtomicFileWriter::Commit(Sync sync) {
    const bool synced = sync == Sync::None || ::fsync(m_fd.get()) == 0;
    int error = errno;
    const bool closed = m_fd.Close();
    if (synced && !closed) {
        error = errno;
    }
    if (!synced || !closed) {
        Discard();
        return Status::Error(PathErrorText(m_target, error));
    }
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        error = errno;
        Discard();
        return Status::Error(PathErrorText(m_target, error));
    }
    m_temporary.clear();
    if (sync == Sync::DataAndFolder) {
        // The new content is in place; a failed folder sync weakens only the
        // durability of the rename, which no caller can repair.
        (void)SyncFolder(m_target.parent_path());
    }
    return Status::Ok();
}

}  // namespace rt
