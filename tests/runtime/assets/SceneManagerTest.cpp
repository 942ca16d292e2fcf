// Scenes from archives built by `vesk bundle`: single and additive loads
// with progress, unloading an additive scene, and assets left untouched.
#include <gtest/gtest.h>

#include "runtime/assets/AssetArchive.h"
#include "runtime/assets/AssetSystem.h"
#include "runtime/assets/SceneManager.h"
#include "runtime/assets/TemplateAsset.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/BundleMaker.h"
#include "tests/support/StepUntil.h"

namespace vesk::test {
namespace {

// Loads and unloads scenes by name, from archives and from a builder registered in code, and
// checks which objects, scenes and assets remain. The fixture opens three archives, sets
// operations to complete after two frames and runs one frame, so the tests start in a world that
// is already playing. Each test then starts an operation through SceneManager and steps frames
// until it reports done; a refused request gives null in place of an operation.
class SceneManagerTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        BuildBundles(m_root.path() / "src", m_root.path() / "out",
                     {{"Assets/Scenes/Board.scene",
                       R"({"roots": [{"name": "BoardRoot", "children": [{"name": "Cell"}]},
                                     {"name": "Score"}]})"},
                      {"Assets/Scenes/Hud.scene", R"({"roots": [{"name": "HudRoot"}]})"},
                      {"Assets/UI/package_ui/w.prefab", R"({"name": "W"})"}});
        // The order fixes the indices the tests rely on: 0 is Board, 1 is Hud and 2 is package_ui.
        for (const char* name : {"Board", "Hud", "package_ui"}) {
            m_archives.push_back(Open(name));
        }
        engine().assets().SetCompletionFrames(2);
        Step();  // playing from here on: scene loads wait for the end of the frame
    }
    // A failed open is recorded as a test failure, but null is still returned and stored, so the
    // indices of m_archives stay the same.
    rt::AssetArchivePtr Open(const std::string& name) {
        auto a = rt::AssetArchive::LoadFromFile(
            (m_root.path() / "out" / (name + ".bundle")).string(), 17);
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    std::vector<rt::AssetArchivePtr> m_archives;
};

TEST_F(SceneManagerTest, SingleLoadReplacesTheSceneButKeepsPersistentObjectsAndAssets) {
    rt::GameObject& keeper = rt::GameObject::Create("Keeper");
    keeper.SetDontDestroyOnLoad();
    // Unlike Keeper this object is not marked persistent, so the single load has to remove it.
    rt::GameObject::Create("Doomed");
    const auto w = m_archives[2]->LoadAsset("Assets/UI/package_ui/w.prefab");
    ASSERT_NE(w, nullptr);

    const auto op = rt::SceneManager::LoadSceneAsync("Board", rt::LoadSceneMode::Single);
    ASSERT_NE(op, nullptr);
    EXPECT_FALSE(op->isDone());
    // In the first of the two frames nothing is replaced: the old scene stays whole while the new
    // one is being read.
    Step();
    EXPECT_FALSE(op->isDone());
    EXPECT_NE(engine().world().Find("Doomed"), nullptr);
    Step();  // read completes; the World builds the scene at the end of this frame
    // The objects are already swapped, but the operation has not reported it yet. The build
    // happens at the end of the frame, so done is only seen after one more Step, the third in all.
    EXPECT_FALSE(op->isDone());
    EXPECT_NE(engine().world().Find("BoardRoot"), nullptr);
    EXPECT_EQ(engine().world().Find("Doomed"), nullptr);
    EXPECT_NE(engine().world().Find("Keeper"), nullptr);
    Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(engine().world().activeSceneName(), "Board");
    // Cell is a child of BoardRoot, so the scene name must reach nested objects and not only the
    // roots.
    EXPECT_EQ(engine().world().Find("Cell")->sceneName(), "Board");
    EXPECT_FALSE(w->IsUnloaded()) << "a scene load never destroys assets";
    EXPECT_TRUE(rt::SceneManager::IsSceneLoaded("Board"));
}

TEST_F(SceneManagerTest, AdditiveSceneLoadsOnTopAndUnloadsAlone) {
    // Board is loaded as a single scene first to make it the active one. The additive load of Hud
    // must leave both its objects and its active state alone.
    auto board = rt::SceneManager::LoadSceneAsync("Board", rt::LoadSceneMode::Single);
    ASSERT_TRUE(StepUntil([&] { return board->isDone(); }));
    auto hud = rt::SceneManager::LoadSceneAsync("Hud", rt::LoadSceneMode::Additive);
    ASSERT_TRUE(StepUntil([&] { return hud->isDone(); }));
    ASSERT_NE(engine().world().Find("HudRoot"), nullptr);
    EXPECT_EQ(engine().world().Find("HudRoot")->sceneName(), "Hud");
    EXPECT_NE(engine().world().Find("BoardRoot"), nullptr);
    EXPECT_EQ(engine().world().activeSceneName(), "Board");
    EXPECT_TRUE(rt::SceneManager::IsSceneLoaded("Hud"));

    // A refused unload returns null at once, so callers must check the result before waiting on
    // it.
    EXPECT_EQ(rt::SceneManager::UnloadSceneAsync("Board"), nullptr) << "the active scene stays";
    const auto unload = rt::SceneManager::UnloadSceneAsync("Hud");
    ASSERT_NE(unload, nullptr);
    ASSERT_TRUE(StepUntil([&] { return unload->isDone(); }));
    EXPECT_EQ(engine().world().Find("HudRoot"), nullptr);
    EXPECT_NE(engine().world().Find("BoardRoot"), nullptr);
    EXPECT_FALSE(rt::SceneManager::IsSceneLoaded("Hud"));
    // Hud is no longer loaded, so a second unload is refused in the same way.
    EXPECT_EQ(rt::SceneManager::UnloadSceneAsync("Hud"), nullptr);
}

TEST_F(SceneManagerTest, UnknownOrClosedScenesAreRefused) {
    EXPECT_EQ(rt::SceneManager::LoadSceneAsync("Nowhere", rt::LoadSceneMode::Single), nullptr);
    EXPECT_TRUE(m_console.Contains("Scene 'Nowhere' couldn't be loaded"));
    EXPECT_TRUE(rt::SceneManager::CanLoadScene("Hud"));
    // A scene can be loaded only while the archive holding it is open. Index 1 is Hud, and closing
    // it makes the name unknown again.
    m_archives[1]->Unload(true);
    EXPECT_FALSE(rt::SceneManager::CanLoadScene("Hud"));
    EXPECT_EQ(rt::SceneManager::LoadSceneAsync("Hud", rt::LoadSceneMode::Additive), nullptr);
}

TEST_F(SceneManagerTest, RegisteredScenesLoadThroughTheSameOperation) {
    // This scene has no archive; the callback creates its objects. It sets no scene name itself,
    // so the name "Boot" checked below must come from the load.
    engine().world().RegisterScene("Boot", [] { rt::GameObject::Create("BootObject"); });
    auto op = rt::SceneManager::LoadSceneAsync("Boot", rt::LoadSceneMode::Additive);
    ASSERT_NE(op, nullptr);
    ASSERT_TRUE(StepUntil([&] { return op->isDone(); }));
    ASSERT_NE(engine().world().Find("BootObject"), nullptr);
    EXPECT_EQ(engine().world().Find("BootObject")->sceneName(), "Boot");
}

}  // namespace
}  // namespace vesk::test
