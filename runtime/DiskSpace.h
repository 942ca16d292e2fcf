// DiskSpace: whether a set of files fits the file system that is to hold it.
//
// A file takes whole blocks on disk, so its size alone undercounts: 20,000
// one-byte files take 20,000 blocks (80 MiB with 4 KiB blocks), not 20 KB.
// DiskSpaceNeed counts every file rounded up to the file system's block size
// plus kMetadataBytesPerFile for its directory entry, and one file each of
// the file system's free files (inodes) where it limits them. The figures
// are those an unprivileged writer may use (f_bavail, f_favail).
//
// Thread rule: a value type; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/Status.h"

namespace rt {

class DiskSpaceNeed {
public:
    static constexpr std::uint64_t kMetadataBytesPerFile = 256;

    void AddFile(std::uint64_t size) { m_sizes.push_back(size); }
    std::uint64_t files() const { return m_sizes.size(); }
    // Bytes the files take with blocks of this size (saturating, never wraps).
    std::uint64_t BytesOn(std::uint64_t blockSize) const;
    // Ok when the file system holding `where` (or its nearest existing
    // ancestor) has room for every file; else an error naming both figures.
    Status CheckRoomAt(const std::filesystem::path& where) const;

private:
    std::vector<std::uint64_t> m_sizes;
};

}  // namespace rt
