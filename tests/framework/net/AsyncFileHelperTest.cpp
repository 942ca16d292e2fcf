/*
 * Checks the helper's MD5 functions against the system's md5sum tool, for file sizes 0, 1 and
 * 70000, and on hand-made digests.
 */
#include "framework/net/AsyncFileHelper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "tests/fixtures/DownloadFixture.h"
#include "tests/support/TempDir.h"

namespace vesk::test {
namespace {

using Engine::Framework::Net::AsyncFileHelper;

// md5sum prints 32 hex digits before the path, so the first 32 characters are the digest. A pipe
// that fails to open or yields no line gives an empty string.
std::string Md5Sum(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("md5sum '" + path + "'").c_str(), "r"),
                                               pclose);
    char line[64] = {0};
    if (!pipe || fgets(line, sizeof(line), pipe.get()) == nullptr) {
        return {};
    }
    return std::string(line, 32);
}

TEST(AsyncFileHelperTest, FileDigestMatchesMd5sum) {
    TempDir dir;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{70'000}}) {
        const auto path = dir.Write("f" + std::to_string(size), MakeContent(size));
        EXPECT_EQ(AsyncFileHelper::GetFileMD5Str(path.string()), Md5Sum(path.string())) << size;
    }
    EXPECT_EQ(AsyncFileHelper::GetFileMD5Str((dir.path() / "missing").string()), "");
}

TEST(AsyncFileHelperTest, IsMD5Equal) {
    const AsyncFileHelper::Digest a{1, 2, 3};
    AsyncFileHelper::Digest b = a;
    EXPECT_TRUE(AsyncFileHelper::IsMD5Equal(a, b));
    // The unset elements of a are zero, so the two now differ in the last byte alone, which a
    // comparison that stops early would miss.
    b[15] = 9;
    EXPECT_FALSE(AsyncFileHelper::IsMD5Equal(a, b));
    // Empty input is unequal even to itself, so two absent digests do not pass as a match.
    EXPECT_FALSE(AsyncFileHelper::IsMD5Equal(std::span<const std::uint8_t>(a.data(), 0),
                                             std::span<const std::uint8_t>(b.data(), 0)));
    EXPECT_FALSE(AsyncFileHelper::IsMD5Equal(std::span<const std::uint8_t>(a.data(), 8), b));
    EXPECT_FALSE(AsyncFileHelper::IsMD5Equal(std::string_view(""), std::string_view("")));
    EXPECT_EQ(AsyncFileHelper::GetFileMD5Str(a).size(), 32u);
}

}  // namespace
}  // namespace vesk::test
