// The dependency manifest: names checked, duplicates and self dependencies
// dropped, all dependencies answered once each even through cycles.
#include <gtest/gtest.h>

#include "runtime/assets/ContentName.h"
#include "runtime/assets/DependencyManifest.h"
#include "tests/fixtures/EngineFixture.h"

namespace vesk::test {
namespace {

// Checks how the dependency manifest is parsed, queried and written back, and which content names
// are accepted. This helper hands JSON text to the parser as bytes; a refused text gives null and
// fills error, while dropped entries only leave warnings on the console. The graph queries then
// run on the parsed manifest. The last test needs no engine and checks the name rule by itself.
std::shared_ptr<rt::DependencyManifest> Parse(const std::string& text, std::string& error) {
    return rt::DependencyManifest::Parse(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

class DependencyManifestTest : public EngineFixture {};

TEST_F(DependencyManifestTest, AllDependenciesBreadthFirstOnceEachThroughCycles) {
    std::string error;
    const auto m = Parse(R"({"format": 1, "archives": {
        "a": ["b", "c"], "b": ["d"], "c": ["d", "a"], "d": ["b"], "e": []}})",
                         error);
    ASSERT_NE(m, nullptr) << error;
    // From a the walk takes b and c first, then d through b. The edges c to d, c to a and d to b
    // lead to names already seen, and the starting archive is not part of its own answer.
    EXPECT_EQ(m->GetAllDependencies("a"), (std::vector<std::string>{"b", "c", "d"}));
    // Here b leads straight back to d, so the cycle ends after one name.
    EXPECT_EQ(m->GetAllDependencies("d"), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(m->GetAllDependencies("e").empty());
    // An unknown name gives the same empty list as an archive without dependencies, so the result
    // alone does not tell them apart.
    EXPECT_TRUE(m->GetAllDependencies("unknown").empty());
    EXPECT_EQ(m->GetAllAssetBundles(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST_F(DependencyManifestTest, DuplicateAndSelfDependenciesAreDropped) {
    std::string error;
    const auto m = Parse(R"({"format": 1, "archives": {"a": ["b", "a", "b", "c"]}})", error);
    ASSERT_NE(m, nullptr) << error;
    EXPECT_EQ(m->GetDirectDependencies("a"), (std::vector<std::string>{"b", "c"}));
    // One warning for the second b and one for a naming itself. The order of the remaining names
    // is kept.
    EXPECT_EQ(m_console.Count(rt::LogType::Warning), 2u);
}

TEST_F(DependencyManifestTest, UnsafeOrMalformedManifestsAreRefused) {
    // Bad names are tried both as an archive and as a dependency. The case "sub/dir" shows that
    // archive names are stricter than content names, which may contain a slash. The remaining
    // cases have a wrong type, a wrong or absent format, or no archives.
    const std::vector<std::string> cases = {
        R"({"format": 1, "archives": {"../up": []}})",
        R"({"format": 1, "archives": {"a": ["/abs"]}})",
        R"({"format": 1, "archives": {"a": ["x\\y"]}})",
        R"({"format": 1, "archives": {"a": ["sub/dir"]}})",
        "{\"format\": 1, \"archives\": {\"a\": [\"nul\\u0000x\"]}}",
        R"({"format": 1, "archives": {"a": [1]}})",
        R"({"format": 1, "archives": {"a": "b"}})",
        R"({"format": 2, "archives": {}})",
        R"({"archives": {}})",
        R"({"format": 1})",
        R"([])",
        "not json",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_EQ(Parse(text, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(DependencyManifestTest, SerializedFormReadsBack) {
    const rt::DependencyManifest::Graph graph = {{"b", {}}, {"a", {"b"}}};
    const std::string text = rt::DependencyManifest::Serialize(graph);
    EXPECT_EQ(text, rt::DependencyManifest::Serialize(graph));
    std::string error;
    const auto m = Parse(text, error);
    ASSERT_NE(m, nullptr) << error;
    EXPECT_EQ(m->GetAllDependencies("a"), (std::vector<std::string>{"b"}));
}

TEST(ContentName, OnlyPlainRelativeNamesPass) {
    // "a..b/c" passes because dots are refused only when they make up a whole segment. The name
    // with a zero byte is given its length of 3, as it would otherwise end at the zero and become
    // the accepted name "a".
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Assets/UI/package_ui/a.prefab", true},
        {"a", true},
        {"a..b/c", true},
        {"", false},
        {"/abs", false},
        {"C:/x", false},
        {"a/../b", false},
        {"..", false},
        {"a/./b", false},
        {"a//b", false},
        {"a/", false},
        {"a\\b", false},
        {std::string("a\0b", 3), false},
        {"a\nb", false},
    };
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(rt::IsSafeContentName(name), safe) << name;
    }
}

}  // namespace
}  // namespace vesk::test
