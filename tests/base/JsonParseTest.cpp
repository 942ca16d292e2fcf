// The one reader of outside JSON and CBOR: the depth limit holds for every
// reader, right at the limit and far beyond it, and failures come back as a
// reason instead of a crash or an exception.
#include "base/JsonParse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string NestedArrays(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

std::string NestedObjects(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "{\"a\":";
    }
    text += "1";
    text += std::string(static_cast<std::size_t>(depth), '}');
    return text;
}

// A CBOR array of one element nested `depth` times around null.
std::vector<std::uint8_t> NestedCbor(int depth) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(depth), 0x81);
    bytes.push_back(0xf6);
    return bytes;
}

TEST(JsonParse, EveryReaderTakesTheLimitAndRefusesOneLevelMore) {
    const int limit = rt::kMaxJsonDepth;
    const struct {
        const char* name;
        std::string atLimit;
        std::string beyond;
    } shapes[] = {
        {"arrays", NestedArrays(limit), NestedArrays(limit + 1)},
        {"objects", NestedObjects(limit), NestedObjects(limit + 1)},
        {"mixed", "{\"x\":" + NestedArrays(limit - 1) + "}", "{\"x\":" + NestedArrays(limit) + "}"},
    };
    for (const auto& shape : shapes) {
        std::string error;
        EXPECT_TRUE(rt::ParseJson(shape.atLimit, error)) << shape.name << ": " << error;
        EXPECT_TRUE(rt::ParseOrderedJson(shape.atLimit, error)) << shape.name << ": " << error;
        EXPECT_TRUE(rt::CheckJson(shape.atLimit, error)) << shape.name << ": " << error;

        EXPECT_FALSE(rt::ParseJson(shape.beyond, error)) << shape.name;
        EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
        EXPECT_FALSE(rt::ParseOrderedJson(shape.beyond, error)) << shape.name;
        EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
        EXPECT_FALSE(rt::CheckJson(shape.beyond, error)) << shape.name;
        EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
    }
    std::string error;
    EXPECT_TRUE(rt::ParseCbor(NestedCbor(limit), error)) << error;
    EXPECT_FALSE(rt::ParseCbor(NestedCbor(limit + 1), error));
    EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
}

TEST(JsonParse, HundredThousandLevelsAreRefusedWithoutRecursing) {
    // The 296-byte request that once overflowed the stack is this, compressed.
    const std::string deep = NestedArrays(100000);
    std::string error;
    EXPECT_FALSE(rt::ParseJson(deep, error));
    EXPECT_FALSE(rt::ParseOrderedJson(deep, error));
    EXPECT_FALSE(rt::CheckJson(deep, error));
    EXPECT_FALSE(rt::ParseCbor(NestedCbor(100000), error));
    // Unclosed levels, too: the reader stops at the limit, not at the end.
    EXPECT_FALSE(rt::ParseJson(std::string(1000000, '['), error));
    EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
}

TEST(JsonParse, MalformedTextGivesAReasonAndValuesComeBackWhole) {
    const char* bad[] = {"", "{oops", "[1,2", "{\"a\":1} trailing", "nul"};
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(rt::ParseJson(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_FALSE(rt::CheckJson(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    std::string error;
    const auto value = rt::ParseJson(R"({"b":[1,2.5,"x",null,true],"a":{}})", error);
    ASSERT_TRUE(value) << error;
    EXPECT_EQ(value->at("b").at(2), "x");
    EXPECT_TRUE(error.empty());
    const auto ordered = rt::ParseOrderedJson(R"({"z":1,"a":2})", error);
    ASSERT_TRUE(ordered);
    EXPECT_EQ(ordered->dump(), R"({"z":1,"a":2})");  // document order kept

    const std::vector<std::uint8_t> cbor = nlohmann::json::to_cbor(*value);
    EXPECT_EQ(rt::ParseCbor(cbor, error), value);
    std::vector<std::uint8_t> trailing = cbor;
    trailing.push_back(0x00);
    EXPECT_FALSE(rt::ParseCbor(trailing, error));
    EXPECT_FALSE(rt::ParseCbor(std::vector<std::uint8_t>{0x9f}, error));  // open, never closed
    // An array declaring 2^64 - 1 elements: refused, not thrown.
    EXPECT_FALSE(rt::ParseCbor(
        std::vector<std::uint8_t>{0x9b, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe}, error));
}

}  // namespace
