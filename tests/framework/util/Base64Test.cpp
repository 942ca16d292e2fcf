#include "framework/util/Base64.h"

#include <gtest/gtest.h>

namespace {

using Engine::Framework::Base64;
using Engine::Framework::Base64Error;

std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(Base64Test, StandardVectors) {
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
    for (const char* bad : {"Zm9", "Zm9v=", "Z===", "Zm=v", "Zm9v-A==", "Zg==Zg==", "Zm9v\x80"}) {
        EXPECT_THROW((void)Base64::Decode(bad), Base64Error) << bad;
    }
}

}  // namespace
