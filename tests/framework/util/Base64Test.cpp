/*
 * Checks Base64 encoding and decoding in both directions, through the throwing Decode and through
 * TryDecode, which returns an empty optional and a reason instead. Tables of texts pin down what
 * is accepted, with the strict and the white-space-skipping mode run over the same inputs. The
 * last test encodes a buffer piece by piece with EncodeInto and compares the result with a single
 * Encode call.
 */
#include "framework/util/Base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace {

using Engine::Framework::Base64;
using Engine::Framework::Base64Error;

// Copies the characters one by one into unsigned bytes, so "\xff" becomes 255 whether or not char
// is signed.
std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(Base64Test, StandardVectors) {
    // The lengths 0 to 6 cover each padding case twice or more. The last entry reaches the end of
    // the alphabet: ff fe fd splits into the 6-bit values 63, 63, 59, 61, which are "/", "/", "7",
    // "9".
    const std::vector<std::pair<std::string, std::string>> vectors = {{"", ""},
                                                                      {"f", "Zg=="},
                                                                      {"fo", "Zm8="},
                                                                      {"foo", "Zm9v"},
                                                                      {"foob", "Zm9vYg=="},
                                                                      {"fooba", "Zm9vYmE="},
                                                                      {"foobar", "Zm9vYmFy"},
                                                                      {"\xff\xfe\xfd", "//79"}};
    for (const auto& [plain, text] : vectors) {
        EXPECT_EQ(Base64::Encode(Bytes(plain)), text);
        EXPECT_EQ(Base64::Decode(text), Bytes(plain));
    }
}

TEST(Base64Test, WhiteSpaceIsSkippedAndEverythingElseChecked) {
    EXPECT_EQ(Base64::Decode("Zm9v\r\nYmFy\n"), Bytes("foobar"));
    // Refused in turn: missing padding, padding after a full group, too much padding, "=" inside a
    // group, a URL-safe character, data after padding, and a byte outside ASCII.
    for (const char* bad : {"Zm9", "Zm9v=", "Z===", "Zm=v", "Zm9v-A==", "Zg==Zg==", "Zm9v\x80"}) {
        EXPECT_THROW((void)Base64::Decode(bad), Base64Error) << bad;
    }
}

// One text, both modes: what each accepts and what it makes of it.
TEST(Base64Test, StrictAndSkipWhiteSpaceModes) {
    using Mode = Base64::Mode;
    // Skipping mode is also lenient about leftover bits. "Zh" carries 011001 100001: the first
    // eight bits are "f" and the remaining 0001 is dropped, while strict mode wants those bits to
    // be zero.
    const struct {
        const char* text;
        std::optional<std::string> strict;  // nullopt: refused
        std::optional<std::string> skipping;
    } cases[] = {
        {"Zm9vYmFy", "foobar", "foobar"},
        {"Zm9vYmFy\r\n \t", "foobar", "foobar"},   // trailing white space
        {"Zm9v\nYmFy", std::nullopt, "foobar"},    // a line break inside
        {" Zm9vYmFy", std::nullopt, "foobar"},     // leading white space
        {"Zh==", std::nullopt, "f"},               // non-zero padding bits
        {"Zm9=", std::nullopt, "fo"},              // likewise, one "="
        {"Zg", std::nullopt, std::nullopt},        // padding missing
        {"Zm9v-_==", std::nullopt, std::nullopt},  // URL-safe alphabet
        {"Zg==Zg==", std::nullopt, std::nullopt},  // data after padding
        {"Zm=v", std::nullopt, std::nullopt},      // "=" inside a group
        {"", "", ""},
    };
    for (const auto& c : cases) {
        for (const auto& [mode, expected] :
             {std::pair{Mode::Strict, c.strict}, std::pair{Mode::SkipWhiteSpace, c.skipping}}) {
            // Starts as null for each case, so a non-null value after a refusal must have been set
            // by this TryDecode call.
            const char* reason = nullptr;
            const auto bytes = Base64::TryDecode(c.text, mode, &reason);
            const char* modeName = mode == Mode::Strict ? "strict" : "skipping";
            if (expected) {
                ASSERT_TRUE(bytes.has_value()) << modeName << " " << c.text << ": " << reason;
                EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *expected)
                    << modeName << " " << c.text;
            } else {
                EXPECT_FALSE(bytes.has_value()) << modeName << " " << c.text;
                EXPECT_NE(reason, nullptr) << modeName << " " << c.text;
            }
        }
    }
}

TEST(Base64Test, PiecesEncodedIntoOneBufferMatchTheWholeText) {
    // 3002 bytes leave a final group of two, so the whole text ends in one "=".
    std::vector<std::uint8_t> bytes(3 * 1000 + 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The cast wraps modulo 256, and since 7 is odd the sequence runs through all 256 byte
        // values before it repeats.
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    std::string text(Base64::EncodedLength(bytes.size()) + 1, '\0');
    std::size_t produced = 0;
    // The piece size must be a multiple of 3. Ten pieces of 300 bytes give 400 characters each
    // without padding, and the last 2 bytes give 4, so 4004 in total. A size such as 100 would put
    // "=" in the middle of the text.
    for (std::size_t at = 0; at < bytes.size(); at += 300) {
        const std::size_t n = std::min<std::size_t>(300, bytes.size() - at);
        produced += Base64::EncodeInto(std::span(bytes).subspan(at, n), text.data() + produced);
    }
    text.resize(produced);
    EXPECT_EQ(text, Base64::Encode(bytes));
}

}  // namespace
