// SmallDisk: a tmpfs of a given size mounted on a fresh folder for the life
// of the object, so a test can fill a disk for real (ENOSPC from the kernel,
// statvfs figures of a small file system). Mounting needs root; where it is
// refused, mounted() is false and the test skips.
#pragma once

#include <cstdint>
#include <filesystem>

#include "tests/support/TempDir.h"

namespace vesk::test {

class SmallDisk {
public:
    // inodes 0: tmpfs's own default.
    explicit SmallDisk(std::uint64_t bytes, std::uint64_t inodes = 0);
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk();

    bool mounted() const { return m_mounted; }
    const std::filesystem::path& path() const { return m_folder.path(); }

private:
    TempDir m_folder;
    bool m_mounted = false;
};

}  // namespace vesk::test
