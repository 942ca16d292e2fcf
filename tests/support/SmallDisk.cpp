#include "tests/support/SmallDisk.h"

#include <sys/mount.h>

#include <string>

namespace vesk::test {

SmallDisk::SmallDisk(std::uint64_t bytes, std::uint64_t inodes) {
    std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (inodes != 0) {
        options += ",nr_inodes=" + std::to_string(inodes);
    }
    m_mounted = ::mount("tmpfs", m_folder.str().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                        options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    if (m_mounted) {
        // Lazily: a transfer thread of a failed test may still hold a file open.
        ::umount2(m_folder.str().c_str(), MNT_DETACH);
    }
}

}  // namespace vesk::test
