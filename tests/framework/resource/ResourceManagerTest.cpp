/*
 * Drives the resource manager through the engine fixture, with a hand-moved clock and hand-stepped
 * frames. A request makes or joins a record for its path and adds a reference; a task waits in
 * Tasks(), runs in TaskDos() and ends by calling the callbacks, with a null asset on failure or
 * when stopped. Releases only lower the count, and a periodic check inside Update unloads later.
 * The manager and the loader are singletons, so the tests look at their queues and open archives
 * directly. The last two tests cover replacing archives while requests are pending.
 */
#include "framework/resource/ResourceManagerBasic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/platform/TimeTools.h"
#include "framework/resource/LoaderManagerBasic.h"
#include "framework/resource/PreloadResManager.h"
#include "runtime/assets/BuiltinResources.h"
#include "tests/framework/resource/ResourceFixture.h"

namespace Engine::Framework {
namespace {

using std::chrono::milliseconds;

// One callback call as it was received. A null obj stands for a refused, failed or stopped
// request, and the number of deliveries shows whether a callback ran more than once.
struct Delivery {
    std::string path;
    rt::AssetPtr obj;
};

class ResourceManagerTest : public test::ResourceFixture {
protected:
    // The manifest makes packagecommon a dependency of packageui, so loading one asset from
    // packageui also involves a second archive, and tests can check that both are closed again.
    void SetUp() override {
        ResourceFixture::SetUp();
        WriteManifest({{"packageui", {"packagecommon"}}});
        WriteArchive(
            "packageui",
            {{kWin, Template("Win")}, {kText, "text"}, {"ui/packageui/b.prefab", Template("B")}});
        WriteArchive("packagecommon", {{"ui/packagecommon/c.txt", "c"}});
    }

    static constexpr const char* kWin = "ui/packageui/win.prefab";
    static constexpr const char* kText = "ui/packageui/t.txt";

