/*
 * Mounts a size-limited tmpfs in the constructor and detaches it in the destructor. A refused
 * mount does not throw: it leaves m_mounted false and the reason in m_error, and the destructor
 * then has nothing to undo.
 */
#include "tests/support/TmpfsMount.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/UniqueFd.h"

namespace vesk::test {

TmpfsMount::TmpfsMount(std::filesystem::path folder, std::uint64_t bytes, bool readOnly)
    : m_folder(std::move(folder)) {
    std::error_code ec;
    // An error here is not checked, because the mount then fails on the missing folder and reports
    // it.
    std::filesystem::create_directories(m_folder, ec);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    const unsigned long flags = MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    if (::mount("tmpfs", m_folder.c_str(), "tmpfs", flags, options.c_str()) != 0) {
        m_error = std::string("mount tmpfs on ") + m_folder.string() + ": " + std::strerror(errno);
        return;
    }
    m_mounted = true;
}

TmpfsMount::~TmpfsMount() {
    if (m_mounted) {
        ::umount2(m_folder.c_str(), MNT_DETACH);
    }
}

// Call it only when ok() holds: otherwise the folder lies on the ordinary disk, and that is what
// would fill up. On a read-only mount the open fails and nothing is written.
void TmpfsMount::Fill() const {
    const std::string path = (m_folder / "filler").string();
    rt::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        return;
    }
    // Page by page, then byte by byte: tmpfs counts whole pages, so the last
    // partial page is used up too.
    const std::vector<char> block(4096, 'x');
    // Each loop ends when write reports an error, which on a full tmpfs is ENOSPC.
    while (::write(fd.get(), block.data(), block.size()) > 0) {
    }
    while (::write(fd.get(), block.data(), 1) > 0) {
    }
}

}  // namespace vesk::test
