// Whether files fit a real small file system: sizes in whole blocks, and the
// file system's limit on files.
#include "runtime/DiskSpace.h"

#include <gtest/gtest.h>

#include "tests/support/SmallDisk.h"

namespace {

using vesk::test::SmallDisk;

// Adds the files one by one, because each is rounded up to whole blocks separately; a single file
// of the summed size would need far less.
rt::DiskSpaceNeed Files(std::uint64_t count, std::uint64_t size) {
    rt::DiskSpaceNeed need;
    for (std::uint64_t i = 0; i < count; ++i) {
        need.AddFile(size);
    }
    return need;
}

TEST(DiskSpaceTest, FilesCountInWholeBlocks) {
    constexpr std::uint64_t kMeta = rt::DiskSpaceNeed::kMetadataBytesPerFile;
    // An empty file takes no block, only its metadata. One byte takes a full block of 4096, and
    // 4097 bytes take two, 8192.
    EXPECT_EQ(Files(3, 0).BytesOn(4096), 3 * kMeta);
    EXPECT_EQ(Files(2, 1).BytesOn(4096), 2 * (4096 + kMeta));
    EXPECT_EQ(Files(1, 4097).BytesOn(4096), 8192 + kMeta);
    EXPECT_EQ(Files(2, UINT64_MAX).BytesOn(4096), UINT64_MAX);  // saturates, never wraps
}

TEST(DiskSpaceTest, RoomOnASmallFileSystem) {
    // 40 MiB of space and at most 1000 files, which the cases below exceed one limit at a time.
    const SmallDisk disk(40 << 20, 1000);
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    const struct {
        const char* name;
        std::uint64_t count;
        std::uint64_t size;
        const char* refusal;  // nullptr: fits
    } cases[] = {
        {"one big file", 1, 30 << 20, nullptr},
        {"too big", 1, 41 << 20, "bytes on disk"},
        // 20 KB of bytes, 80 MiB of blocks.
        {"many one-byte files", 20'000, 1, "bytes on disk"},
        {"more files than inodes", 2'000, 0, "room for"},
    };
    for (const auto& c : cases) {
        // The folder does not exist, so the check has to judge the file system it would be created
        // on.
        const rt::Status room = Files(c.count, c.size).CheckRoomAt(disk.path() / "not" / "made");
        if (c.refusal == nullptr) {
            EXPECT_TRUE(room.ok()) << c.name << ": " << room.message();
        } else {
            ASSERT_FALSE(room.ok()) << c.name;
            // The text tells which limit was hit, so a refusal for the wrong reason fails too.
            EXPECT_NE(room.message().find(c.refusal), std::string::npos) << room.message();
        }
    }
}

}  // namespace
