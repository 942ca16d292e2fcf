/*
 * These tests cover what happens to a resource after it is loaded: spawning instances from tagged
 * pools, preloading sets of paths ahead of use, and unloading by lifetime class when a stage
 * changes. The three meet in the resource info of a path, which holds its reference count and one
 * pool config per tag. A preload set is filled with AddLoadItem, started with Preload and finished
 * over later frames, after which it keeps one reference per loaded path until time or a clear
 * takes it back. The tests run on a clock they advance themselves, so minutes pass without
 * waiting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "framework/resource/LoaderManagerBasic.h"
#include "framework/resource/PoolFactory.h"
#include "framework/resource/PreloadResManager.h"
#include "framework/resource/ResourceManagerBasic.h"
#include "framework/resource/VirtualStageManager.h"
#include "runtime/pool/PoolRegistry.h"
#include "tests/framework/resource/ResourceFixture.h"

namespace Engine::Framework {
namespace {

using std::chrono::milliseconds;

// Puts the test assets in one archive and adds helpers that advance frames or time together with
// the resource manager.
class PoolsPreloadStageTest : public test::ResourceFixture {
protected:
    void SetUp() override {
        // The base fixture must be set up before files are written. The empty manifest means that
        // the archive has no dependencies.
        ResourceFixture::SetUp();
        WriteManifest({});
        WriteArchive("packagefx", {{kFx, Template("Fx")},
                                   {kB, Template("B")},
                                   {kC, Template("C")},
                                   {kD, Template("D")},
                                   {kText, "text"}});
    }

    static constexpr const char* kFx = "fx/packagefx/spark.prefab";
    static constexpr const char* kB = "fx/packagefx/b.prefab";
    static constexpr const char* kC = "fx/packagefx/c.prefab";
    static constexpr const char* kD = "fx/packagefx/d.prefab";
    static constexpr const char* kText = "fx/packagefx/t.txt";
    static constexpr const char* kLate = "fx/packagelate/m.prefab";  // no archive at first

    ResourceManagerBasic& manager() { return ResourceManagerBasic::Instance(); }
    PreloadResManager& preload() { return PreloadResManager::Instance(); }
    // Follows each engine frame with one manager update, so both the loader and the manager above
    // it make progress.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            manager().Update(0.016f);
        }
    }
    // Moves the clock and runs the expiry check once, without frames in between. A change in a
    // reference count can then be put down to the elapsed time.
    void CheckAfter(milliseconds later) {
        clock().Advance(later);
        manager().UpdateUnLoadOther();
    }
};

TEST_F(PoolsPreloadStageTest, PoolsAreNamedAndChosenByTag) {
    EXPECT_EQ(PoolFactory::PoolBoard().poolName(), "pool_board");
    EXPECT_EQ(PoolFactory::PoolEffect().poolName(), "pool_effect");
    EXPECT_EQ(PoolFactory::PoolUi().poolName(), "pool_ui");
    EXPECT_EQ(&PoolFactory::GetPool(E_PoolResourceTag::UI), &PoolFactory::PoolUi());
    EXPECT_EQ(&PoolFactory::GetPool(E_PoolResourceTag::Effect), &PoolFactory::PoolEffect());
    EXPECT_EQ(&PoolFactory::GetPool(E_PoolResourceTag::Board), &PoolFactory::PoolBoard());
    // The None tag has no pool of its own and falls back to the board pool.
    EXPECT_EQ(&PoolFactory::GetPool(E_PoolResourceTag::None), &PoolFactory::PoolBoard());
    EXPECT_TRUE(PoolFactory::PoolUi().gameObject().IsPersistent());
    // A destroyed pool is made again on next use.
    ASSERT_TRUE(rt::PoolRegistry::Get().Destroy("pool_ui"));
    // Lets a frame pass after the destruction. The accessor must then create a new pool instead of
    // returning the destroyed one.
    Frames(1);
    EXPECT_EQ(PoolFactory::PoolUi().poolName(), "pool_ui");
}

TEST_F(PoolsPreloadStageTest, GetPooledKeepsOneConfigPerTag) {
    LoadSync(kFx);
    rt::GameObject* a = manager().GetPooled(kFx, E_PoolResourceTag::Effect);
    rt::GameObject* b = manager().GetPooled(kFx, E_PoolResourceTag::Effect);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Two spawns with the same tag share one config, and the spawn with the UI tag further down
    // appends a second one at index 1.
    ASSERT_EQ(Info(kFx)->Pools.size(), 1u);
    EXPECT_EQ(Info(kFx)->Pools[0].PoolResourceTag, E_PoolResourceTag::Effect);
    EXPECT_TRUE(Info(kFx)->HaveSpawnItem());
    ASSERT_NE(manager().GetPooled(kFx, E_PoolResourceTag::UI), nullptr);
    ASSERT_EQ(Info(kFx)->Pools.size(), 2u);
    EXPECT_EQ(Info(kFx)->Pools[1].PoolResourceTag, E_PoolResourceTag::UI);
}

TEST_F(PoolsPreloadStageTest, GetPooledNeedsALoadedTemplate) {
    // The path is not loaded yet. GetPooled does not load it on demand but logs the path and
    // returns null.
    EXPECT_EQ(manager().GetPooled(kFx, E_PoolResourceTag::Board), nullptr);
    EXPECT_TRUE(m_console.Contains(std::string("资源加载失败，找不到") + kFx));
    LoadSync(kText);
    // This path is loaded, but it is a text asset, and instances can only be made from a template.
    EXPECT_EQ(manager().GetPooled(kText, E_PoolResourceTag::Board), nullptr);
}

TEST_F(PoolsPreloadStageTest, ReleasePooledParksTheInstanceInThePool) {
    manager().ReleasePooled(E_PoolResourceTag::UI, nullptr);  // nothing
    LoadSync(kFx);
    rt::GameObject* instance = manager().GetPooled(kFx, E_PoolResourceTag::UI);
    ASSERT_NE(instance, nullptr);
    // Uses the overload that takes the tag as an integer. The tag must be the one the instance was
    // spawned with, as it selects the pool.
    manager().ReleasePooled(static_cast<int>(E_PoolResourceTag::UI), instance);
    // A parked instance is moved far away and placed under its pool's object, so it stays in the
    // world and can be handed out again. It no longer counts as a spawned item.
    EXPECT_EQ(instance->transform().localPosition, (rt::Vector3{99999, 99999, 99999}));
    EXPECT_EQ(instance->transform().parent(), &PoolFactory::PoolUi().gameObject().transform());
    EXPECT_FALSE(Info(kFx)->HaveSpawnItem());
    // The next spawn reuses it.
    EXPECT_EQ(manager().GetPooled(kFx, E_PoolResourceTag::UI), instance);
}

TEST_F(PoolsPreloadStageTest, PreloadSpawnsAndGivesBack) {
    LoadSync(kFx);
    // Three instances are spawned and then all given back, so none is out and three wait in the
    // pool.
    manager().Preload(kFx, E_PoolResourceTag::Board, 3);
    ASSERT_EQ(Info(kFx)->Pools.size(), 1u);
    const auto& pool = Info(kFx)->Pools[0].Pool;
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->spawnedCount(), 0u);
    EXPECT_EQ(pool->despawnedCount(), 3u);
}

TEST_F(PoolsPreloadStageTest, UnloadingAResourceDestroysItsPooledInstances) {
    LoadSync(kFx);
    // Weak references become false when their object is destroyed, which makes the checks after
    // the unload possible. A plain pointer would dangle there.
    rt::WeakRef<rt::GameObject> spawned = manager().GetPooled(kFx, E_PoolResourceTag::Effect);
    rt::WeakRef<rt::GameObject> parked = manager().GetPooled(kFx, E_PoolResourceTag::Board);
    manager().ReleasePooled(E_PoolResourceTag::Board, parked.Get());
    ASSERT_TRUE(spawned);
    ASSERT_TRUE(parked);
    // Unloading destroys the instance in use as well as the parked one, so code that still holds a
    // spawned object loses it here.
    manager().UnLoadResource(kFx);
    // The objects are expected to be gone only after the next frame.
    Frames(1);
    EXPECT_FALSE(spawned);
    EXPECT_FALSE(parked);
    EXPECT_EQ(PoolFactory::PoolEffect().prefabPools().size(), 0u);
}

TEST_F(PoolsPreloadStageTest, AnEmptySetCompletesAtOnce) {
    std::vector<float> progress;
    int completed = 0;
    preload().OnPreloadProgress = [&](float p) { progress.push_back(p); };
    preload().OnComplete = [&] {
        // Complete is visible only while the callback runs. Once Preload returns, the state is
        // None again and a new set can start.
        EXPECT_EQ(preload().PreloadResState(), E_PreloadResState::Complete);
        ++completed;
    };
    preload().Preload(E_PreloadResType::Login);
    // With nothing to load, a single report of 1 and the completion both arrive inside the Preload
    // call.
    EXPECT_EQ(progress, std::vector<float>{1.0f});
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(preload().PreloadResState(), E_PreloadResState::None);
}

TEST_F(PoolsPreloadStageTest, FourItemsReportQuartersAndCompleteAfterTheFourth) {
    std::vector<float> progress;
    std::vector<std::size_t> loadedAtComplete;
    preload().OnPreloadProgress = [&](float p) { progress.push_back(p); };
    preload().OnComplete = [&] { loadedAtComplete.push_back(progress.size()); };
    for (const char* path : {kFx, kB, kC, kD}) {
        preload().AddLoadItem(path, E_ResourcePersistType::AutoRelease, 0, E_PoolResourceTag::None);
    }
    // A path that is already in the set and an empty path are both ignored, so four items stay
    // pending. A duplicate counted as a fifth would turn the quarters into fifths.
    preload().AddLoadItem(kFx, E_ResourcePersistType::AutoRelease, 0, E_PoolResourceTag::None);
    preload().AddLoadItem("", E_ResourcePersistType::AutoRelease, 0, E_PoolResourceTag::None);
    EXPECT_EQ(preload().PendingCount(), 4u);
    preload().Preload(E_PreloadResType::Map);
    EXPECT_EQ(preload().PreloadResState(), E_PreloadResState::Loading);
    EXPECT_EQ(preload().CurPreloadType(), E_PreloadResType::Map);
    Run(20);
    // The first report of 0 comes before any item ends, and then each item adds 1/4.
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    // Five reports had arrived when OnComplete ran, so the final 1.0 is reported before
    // completion.
    EXPECT_EQ(loadedAtComplete, std::vector<std::size_t>{5});
    EXPECT_EQ(preload().PreloadResState(), E_PreloadResState::None);
    EXPECT_EQ(preload().AllLoaded().size(), 4u);
    EXPECT_EQ(Info(kFx)->Ref(), 1);
}

TEST_F(PoolsPreloadStageTest, PreloadWhileLoadingIsRefused) {
    preload().AddLoadItem(kFx, E_ResourcePersistType::AutoRelease, 0, E_PoolResourceTag::None);
    preload().Preload(E_PreloadResType::Login);
    // The second call is logged and ignored: the type stays Login and the running set goes on.
    preload().Preload(E_PreloadResType::Map);
    EXPECT_TRUE(m_console.Contains("当前正在预加载 type=Login"));
    EXPECT_EQ(preload().CurPreloadType(), E_PreloadResType::Login);
}

TEST_F(PoolsPreloadStageTest, AnItemAddedWhileLoadingIsRefusedAndTheSetCompletes) {
    int completed = 0;
    preload().OnComplete = [&] { ++completed; };
    preload().AddLoadItem(kFx, E_ResourcePersistType::AutoRelease, 0, E_PoolResourceTag::None);
    preload().Preload(E_PreloadResType::Login);
    // A set is closed once it starts. The late path is dropped with a log line and is not kept for
    // a later set, so it is never loaded and the item count behind the progress does not move.
    preload().AddLoadItem(kB, E_ResourcePersistType::AutoRelease, 0, E_PoolResourceTag::None);
    EXPECT_TRUE(m_console.Contains(std::string("A preload set is loading; refused to add ") + kB));
    Run(20);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Info(kB), nullptr);
}

TEST_F(PoolsPreloadStageTest, AFailedItemCountsButHoldsNoReference) {
    int completed = 0;
    preload().OnComplete = [&] { ++completed; };
    // The archive of this path does not exist yet, so the item fails. It still counts as finished,
    // because otherwise one missing file would keep the set from completing.
    preload().AddLoadItem(kLate, E_ResourcePersistType::AutoRelease, 2, E_PoolResourceTag::Effect);
    preload().AddLoadItem(kFx, E_ResourcePersistType::AutoRelease, 0, E_PoolResourceTag::None);
    preload().Preload(E_PreloadResType::Login);
    Run(20);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(m_console.Contains(std::string("预加载对象失败 ") + kLate));
    EXPECT_EQ(preload().AllLoaded().size(), 1u);
    EXPECT_FALSE(preload().AllLoaded().contains(kLate));

    // Its archive arrives and someone else loads the path; the old preload
    // must not give back that caller's reference.
    WriteArchive("packagelate", {{kLate, Template("M")}}, true);
    LoadSync(kLate);
    ASSERT_NE(Info(kLate), nullptr);
    // 200 seconds are past the three minutes of a preload. The count must stay at 1, since that
    // reference belongs to the later LoadSync and the failed preload never had one to return.
    CheckAfter(milliseconds(200'000));
    EXPECT_EQ(Info(kLate)->Ref(), 1);
}

TEST_F(PoolsPreloadStageTest, ASetClearedWhileLoadingStillCompletes) {
    int completed = 0;
    preload().OnComplete = [&] { ++completed; };
    preload().AddLoadItem(kFx, E_ResourcePersistType::AutoRelease, 0, E_PoolResourceTag::None);
    preload().AddLoadItem(kB, E_ResourcePersistType::AutoRelease, 0, E_PoolResourceTag::None);
    preload().Preload(E_PreloadResType::Login);
    // Clearing answers the loads under way, so the set completes inside this call and nobody waits
    // for an OnComplete that would not come. No path remains held afterwards.
    manager().ClearResource();
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(preload().PreloadResState(), E_PreloadResState::None);
    EXPECT_TRUE(preload().AllLoaded().empty());
}

TEST_F(PoolsPreloadStageTest, PreloadedItemsSpawnTheirInstances) {
    // The 2 asks for two instances. They are spawned into the effect pool after the load and given
    // back, so they show up as despawned.
    preload().AddLoadItem(kFx, static_cast<int>(E_ResourcePersistType::AutoRelease), 2,
                          static_cast<int>(E_PoolResourceTag::Effect));
    preload().Preload(E_PreloadResType::Login);
    Run(20);
    ASSERT_NE(Info(kFx), nullptr);
    ASSERT_EQ(Info(kFx)->Pools.size(), 1u);
    EXPECT_EQ(Info(kFx)->Pools[0].Pool->despawnedCount(), 2u);
}

TEST_F(PoolsPreloadStageTest, APreloadHoldsItsReferenceForThreeMinutes) {
    preload().AddLoadItem(kFx, E_ResourcePersistType::AutoRelease, 0, E_PoolResourceTag::None);
    preload().AddLoadItem(kB, E_ResourcePersistType::PersistGame, 0, E_PoolResourceTag::None);
    preload().Preload(E_PreloadResType::Login);
    Run(20);
    ASSERT_EQ(Info(kFx)->Ref(), 1);
    CheckAfter(milliseconds(170'000));
    EXPECT_EQ(Info(kFx)->Ref(), 1);
    // 170 plus 10 seconds reach the limit of 180. The reference is then returned and the path
    // leaves AllLoaded, but its info remains with a count of 0.
    CheckAfter(milliseconds(10'000));
    EXPECT_EQ(Info(kFx)->Ref(), 0);
    EXPECT_FALSE(preload().AllLoaded().contains(kFx));
    // The persistent one keeps its reference until its class is cleared.
    CheckAfter(milliseconds(3'600'000));
    EXPECT_EQ(Info(kB)->Ref(), 1);
    // Clearing the class removes both the preload's entry and the resource itself, so its info is
    // gone and not merely at 0.
    manager().ClearResourceByType(E_ResourcePersistType::PersistGame);
    EXPECT_TRUE(preload().AllLoaded().empty());
    EXPECT_EQ(Info(kB), nullptr);
}

TEST_F(PoolsPreloadStageTest, PreloadingAHeldPathAgainKeepsOneReference) {
    preload().AddLoadItem(kFx, E_ResourcePersistType::AutoRelease, 0, E_PoolResourceTag::None);
    preload().Preload(E_PreloadResType::Login);
    Run(20);
    // The second preload starts 100 seconds into the first hold. It must not add a reference, and
    // it starts the three minutes again.
    clock().Advance(milliseconds(100'000));
    preload().AddLoadItem(kFx, E_ResourcePersistType::AutoRelease, 0, E_PoolResourceTag::None);
    preload().Preload(E_PreloadResType::Map);
    Run(20);
    EXPECT_EQ(Info(kFx)->Ref(), 1);
    CheckAfter(milliseconds(100'000));  // 200 s after the first, 100 s after the second
    EXPECT_EQ(Info(kFx)->Ref(), 1);
    // Now 280 seconds after the first preload and 180 after the second, so the single reference is
    // returned.
    CheckAfter(milliseconds(80'000));
    EXPECT_EQ(Info(kFx)->Ref(), 0);
}

TEST_F(PoolsPreloadStageTest, OnCompleteMayStartTheNextSet) {
    int completed = 0;
    preload().OnComplete = [&] {
        // Starts a new set only on the first completion; without this condition the callback would
        // restart itself without end.
        if (++completed == 1) {
            preload().AddLoadItem(kB, E_ResourcePersistType::AutoRelease, 0,
                                  E_PoolResourceTag::None);
            preload().Preload(E_PreloadResType::Map);
        }
    };
    preload().AddLoadItem(kFx, E_ResourcePersistType::AutoRelease, 0, E_PoolResourceTag::None);
    preload().Preload(E_PreloadResType::Login);
    Run(30);
    EXPECT_EQ(completed, 2);
    // Both sets stay held, since starting the second does not release what the first one loaded.
    EXPECT_EQ(preload().AllLoaded().size(), 2u);
    EXPECT_FALSE(m_console.Contains("有未加入字典的加载对象"));
}

TEST_F(PoolsPreloadStageTest, ClearPreloadByTypeForgetsWithoutReleasing) {
    preload().AddLoadItem(kFx, E_ResourcePersistType::PersistScene, 0, E_PoolResourceTag::None);
    preload().Preload(E_PreloadResType::Login);
    Run(20);
    // Only the preload's record is dropped. The reference remains, so whoever calls this has to
    // release the resource in another way.
    preload().ClearPreloadByType(E_ResourcePersistType::PersistScene);
    EXPECT_TRUE(preload().AllLoaded().empty());
    EXPECT_EQ(Info(kFx)->Ref(), 1);
}

TEST_F(PoolsPreloadStageTest, EnteringAStageUnloadsTheStageClassOnce) {
    LoadSync(kFx, E_ResourcePersistType::PersistStage);
    LoadSync(kText, E_ResourcePersistType::PersistGame);
    // Entering a new stage unloads the PersistStage class and leaves PersistGame alone.
    VirtualStageManager::Instance().EnterStage(E_VirtualStage::Play);
    EXPECT_EQ(Info(kFx), nullptr);
    EXPECT_NE(Info(kText), nullptr);
    EXPECT_TRUE(m_console.Contains("<color=green>" + std::string(37, 'X') + " Play " +
                                   std::string(32, 'X') + "</color>"));
    LoadSync(kFx, E_ResourcePersistType::PersistStage);
    // The stage is already Play, so this call does nothing. The freshly loaded asset would be gone
    // if entering the same stage unloaded again.
    VirtualStageManager::Instance().EnterStage(E_VirtualStage::Play);
    EXPECT_NE(Info(kFx), nullptr);
    EXPECT_EQ(VirtualStageManager::Instance().VirtualStage(), E_VirtualStage::Play);
    // Sets the stage back to None without unloading, so the asset of the stage class is still
    // there.
    VirtualStageManager::Instance().Release();
    EXPECT_EQ(VirtualStageManager::Instance().VirtualStage(), E_VirtualStage::None);
    EXPECT_NE(Info(kFx), nullptr);
}

}  // namespace
}  // namespace Engine::Framework