    ResourceManagerBasic& manager() { return ResourceManagerBasic::Instance(); }
    // The callback keeps a reference to the vector, so the vector must outlive the request. The
    // stored pointers also hold the assets.
    DelegateResourceLoaded Record(std::vector<Delivery>& into) {
        return [&into](const std::string& path, const rt::AssetPtr& obj) {
            into.push_back({path, obj});
        };
    }
    // Moves the clock and runs one release check through Update.
    void CheckAfter(milliseconds later) {
        // Two times are at work: the clock decides whether a release time has passed, while the
        // seconds given to Update decide when the check runs. The clock has to move first so that
        // the check sees the later time.
        clock().Advance(later);
        manager().Update(ResourceManagerBasic::UpdatInterval);  // fills the interval
        manager().Update(0.0f);                                 // runs the check
    }
};

TEST_F(ResourceManagerTest, EmptyPathIsRefusedWithNone) {
    std::vector<Delivery> got;
    manager().LoadResource("", Record(got));
    // The refusal arrives inside the call, without an Update, and leaves no record behind.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].obj, nullptr);
    EXPECT_TRUE(m_console.Contains("路径为空!无法正确加载资源..."));
    EXPECT_TRUE(manager().DictResource().empty());
}

TEST_F(ResourceManagerTest, TwoAsynchronousRequestsMakeOneRecordAndOneLoad) {
    std::vector<std::string> order;
    manager().LoadResource(kWin, [&](const std::string&, const rt::AssetPtr& obj) {
        EXPECT_NE(obj, nullptr);
        order.push_back("first");
    });
    manager().LoadResource(
        kWin, [&](const std::string&, const rt::AssetPtr&) { order.push_back("second"); });
    ASSERT_EQ(manager().DictResource().size(), 1u);
    // Joining a running load still counts: two requests give two references but a single task, so
    // two releases are needed later.
    EXPECT_EQ(Info(kWin)->Ref(), 2);
    EXPECT_EQ(manager().Tasks().size(), 1u);
    int deliveredAt = -1;
    for (int frame = 0; frame < 10 && order.empty(); ++frame) {
        Run(1);
        deliveredAt = frame;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    // Frame 0 cannot deliver, because opening the archive takes kCompletionFrames frames. A
    // delivery there would mean that the load had not been asynchronous.
    EXPECT_GT(deliveredAt, 0);
    Run(5);
    EXPECT_EQ(order.size(), 2u);  // each once
}

TEST_F(ResourceManagerTest, SynchronousRequestForALoadedAssetAnswersInsideTheCall) {
    LoadSync(kWin);
    ASSERT_TRUE(manager().IsResourceLoaded(kWin));
    std::vector<Delivery> sync;
    manager().LoadResource(kWin, Record(sync), E_LoadPRI::Default,
                           E_ResourcePersistType::AutoRelease, true);
    ASSERT_EQ(sync.size(), 1u);
    EXPECT_EQ(sync[0].obj, Info(kWin)->RawObject);

    std::vector<Delivery> async;
    manager().LoadResource(kWin, Record(async));
    // Even for a loaded asset an asynchronous request is answered by the next Update, not inside
    // the call, so callers can rely on the callback running later.
    EXPECT_TRUE(async.empty());
    manager().Update(0.016f);
    ASSERT_EQ(async.size(), 1u);
    // The initial load, the synchronous request and the asynchronous one hold one reference each;
    // delivering the asset does not give any back.
    EXPECT_EQ(Info(kWin)->Ref(), 3);
}

TEST_F(ResourceManagerTest, RecordsRaisePriorityAndPersistenceButNeverLowerThem) {
    manager().LoadResource(kWin, nullptr, E_LoadPRI::SceneItem, E_ResourcePersistType::PersistGame);
    manager().LoadResource(kWin, nullptr, E_LoadPRI::PreLoad, E_ResourcePersistType::AutoRelease);
    // The second request asks for less on both counts and changes neither. The third raises the
    // priority alone, since its weaker persistence type is ignored.
    EXPECT_EQ(Info(kWin)->PRI, E_LoadPRI::SceneItem);
    EXPECT_EQ(Info(kWin)->ResourcePersistType, E_ResourcePersistType::PersistGame);
    manager().LoadResource(kWin, nullptr, E_LoadPRI::UI, E_ResourcePersistType::AutoRelease);
    EXPECT_EQ(Info(kWin)->PRI, E_LoadPRI::UI);
}

TEST_F(ResourceManagerTest, HigherPriorityTasksGoFirstAndEqualOnesInRequestOrder) {
    // No Update runs here, so all 13 tasks stay in the waiting queue and its order can be read.
    // Ten default tasks come first in time, yet u1, u2 and s must overtake them, which puts d0 at
    // index 3 and d9 at 3 + 9 = 12.
    for (int i = 0; i < 10; ++i) {
        manager().LoadResource("ui/packageui/d" + std::to_string(i) + ".prefab", nullptr);
    }
    manager().LoadResource("ui/packageui/u1.prefab", nullptr, E_LoadPRI::UI);
    manager().LoadResource("ui/packageui/s.prefab", nullptr, E_LoadPRI::SceneItem);
    manager().LoadResource("ui/packageui/u2.prefab", nullptr, E_LoadPRI::UI);
    std::vector<std::string> order;
    for (const auto& task : manager().Tasks()) {
        order.push_back(task->Resource()->strPath);
    }
    ASSERT_EQ(order.size(), 13u);
    EXPECT_EQ(order[0], "ui/packageui/u1.prefab");
    EXPECT_EQ(order[1], "ui/packageui/u2.prefab");
    EXPECT_EQ(order[2], "ui/packageui/s.prefab");
    EXPECT_EQ(order[3], "ui/packageui/d0.prefab");
    EXPECT_EQ(order[12], "ui/packageui/d9.prefab");
}

TEST_F(ResourceManagerTest, TheRunningLimit) {
    // Zero means no limit and is stored as INT_MAX.
    manager().SetResourceTaskMax(0);
    EXPECT_EQ(manager().ResourceTaskMax(), INT_MAX);
    manager().SetResourceTaskMax(1);
    manager().LoadResource(kWin, nullptr);
    manager().LoadResource(kText, nullptr);
    // One Update starts kWin and fills the only slot; kText has to wait until that slot is free.
    manager().Update(0.016f);
    EXPECT_EQ(manager().TaskDos().size(), 1u);
    EXPECT_EQ(manager().Tasks().size(), 1u);
    EXPECT_EQ(manager().TaskDos()[0]->Resource()->strPath, kWin);
    for (int i = 0; i < 20 && !manager().IsResourceLoaded(kText); ++i) {
        Run(1);
        EXPECT_LE(manager().TaskDos().size(), 1u);
    }
    EXPECT_TRUE(manager().IsResourceLoaded(kText));
}

TEST_F(ResourceManagerTest, AReleasedResourceGoesAboutTenMinutesAfterTheLastReferencedCheck) {
    // Two loads take two references, so the record becomes unreferenced only after the second
    // release below.
    LoadSync(kWin);
    LoadSync(kWin);
    CheckAfter(milliseconds(10'000));  // referenced: release time = now + 10 min
    manager().ReleaseResource(kWin);
    manager().ReleaseResource(kWin);
    ASSERT_EQ(Info(kWin)->Ref(), 0);
    // The referenced check set the release time 600'000 ms ahead. After 599'000 ms the record is
    // one second short and stays; the next 1'000 ms reach the time exactly, which is enough to
    // unload. The check in between must not push the time back.
    CheckAfter(milliseconds(599'000));
    EXPECT_NE(Info(kWin), nullptr);
    CheckAfter(milliseconds(1'000));
    EXPECT_EQ(Info(kWin), nullptr);
    EXPECT_FALSE(engine().assets().FindOpenArchive("packageui"));
    // packagecommon was needed only as a dependency, so it has to close together with the archive
    // that needed it.
    EXPECT_FALSE(engine().assets().FindOpenArchive("packagecommon"));
}

TEST_F(ResourceManagerTest, InLowMemoryModeTheDelayIsOneMinute) {
    manager().SetLowMemory(true);
    LoadSync(kWin);
    CheckAfter(milliseconds(10'000));
    manager().ReleaseResource(kWin);
    // 59'000 ms is still short of the one-minute delay, and the further 1'000 ms reach 60'000
    // exactly.
    CheckAfter(milliseconds(59'000));
    EXPECT_NE(Info(kWin), nullptr);
    CheckAfter(milliseconds(1'000));
    EXPECT_EQ(Info(kWin), nullptr);
}

TEST_F(ResourceManagerTest, AnUnreferencedRecordWithoutReleaseTimeGetsOneFirst) {
    LoadSync(kWin);
    // The release comes before any check has seen the record referenced, so its release time is
    // still 0. Taking 0 as a time long past would unload the record at the first check.
    manager().ReleaseResource(kWin);
    CheckAfter(milliseconds(10'000));  // sets the time, does not unload
    EXPECT_NE(Info(kWin), nullptr);
    EXPECT_EQ(Info(kWin)->ReleaseTime(), TimeTools::TickCount() + 600'000);
}

TEST_F(ResourceManagerTest, TheCheckRunsEveryTenSecondsOfFrameTime) {
    LoadSync(kWin);
    manager().ReleaseResource(kWin);
    for (int i = 0; i < 20; ++i) {  // 10 s of half-second frames
        manager().Update(0.5f);
    }
    // Twenty frames of 0.5 s fill the interval, but the Update that fills it does not run the
    // check. The next one does, and it leaves the counter at zero without keeping its own 0.5 s.
    EXPECT_EQ(Info(kWin)->ReleaseTime(), 0);
    manager().Update(0.5f);
    EXPECT_NE(Info(kWin)->ReleaseTime(), 0);
    EXPECT_EQ(manager().UpdateTime(), 0.0f);
}

TEST_F(ResourceManagerTest, PersistentClassesStayInNormalModeAndGoInLowMemoryMode) {
    struct Case {
        E_ResourcePersistType type;
        bool lowMemory;
        bool unloaded;
    };
    const Case cases[] = {
        {E_ResourcePersistType::AutoRelease, false, true},
        {E_ResourcePersistType::PersistScene, false, false},
        {E_ResourcePersistType::PersistStage, false, false},
        {E_ResourcePersistType::PersistGame, false, false},
        {E_ResourcePersistType::PersistScene, true, true},
        {E_ResourcePersistType::PersistStage, true, true},
        {E_ResourcePersistType::PersistGame, true, true},
    };
    for (const Case& c : cases) {
        // Puts both fields into one number for the failure message: the persistence type in the
        // tens and the low-memory flag in the units.
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.lowMemory);
        manager().SetLowMemory(c.lowMemory);
        LoadSync(kWin, c.type);
        manager().ReleaseResource(kWin);
        // The first check can only set a release time. The later ones are 700'000 ms apart, beyond
        // both the ten-minute and the one-minute delay, so a record that is still there stays
        // because of its type.
        CheckAfter(milliseconds(10'000));
        CheckAfter(milliseconds(700'000));
        CheckAfter(milliseconds(700'000));
        EXPECT_EQ(Info(kWin) == nullptr, c.unloaded);
        // Removes the records that stayed. Otherwise the next case would join the old record,
        // whose persistence type can rise but not fall, and would test the wrong type.
        manager().UnLoadResource(kWin);
    }
}

TEST_F(ResourceManagerTest, TheMemoryCollectionRunsEveryFiveMinutes) {
    const std::int64_t first = manager().LastCheckReleaseTime();
    EXPECT_EQ(first, TimeTools::TickCount() + 300'000);
    CheckAfter(milliseconds(200'000));
    EXPECT_EQ(manager().LastCheckReleaseTime(), first);
    // 200'000 + 100'001 ms is just past the 300'000 ms period, so this check collects and sets the
    // next time from the current clock; the check before it had to leave the time alone.
    CheckAfter(milliseconds(100'001));
    EXPECT_EQ(manager().LastCheckReleaseTime(), TimeTools::TickCount() + 300'000);

    // The collection frees built-in resources nobody holds any more.
    const auto file = std::filesystem::path(m_shipped) / "Resources" / "ui" / "x.txt";
    WriteFile(file, {'x'});
    // Only a weak pointer is kept. That it has not expired after the call shows that something
    // else still holds the asset until the collection.
    std::weak_ptr<rt::Asset> weak = rt::BuiltinResources::Load("ui/x.txt");
    ASSERT_FALSE(weak.expired());
    CheckAfter(milliseconds(300'001));
    // Frames run before looking, so the asset need not be gone within the check itself.
    Run(3);
    EXPECT_TRUE(weak.expired());
}

TEST_F(ResourceManagerTest, ClearingAClassUnloadsItEvenWhenReferenced) {
    LoadSync(kWin, E_ResourcePersistType::PersistStage);
    LoadSync(kText, E_ResourcePersistType::PersistGame);
    manager().ClearResourceByType(E_ResourcePersistType::PersistStage);
    EXPECT_EQ(Info(kWin), nullptr);
    EXPECT_NE(Info(kText), nullptr);
    // A holder may release after its class was cleared; this must neither fail nor bring the
    // record back.
    manager().ReleaseResource(kWin);  // ignored
    EXPECT_EQ(Info(kWin), nullptr);
}

TEST_F(ResourceManagerTest, AReleaseBelowZeroIsAWarningAndTheCountStaysZero) {
    LoadSync(kWin);
    manager().ReleaseResource(kWin);
    manager().ReleaseResource(kWin);
    EXPECT_EQ(Info(kWin)->Ref(), 0);
    EXPECT_TRUE(m_console.Contains("released without a reference"));
    LoadSync(kWin);
    // If the surplus release had taken the count to -1, this request would only bring it to 0, and
    // the checks below would unload an asset that is in use.
    EXPECT_EQ(Info(kWin)->Ref(), 1);  // protected again by the new request
    CheckAfter(milliseconds(10'000));
    CheckAfter(milliseconds(700'000));
    EXPECT_NE(Info(kWin), nullptr);
}

TEST_F(ResourceManagerTest, ACallbackAddedDuringADeliveryWaitsForTheNextOne) {
    LoadSync(kWin);
    int inner = 0;
    int outer = 0;
    manager().LoadResource(kWin, [&](const std::string&, const rt::AssetPtr&) {
        ++outer;
        // Requests the path again from inside its own callback. The new callback must not join the
        // round in progress, or a callback that keeps asking for its own path could hold one
        // Update forever.
        manager().LoadResource(kWin, [&](const std::string&, const rt::AssetPtr&) { ++inner; });
    });
    manager().Update(0.016f);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 0);
    manager().Update(0.016f);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 1);
}

TEST_F(ResourceManagerTest, UnloadingALoadingPathStopsItAndCallsItsCallbacksWithNone) {
    std::vector<Delivery> got;
    manager().LoadResource(kWin, Record(got));
    // One frame moves the task from waiting to running, so the unload below has to stop a load in
    // progress and not just drop a queued one.
    Run(1);  // the load runs
    ASSERT_EQ(manager().TaskDos().size(), 1u);
    manager().UnLoadResource(kWin);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].obj, nullptr);
    EXPECT_EQ(Info(kWin), nullptr);
    EXPECT_TRUE(manager().TaskDos().empty());
    // Ten frames outlast the two-frame opening. Its late result must not call the callback a
    // second time, register a loaded object or leave the archive open.
    Run(10);
    EXPECT_EQ(got.size(), 1u);
    EXPECT_TRUE(LoaderManagerBasic::Instance().LoadedGOInfoByPath().empty());
    EXPECT_FALSE(engine().assets().FindOpenArchive("packageui"));
}

TEST_F(ResourceManagerTest, ClearResourceCallsEveryWaitingCallbackWithNone) {
    std::vector<Delivery> got;
    manager().LoadResource(kWin, Record(got));  // waiting
    LoadSync(kText);
    manager().LoadResource(kText, Record(got));  // delivery queued
    // Covers two states at once: kWin has not started, and kText is loaded but its queued callback
    // has not run. Both get none, even though the asset for kText was there.
    manager().ClearResource();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].obj, nullptr);
    EXPECT_EQ(got[1].obj, nullptr);
    EXPECT_TRUE(manager().DictResource().empty());
    EXPECT_TRUE(manager().Tasks().empty());
}

TEST_F(ResourceManagerTest, AFailedLoadDeliversNoneAndLeavesNoRecord) {
    for (const bool sync : {false, true}) {
        SCOPED_TRACE(sync ? "sync" : "async");
        std::vector<Delivery> got;
        manager().LoadResource("ui/packageui/missing.prefab", Record(got), E_LoadPRI::Default,
                               E_ResourcePersistType::AutoRelease, sync);
        // In the asynchronous pass this joins the load already waiting, and the one failure has to
        // answer both callbacks.
        manager().LoadResource("ui/packageui/missing.prefab", Record(got));
        Run(10);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].obj, nullptr);
        EXPECT_EQ(got[1].obj, nullptr);
        // A failed record left behind would stand in the way of the next pass, which asks for the
        // same path and needs a new load.
        EXPECT_TRUE(manager().DictResource().empty());
    }
}

TEST_F(ResourceManagerTest, AThrowingCallbackIsLoggedAndTheOthersStillRun) {
    LoadSync(kWin);
    int after = 0;
    manager().LoadResource(
        kWin, [](const std::string&, const rt::AssetPtr&) { throw std::runtime_error("boom"); });
    manager().LoadResource(kWin, [&](const std::string&, const rt::AssetPtr&) { ++after; });
    // The exception is caught inside Update and logged with path and message, so the second
    // callback still runs and the task leaves the running list.
    manager().Update(0.016f);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(m_console.Contains("ResourceTaskFromResource path:ui/packageui/win.prefab"));
    EXPECT_TRUE(m_console.Contains("ResourceTaskFromResource error boom "));
    EXPECT_TRUE(manager().TaskDos().empty());
}

TEST_F(ResourceManagerTest, AThrowingSynchronousCallbackReachesTheCallerAndLeavesStateSound) {
    // Unlike a callback run by Update, one that runs inside a synchronous call passes its
    // exception to the caller.
    EXPECT_THROW(
        manager().LoadResource(
            kText,
            [](const std::string&, const rt::AssetPtr&) { throw std::runtime_error("sync boom"); },
            E_LoadPRI::Default, E_ResourcePersistType::AutoRelease, true),
        std::runtime_error);
    // The throw comes after the load has finished, so the asset stays loaded, no loader task is
    // left running, and a repeated request is answered normally.
    EXPECT_TRUE(manager().IsResourceLoaded(kText));
    EXPECT_TRUE(LoaderManagerBasic::Instance().RunningTasks().empty());
    std::vector<Delivery> got;
    manager().LoadResource(kText, Record(got), E_LoadPRI::Default,
                           E_ResourcePersistType::AutoRelease, true);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].obj, nullptr);
}

TEST_F(ResourceManagerTest, BuiltInResourcesLoadAtOnce) {
    WriteFile(std::filesystem::path(m_shipped) / "Resources" / "ui" / "b.txt", {'b'});
    std::vector<Delivery> got;
    // The last argument selects the built-in resources, with a path relative to the Resources
    // folder. The answer comes inside the call although the synchronous flag is false.
    manager().LoadResource("ui/b.txt", Record(got), E_LoadPRI::Default,
                           E_ResourcePersistType::AutoRelease, false, true);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_NE(rt::AssetCast<rt::TextAsset>(got[0].obj), nullptr);
    EXPECT_TRUE(manager().IsResourceLoaded("ui/b.txt"));
}

TEST_F(ResourceManagerTest, MustReleaseUnloadsUnreferencedRecordsAtOnce) {
    LoadSync(kWin);
    LoadSync(kText);
    manager().ReleaseResource(kWin);
    // Does not wait for a release time: no check has run, so kWin has none yet. References still
    // protect, which is why kText stays.
    manager().MustRelease();
    EXPECT_EQ(Info(kWin), nullptr);
    EXPECT_NE(Info(kText), nullptr);
    EXPECT_EQ(manager().LastCheckReleaseTime(), TimeTools::TickCount() + 300'000);
}

TEST_F(ResourceManagerTest, LowMemoryWarningsAreNotedAtMostEveryThirtySeconds) {
    manager().OnLowMemoryWarning(1);
    const std::int64_t first = manager().LowMemorySpacing();
    EXPECT_EQ(first, TimeTools::TickCount());
    clock().Advance(milliseconds(29'999));
    // One millisecond short of 30'000, so the warning is ignored and the noted time stays. Moving
    // it here would make the next warning, at exactly 30'000 ms, too early as well.
    manager().OnLowMemoryWarning(1);
    EXPECT_EQ(manager().LowMemorySpacing(), first);
    clock().Advance(milliseconds(1));
    manager().OnLowMemoryWarning(1);
    EXPECT_EQ(manager().LowMemorySpacing(), first + 30'000);
    // A warning only notes its time; it does not switch low-memory mode on.
    EXPECT_FALSE(manager().IsLowMemory());
}

// The launcher's order after a patch: clear everything, release the loader,
// reload the manifest; later requests read the newly delivered archives.
TEST_F(ResourceManagerTest, AfterAPatchRequestsReadTheNewArchives) {
    std::vector<Delivery> got;
    // Loaded with the most lasting type and still referenced, so the old text would be served
    // again if the clear spared such records.
    manager().LoadResource(kText, Record(got), E_LoadPRI::Default,
                           E_ResourcePersistType::PersistGame, true);
    ASSERT_EQ(rt::AssetCast<rt::TextAsset>(got[0].obj)->text(), "text");
    std::vector<Delivery> pending;
    manager().LoadResource(kWin, Record(pending));  // still waiting during the patch

    // The writable manifest swaps the dependency packagecommon for packagenew. Which of the two is
    // open at the end shows whether the new manifest was read.
    WriteManifest({{"packageui", {"packagenew"}}}, true);
    WriteArchive("packageui", {{kText, "patched"}, {kWin, Template("Win2")}}, true);
    WriteArchive("packagenew", {{"ui/packagenew/n.txt", "n"}}, true);
    ResourceManager::Instance().ClearResource();
    LoaderManager::Instance().Release();
    LoaderManager::Instance().ReloadManifest();
    // The waiting request is answered with none by the clear; it is not carried over to the new
    // archives.
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].obj, nullptr);
    EXPECT_FALSE(engine().assets().FindOpenArchive("packagecommon"));

    got.clear();
    manager().LoadResource(kText, Record(got), E_LoadPRI::Default,
                           E_ResourcePersistType::AutoRelease, true);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(rt::AssetCast<rt::TextAsset>(got[0].obj)->text(), "patched");
    EXPECT_TRUE(engine().assets().FindOpenArchive("packagenew"));
    EXPECT_FALSE(engine().assets().FindOpenArchive("packagecommon"));
}

// A patch that lands while an archive is still being opened for a load the
// clear stopped: the stale opening is not reused by the next request.
TEST_F(ResourceManagerTest, APatchDuringAnOpeningReadsTheNewArchive) {
    std::vector<Delivery> got;
    manager().LoadResource(kText, Record(got));
    Run(1);  // the load runs, its archives are opening
    ASSERT_FALSE(LoaderManagerBasic::Instance().BundleLoading().empty());

    // This manifest lists no dependencies, while the interrupted load began with packagecommon as
    // one.
    WriteManifest({}, true);
    WriteArchive("packageui", {{kText, "patched"}}, true);
    ResourceManager::Instance().ClearResource();
    LoaderManager::Instance().Release();
    LoaderManager::Instance().ReloadManifest();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].obj, nullptr);

    got.clear();
    manager().LoadResource(kText, Record(got), E_LoadPRI::Default,
                           E_ResourcePersistType::AutoRelease, true);
    // Eight frames, four times the completion time, let the interrupted opening end as well, so a
    // late second delivery would show up in the count below.
    Run(4 * test::kCompletionFrames);
    ASSERT_EQ(got.size(), 1u);
    // The fallback text makes a missing asset fail the comparison instead of dereferencing a null
    // pointer.
    EXPECT_EQ(rt::AssetCast<rt::TextAsset>(got[0].obj)
                  ? rt::AssetCast<rt::TextAsset>(got[0].obj)->text()
                  : "<none>",
              "patched");
    EXPECT_TRUE(LoaderManagerBasic::Instance().BundleLoading().empty());
}

}  // namespace
}  // namespace Engine::Framework
