/*
 * Checks AES encryption of text and bytes by round trips, by exchange with the openssl tool in
 * both directions and by feeding it malformed input. All tests share one helper instance whose key
 * stays set until it is replaced, so each test that encrypts sets its key first. The pass-through
 * test instead needs the instance to be without a key when it starts.
 */
#include "framework/data/AESHelper.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/Digest.h"
#include "framework/util/Base64.h"
#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"

namespace {

using Engine::Framework::AESHelper;
using vesk::test::RunCommand;
using vesk::test::ShellQuote;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kPassphrase = "correct horse battery staple";

// The -K option takes the raw key as hex, so openssl uses the SHA-256 of the passphrase directly
// and adds no salt or key derivation of its own. Both sides then work with the same 32 bytes.
std::string OpenSslArgs() {
    return "-aes-256-cbc -K " + rt::HexLower(AESHelper::SHAPython256(kPassphrase)) +
           " -iv 00000000000000000000000000000000";
}

void WriteText(const std::filesystem::path& path, std::string_view text) {
    // Binary mode keeps line ends as given, and the stream closes on return, so a command run next
    // sees the complete file.
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

TEST(AESHelperTest, WithoutAKeyEverythingPassesThrough) {
    AESHelper& aes = AESHelper::Instance();
    const Bytes data = {0, 1, 2, 250};
    EXPECT_EQ(aes.EncryptBytes(data), data);
    EXPECT_EQ(aes.DecryptBytes(data), data);
    EXPECT_EQ(aes.Encrypt("plain"), "plain");
    // This text is not valid Base64, so without a key it must be returned before any decoding is
    // tried.
    EXPECT_EQ(aes.Decrypt("not base64!"), "not base64!");
}

TEST(AESHelperTest, EmptyTextEncryptsToOnePaddingBlock) {
    AESHelper& aes = AESHelper::Instance();
    aes.SetKey(kPassphrase);
    const std::string cipher = aes.Encrypt("");
    // Padding always adds at least one byte, so empty text becomes one 16-byte block, and 16 bytes
    // take 24 Base64 characters.
    EXPECT_EQ(cipher.size(), 24u);
    EXPECT_EQ(aes.Decrypt(cipher), "");
}

TEST(AESHelperTest, BytesRoundTripAsBase64Text) {
    AESHelper& aes = AESHelper::Instance();
    aes.SetKey(kPassphrase);
    // The sizes sit around the block edge: 15 bytes fit in one block, while 16 need a second one
    // that is all padding, giving 32 bytes.
    for (const std::size_t size : {0u, 1u, 15u, 16u, 17u, 1000u}) {
        Bytes data(size);
        for (std::size_t i = 0; i < size; ++i) {
            data[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        const Bytes encrypted = aes.EncryptBytes(data);
        EXPECT_EQ(encrypted.size(), Engine::Framework::Base64::EncodedLength((size / 16 + 1) * 16))
            << size;
        // The byte version also returns Base64 characters, not raw cipher bytes.
        for (const std::uint8_t c : encrypted) {
            EXPECT_TRUE(std::isalnum(c) || c == '+' || c == '/' || c == '=') << size;
        }
        EXPECT_EQ(aes.DecryptBytes(encrypted), data) << size;
    }
    EXPECT_EQ(aes.Decrypt(aes.Encrypt("文字 and text")), "文字 and text");
}

TEST(AESHelperTest, OpenSslReadsWhatWeWriteAndTheReverse) {
    vesk::test::TempDir dir;
    AESHelper& aes = AESHelper::Instance();
    aes.SetKey(kPassphrase);
    const std::string message = "The quick brown fox, 47 bytes long, jumps over.";

    WriteText(dir.path() / "ours.b64", aes.Encrypt(message));
    const auto theirs = RunCommand("openssl enc -d -a -A " + OpenSslArgs() + " -in " +
                                   ShellQuote((dir.path() / "ours.b64").string()));
    ASSERT_EQ(theirs.exitCode, 0);
    EXPECT_EQ(theirs.output, message);

    WriteText(dir.path() / "plain.txt", message);
    const auto made = RunCommand("openssl enc -e -a -A " + OpenSslArgs() + " -in " +
                                 ShellQuote((dir.path() / "plain.txt").string()));
    ASSERT_EQ(made.exitCode, 0);
    std::string text = made.output;
    // The decoder gets only the Base64 text, without a line end the tool may print.
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    EXPECT_EQ(aes.Decrypt(text), message);
}

TEST(AESHelperTest, WrongKeysAndBadTextRaise) {
    AESHelper& aes = AESHelper::Instance();
    aes.SetKey(kPassphrase);
    const std::string cipher = aes.Encrypt("a secret record of some length");
    aes.SetKey("another passphrase");
    // A wrong key almost always breaks the padding; when it happens to
    // leave valid padding the text still cannot come back.
    try {
        EXPECT_NE(aes.Decrypt(cipher), "a secret record of some length");
    } catch (const AESHelper::Error&) {
    }
    // In turn: characters outside the alphabet, sound Base64 whose 3 bytes are not a whole cipher
    // block, a length that is not a multiple of four, and two texts with padding before the end.
    for (const std::string bad : {"@@@@", "QUJD", "QUJDRA=", "QUJD=A==", "QUI=QUI="}) {
        EXPECT_THROW((void)aes.Decrypt(bad), AESHelper::Error) << bad;
    }
    // Dropping one group of four leaves well-formed Base64, but the 32 cipher bytes shrink to 30,
    // which is no longer a whole number of blocks.
    const std::string damaged = cipher.substr(0, cipher.size() - 4);
    EXPECT_THROW((void)aes.Decrypt(damaged), AESHelper::Error);
}

TEST(AESHelperTest, ShaOfTextMatchesTheStandardVector) {
    EXPECT_EQ(rt::HexLower(AESHelper::SHAPython256("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const Bytes abc = {'a', 'b', 'c'};
    EXPECT_EQ(AESHelper::SHAPython256(abc), AESHelper::SHAPython256("abc"));
}

}  // namespace
