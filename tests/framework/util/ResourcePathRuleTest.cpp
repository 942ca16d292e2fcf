// The package-name rule shared by the loader and the build.
#include <gtest/gtest.h>

#include "framework/util/ResourcePathRule.h"

namespace Engine::Framework {
namespace {

// The package is the first path segment that begins with "package" and has a slash on both sides.
// The scene is the file name without ".scene". The archive takes the scene name if there is one
// and the package name otherwise.
TEST(ResourcePathRule, PackageSceneAndArchiveNames) {
    struct Case {
        const char* path;
        const char* package;
        const char* scene;
        const char* archive;
    };
    // Two segments qualify in the package_a row and the first wins. The Level1 row has both a
    // package and a scene, and the scene names the archive.
    const Case cases[] = {
        {"Assets/UI/Prefab/package_ui_patch/ui_patch_window.prefab", "package_ui_patch", "",
         "package_ui_patch"},
        {"Assets/packageui/a/b.txt", "packageui", "", "packageui"},
        {"Assets/package_a/x/package_b/y.txt", "package_a", "", "package_a"},
        {"Assets/UI/package_ui", "", "", ""},  // ends with the package segment
        {"package_top/a.txt", "", "", ""},     // no "/" before it
        {"Assets/UI/a.txt", "", "", ""},
        {"Assets/Scenes/Board.scene", "", "Board", "Board"},
        {"Assets/package_s/Level1.scene", "package_s", "Level1", "Level1"},
        {"Main.scene", "", "Main", "Main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ResourcePathRule::GetPackageName(c.path), c.package);
        EXPECT_EQ(ResourcePathRule::GetSceneName(c.path), c.scene);
        EXPECT_EQ(ResourcePathRule::GetArchiveName(c.path), c.archive);
    }
}

}  // namespace
}  // namespace Engine::Framework
