/*
 * Checks the string and file lookups that turn a resource path into a package name, the rest of
 * the path, a scene name or an archive location. The first two tests only compare strings. The
 * last one writes and removes archives through the fixture between calls, so its expected answers
 * follow what is on disk at that moment.
 */
#include "framework/resource/ResourceLoaderTools.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/framework/resource/ResourceFixture.h"

namespace Engine::Framework {
namespace {

TEST(ResourceLoaderToolsTest, PackageNameAndTheRestOfThePath) {
    struct Case {
        const char* path;
        const char* plain;
        const char* regex;
        const char* rest;
    };
    // The first package segment wins: "a/packagex/b/packagey/c.txt" gives packagex and leaves
    // "b/packagey/c.txt". Backslashes separate segments only for the regex variant, so the plain
    // one finds nothing in the last row.
    const Case cases[] = {
        {"ui/packageui/win.prefab", "packageui", "packageui", "win.prefab"},
        {"Assets/UI/package_ui_patch/a/b.prefab", "package_ui_patch", "package_ui_patch",
         "a/b.prefab"},
        {"ui/packageui", "", "", ""},          // ends with the package segment
        {"packageui/win.prefab", "", "", ""},  // no "/" in front
        {"ui/common/win.prefab", "", "", ""},
        {"a/packagex/b/packagey/c.txt", "packagex", "packagex", "b/packagey/c.txt"},
        {"a\\packageui\\w.prefab", "", "packageui", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ResourceLoaderTools::GetPackageName(c.path, false), c.plain);
        EXPECT_EQ(ResourceLoaderTools::GetPackageName(c.path, true), c.regex);
        EXPECT_EQ(ResourceLoaderTools::GetResourcePathWithoutPackageName(c.path, false), c.rest);
    }
    EXPECT_EQ(
        ResourceLoaderTools::GetResourcePathWithoutPackageName("a\\packageui\\w.prefab", true),
        "w.prefab");
}

TEST(ResourceLoaderToolsTest, SceneNames) {
    EXPECT_EQ(ResourceLoaderTools::GetSceneName("scenes/levels/Level1.scene"), "Level1");
    // Another extension than .scene gives an empty name, not the bare file name.
    EXPECT_EQ(ResourceLoaderTools::GetSceneName("scenes/Level1.prefab"), "");
    EXPECT_EQ(ResourceLoaderTools::GetSceneName("scenes/levels/Level1.scene", true), "Level1");
    EXPECT_EQ(ResourceLoaderTools::CaptureWord("id=42;", R"(id=(\d+))"), "42");
    EXPECT_EQ(ResourceLoaderTools::CaptureWord("id=42;", "("), "");  // bad pattern
}

class ResourceLoaderToolsFileTest : public test::ResourceFixture {};

TEST_F(ResourceLoaderToolsFileTest, ArchiveLocationPrefersTheWritableCopyOnEveryCall) {
    const std::string shipped = (ArtFolder(false) / "packageui.bundle").generic_string();
    const std::string writable = (ArtFolder(true) / "packageui.bundle").generic_string();
    // No archive has been written yet, so a returned location does not mean that the file exists;
    // the existence check below is a separate question.
    EXPECT_EQ(ResourceLoaderTools::GetPackagePath("packageui.bundle"), shipped);
    EXPECT_FALSE(ResourceLoaderTools::CheckPackagePathExists("ui/packageui/w.prefab"));
    WriteArchive("packageui", {{"ui/packageui/w.prefab", Template("W")}});
    EXPECT_TRUE(ResourceLoaderTools::CheckPackagePathExists("ui/packageui/w.prefab"));
    WriteArchive("packageui", {{"ui/packageui/w.prefab", Template("W")}}, true);
    EXPECT_EQ(ResourceLoaderTools::GetPackagePath("packageui.bundle"), writable);
    // With the writable copy gone the shipped location must come back, which a location remembered
    // from the call before would not give.
    std::filesystem::remove(writable);
    EXPECT_EQ(ResourceLoaderTools::GetPackagePath("packageui.bundle"), shipped);
    EXPECT_FALSE(ResourceLoaderTools::CheckPackagePathExists("ui/common/w.prefab"));
    EXPECT_FALSE(ResourceLoaderTools::CheckPackagePathExistsById(7));
}

}  // namespace
}  // namespace Engine::Framework
