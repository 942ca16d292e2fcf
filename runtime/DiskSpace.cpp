/*
 * Works out how much room a set of files takes and compares it with what the file system offers.
 * CheckRoomAt finds an existing path to ask, reads the block size and free counts through statvfs,
 * and gets the need from BytesOn with that block size. The sums stop at the 64-bit maximum, so an
 * enormous need does not wrap round to a small one that seems to fit.
 */
#include "runtime/DiskSpace.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <limits>
#include <string>

#include "base/FileIo.h"

namespace rt {
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    // Comparing with kMax - a cannot wrap, whereas a test on a + b could.
    return b > kMax - a ? kMax : a + b;
}

// The path itself when it exists, else its nearest existing ancestor: a
// download folder is made only when its first file starts.
fs::path ExistingPart(fs::path path) {
    std::error_code ec;
    path = fs::absolute(path, ec);
    // A root directory is its own parent, so the last test ends the climb there.
    while (!fs::exists(path, ec) && path.has_parent_path() && path != path.parent_path()) {
        path = path.parent_path();
    }
    return path;
}

}  // namespace

std::uint64_t DiskSpaceNeed::BytesOn(std::uint64_t blockSize) const {
    const std::uint64_t block = blockSize == 0 ? 1 : blockSize;
    std::uint64_t total = 0;
    for (const std::uint64_t size : m_sizes) {
        // With 4096-byte blocks, 5000 bytes take 1 full block plus 1 for the rest: 8192 bytes, or
        // 8448 with the metadata. An empty file takes 0 blocks and still counts 256 bytes.
        const std::uint64_t blocks = size / block + (size % block != 0 ? 1 : 0);
        const std::uint64_t bytes = blocks > kMax / block ? kMax : blocks * block;
        total = SaturatingAdd(total, SaturatingAdd(bytes, kMetadataBytesPerFile));
    }
    return total;
}

Status DiskSpaceNeed::CheckRoomAt(const fs::path& where) const {
    const fs::path existing = ExistingPart(where);
    struct statvfs info {};
    if (::statvfs(existing.c_str(), &info) != 0) {
        return Status::Error("cannot read the free space: " + PathErrorText(existing, errno));
    }
    // f_bavail is counted in f_frsize units; f_bsize serves only where f_frsize is reported as 0.
    const std::uint64_t blockSize = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    const std::uint64_t freeBytes = static_cast<std::uint64_t>(info.f_bavail) * blockSize;
    const std::uint64_t needed = BytesOn(blockSize);
    if (needed > freeBytes) {
        return Status::Error(std::to_string(files()) + " files need " + std::to_string(needed) +
                             " bytes on disk; the file system of " + existing.string() + " has " +
                             std::to_string(freeBytes) + " free");
    }
    // A file system that reports no inode count at all does not limit them.
    if (info.f_files != 0 && files() > info.f_favail) {
        return Status::Error(std::to_string(files()) + " files do not fit: the file system of " +
                             existing.string() + " has room for " + std::to_string(info.f_favail) +
                             " more");
    }
    return Status::Ok();
}

}  // namespace rt
