// Built-in resources read from the shipped folder's "Resources".
#include <gtest/gtest.h>

#include "runtime/assets/AssetSystem.h"
#include "runtime/assets/BuiltinResources.h"
#include "runtime/assets/TemplateAsset.h"
#include "tests/fixtures/EngineFixture.h"

namespace vesk::test {
namespace {

// Checks loading of built-in resources by relative path from the shipped folder's Resources, with
// files the tests write there themselves. Loaded objects are cached in the asset system and freed
// once nobody holds them, and a refused load gives null plus a console line with the reason.
class BuiltinResourcesTest : public EngineFixture {};

TEST_F(BuiltinResourcesTest, ReadsByKindFromTheShippedFolderAndCaches) {
    m_root.Write("shipped/Resources/ui/loading.prefab", R"({"name": "Loading"})");
    m_root.Write("shipped/Resources/texts/hello.txt", "hello");
    auto loading =
        rt::AssetCast<rt::TemplateAsset>(rt::BuiltinResources::Load("ui/loading.prefab"));
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->root().name, "Loading");
    const auto hello = rt::AssetCast<rt::TextAsset>(rt::BuiltinResources::Load("texts/hello.txt"));
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->text(), "hello");
    EXPECT_EQ(rt::BuiltinResources::Load("texts/hello.txt"), hello);
    // Drops the last reference to the template. The text is still held by hello, so the unload
    // below frees exactly one asset.
    loading.reset();
    EXPECT_EQ(engine().assets().UnloadUnusedAssets(), 1u) << "the template nobody holds";
}

TEST_F(BuiltinResourcesTest, UnsafeMissingOrDamagedGiveNone) {
    // This file really exists two levels above Resources, so the first case must fail on its path
    // and not because nothing is there.
    m_root.Write("outside.txt", "secret");
    m_root.Write("shipped/Resources/bad.prefab", "{");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"../../outside.txt", "is not allowed"},
        {"/etc/passwd", "is not allowed"},
        {"a\\b.txt", "is not allowed"},
        {"missing.txt", "was not found"},
        {"bad.prefab", "is damaged"},
    };
    for (const auto& [path, line] : cases) {
        SCOPED_TRACE(path);
        // Cleared for each case so that a line left by an earlier path cannot satisfy the check.
        m_console.Clear();
        EXPECT_EQ(rt::BuiltinResources::Load(path), nullptr);
        EXPECT_TRUE(m_console.Contains(line));
    }
}

}  // namespace
}  // namespace vesk::test
