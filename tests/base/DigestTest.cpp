/*
 * Checks the digests against fixed vectors, across several updates and a reset of one hasher, and
 * on a file whose MD5 a separate md5sum process computes. Raw digests go through rt::HexLower
 * before each comparison, so a fault there would show in these tests too.
 */
#include "base/Digest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/TempDir.h"

namespace {

// What md5sum prints for the file, so the digest is checked against a tool
// that shares no code with ours.
std::string Md5SumOf(const std::string& path) {
    // The deleter closes the pipe on each return path and waits for the child. The shell sees the
    // path between single quotes, so the path must not contain one.
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(("md5sum '" + path + "'").c_str(), "r"),
                                                  &pclose);
    char line[64] = {};
    if (!pipe || std::fgets(line, sizeof line, pipe.get()) == nullptr) {
        return {};
    }
    // The 32 hex digits come first on the line and the file name follows. The zeroed buffer is
    // longer than 32, so a short line still keeps this read in bounds.
    return std::string(line, 32);
}

TEST(Digest, KnownVectorsOfMd5AndSha256) {
    struct Case {
        std::string input;
        std::string md5;
        std::string sha256;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    for (const Case& c : cases) {
        rt::Md5 md5;
        md5.Update(c.input);
        const auto digest = md5.Finish();
        ASSERT_TRUE(digest.ok());
        EXPECT_EQ(rt::HexLower(digest.value()), c.md5) << c.input;
        const auto sha = rt::Sha256(c.input);
        ASSERT_TRUE(sha.ok());
        EXPECT_EQ(rt::HexLower(sha.value()), c.sha256) << c.input;
    }
}

TEST(Digest, PiecesAndResetGiveTheDigestOfWhatWasAddedSince) {
    rt::Md5 md5;
    md5.Update("junk that is forgotten");
    md5.Reset();
    md5.Update("a");
    // An empty piece must leave the running state alone, so the result is still that of "abc".
    md5.Update("");
    md5.Update("bc");
    const auto digest = md5.Finish();
    ASSERT_TRUE(digest.ok());
    EXPECT_EQ(rt::HexLower(digest.value()), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_FALSE(md5.Finish().ok()) << "a finished digest must be reset before it is used again";
}

TEST(Digest, FileDigestMatchesMd5SumAndAMissingFileIsAnError) {
    const vesk::test::TempDir dir;
    std::string content(300 * 1024, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        // With i * 7 alone the bytes would repeat every 256; i / 1000 shifts the pattern, so
        // dropped or swapped blocks change the digest.
        content[i] = static_cast<char>(i * 7 + i / 1000);
    }
    const std::string path = dir.Write("blob.bin", content).string();
    const auto digest = rt::Md5OfFile(path);
    ASSERT_TRUE(digest.ok());
    EXPECT_EQ(rt::HexLower(digest.value()), Md5SumOf(path));
    EXPECT_FALSE(rt::Md5OfFile(path + ".missing").ok());
}

}  // namespace
