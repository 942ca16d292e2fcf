/*
 * These tests drive the LoaderManagerBasic singleton through the engine's frame loop, with
 * archives and manifests written to disk by the fixture. A typical test writes files, asks for a
 * path with a recording callback, steps frames in multiples of kCompletionFrames, then checks
 * three views that must agree: what the callback received, the reference count the loader keeps
 * for the archive, and whether the engine still has that archive open. An asynchronous load takes
 * two rounds, one to open the archive and one to read the asset, while a synchronous one normally
 * ends inside its call. Scene loads, manifest reloading, damaged files and raw archives are
 * covered with the same helpers.
 */
#include "framework/resource/LoaderManagerBasic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/resource/ExpansionAssetsRecordTool.h"
#include "framework/resource/ResourceLoaderTools.h"
#include "runtime/assets/SceneManager.h"
#include "runtime/assets/TemplateAsset.h"
#include "tests/framework/resource/ResourceFixture.h"

namespace Engine::Framework {
namespace {

// One callback invocation: the path it was called with and the object it got, which is null when
// the load failed.
struct Delivery {
    std::string path;
    rt::AssetPtr obj;
};

// The loader is a singleton, so the helpers look at shared state rather than an object owned by
// the test.
class LoaderManagerTest : public test::ResourceFixture {
protected:
    LoaderManagerBasic& loader() { return LoaderManagerBasic::Instance(); }

    // A callback that records what it gets.
    AbstractLoaderManager::OnResourceLoaded Record(std::vector<Delivery>& into) {
        // The lambda keeps a reference to the vector, so the vector must outlive the request.
        // Several requests may share one vector, and its order is then the order of delivery.
        return [&into](const std::string& path, const rt::AssetPtr& obj) {
            into.push_back({path, obj});
        };
    }
    // Gives -1 when the loader has no opened archive of that name, which keeps this case apart
    // from 0, an archive that is still listed but that nobody references. An archive that is still
    // opening also gives -1, because it is held in BundleLoading instead.
    int RefOf(const std::string& package) {
        const auto it = loader().BundleLoaded().find(package);
        return it == loader().BundleLoaded().end() ? -1 : it->second->Ref();
    }
    // Asks the engine's asset system instead of the loader, so a test can notice an archive that
    // the loader has forgotten but the engine still holds open.
    bool IsOpen(const std::string& package) {
        return engine().assets().FindOpenArchive(package) != nullptr;
    }
    // Seven archives packagea..packageg with one template each.
    void WriteSevenArchives() {
        // Runs from 'a' to 'g'. Seven is one more than the six loads that may run at the same
        // time, so exactly one request has to wait.
        for (char c = 'a'; c < 'h'; ++c) {
            const std::string package = std::string("package") + c;
            WriteArchive(package, {{Path(c), Template(package)}});
        }
    }
    // The archive name is a folder inside the asset path: Path('c') is ui/packagec/item.prefab and
    // belongs to the archive packagec.
    static std::string Path(char c) { return std::string("ui/package") + c + "/item.prefab"; }
};

TEST_F(LoaderManagerTest, PathWithoutPackageCallsBackWithNoneAtOnce) {
    std::vector<Delivery> got;
    // The request is asynchronous, yet the answer is expected before any frame runs, because no
    // archive name can be taken from ui/common/win.prefab and so no task is made.
    loader().LoadResource("ui/common/win.prefab", Record(got), true);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].obj, nullptr);
    EXPECT_TRUE(m_console.Contains("can`t get packageName with path: ui/common/win.prefab"));
    EXPECT_TRUE(loader().RunningTasks().empty());
}

TEST_F(LoaderManagerTest, SynchronousLoadSharesOneArchiveBetweenTwoAssets) {
    WriteManifest({});
    WriteArchive("packageui",
                 {{"ui/packageui/a.prefab", Template("A")}, {"ui/packageui/b.txt", "hello"}});
    std::vector<Delivery> got;
    loader().LoadResource("ui/packageui/a.prefab", Record(got), false);
    loader().LoadResource("ui/packageui/b.txt", Record(got), false);
    ASSERT_EQ(got.size(), 2u);  // both inside their calls
    ASSERT_NE(rt::AssetCast<rt::TemplateAsset>(got[0].obj), nullptr);
    ASSERT_NE(rt::AssetCast<rt::TextAsset>(got[1].obj), nullptr);
    EXPECT_EQ(rt::AssetCast<rt::TextAsset>(got[1].obj)->text(), "hello");
    // Each loaded asset holds one reference on the shared archive, so two assets make 2. The
    // unloads below take them back one at a time, and only the second closes the file.
    EXPECT_EQ(RefOf("packageui"), 2);

    loader().UnLoadResource("ui/packageui/a.prefab", false);
    EXPECT_EQ(RefOf("packageui"), 1);
    EXPECT_TRUE(IsOpen("packageui"));
    loader().UnLoadResource("ui/packageui/b.txt", false);
    EXPECT_EQ(RefOf("packageui"), -1);
    EXPECT_FALSE(IsOpen("packageui"));
    // Holding the pointer in got does not keep the asset usable: the object still exists but is
    // marked unloaded once its archive closes.
    EXPECT_TRUE(got[0].obj->IsUnloaded());  // closed with its objects
}

TEST_F(LoaderManagerTest, LoadedPathIsAnsweredAtOnceWithoutAnotherReference) {
    WriteManifest({});
    WriteArchive("packageui", {{"ui/packageui/a.prefab", Template("A")}});
    std::vector<Delivery> got;
    loader().LoadResource("ui/packageui/a.prefab", Record(got), false);
    // Asks asynchronously on purpose. As the path is already loaded, the same object arrives
    // inside the call, and the count stays at 1, so a single unload is enough however often the
    // path was requested.
    loader().LoadResource("ui/packageui/a.prefab", Record(got), true);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].obj, got[1].obj);
    EXPECT_EQ(RefOf("packageui"), 1);
}

TEST_F(LoaderManagerTest, DependenciesOpenWithTheAssetAndCloseWithIt) {
    // The manifest names direct dependencies only. packageui reaches packagefont through
    // packagecommon, so opening it takes a walk over two levels.
    WriteManifest({{"packageui", {"packagecommon"}}, {"packagecommon", {"packagefont"}}});
    WriteArchive("packageui", {{"ui/packageui/a.prefab", Template("A")}});
    WriteArchive("packagecommon", {{"ui/packagecommon/c.txt", "c"}});
    WriteArchive("packagefont", {{"ui/packagefont/f.txt", "f"}});
    std::vector<Delivery> got;
    loader().LoadResource("ui/packageui/a.prefab", Record(got), false);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_NE(got[0].obj, nullptr);
    // The list starts with the requested package itself, followed by its dependencies in the order
    // the walk finds them.
    EXPECT_EQ(loader().GetDepPackageNamesManifest("", "packageui"),
              (std::vector<std::string>{"packageui", "packagecommon", "packagefont"}));
    EXPECT_TRUE(IsOpen("packagecommon"));
    EXPECT_TRUE(IsOpen("packagefont"));
    loader().UnLoadResource("ui/packageui/a.prefab", false);
    EXPECT_FALSE(IsOpen("packageui"));
    EXPECT_FALSE(IsOpen("packagecommon"));
    EXPECT_FALSE(IsOpen("packagefont"));
}

TEST_F(LoaderManagerTest, RepeatedAndSelfDependenciesAreDropped) {
    // packageui names itself once and packagecommon twice, and packagecommon points back at
    // packageui. The walk must end despite this cycle and keep the first occurrence of each name,
    // which leaves three entries out of the six listed.
    WriteManifest({{"packageui", {"packagecommon", "packageui", "packagecommon", "packagefont"}},
                   {"packagecommon", {"packagefont", "packageui"}}});
    EXPECT_EQ(loader().GetDepPackageNamesManifest("", "packageui"),
              (std::vector<std::string>{"packageui", "packagecommon", "packagefont"}));
}

TEST_F(LoaderManagerTest, WithoutManifestOnlyTheOwnArchiveIsOpened) {
    // No manifest is written here. The load logs that and goes on with the asset's own archive, so
    // a missing manifest does not fail a request.
    WriteArchive("packageui", {{"ui/packageui/a.prefab", Template("A")}});
    std::vector<Delivery> got;
    loader().LoadResource("ui/packageui/a.prefab", Record(got), false);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].obj, nullptr);
    EXPECT_TRUE(m_console.Contains("can`t get the dependency manifest"));
}

TEST_F(LoaderManagerTest, SevenAsynchronousLoadsRunSixAndStartTheSeventhWhenOneEnds) {
    WriteManifest({});
    WriteSevenArchives();
    std::vector<Delivery> got;
    for (char c = 'a'; c < 'h'; ++c) {
        loader().LoadResource(Path(c), Record(got), true);
    }
    // Six tasks run and the seventh waits in DelayLoadTasks. A path is in one of the two
    // containers, not in both, which the check on RunningTasks below confirms for g.
    EXPECT_EQ(loader().RunningTasks().size(), 6u);
    ASSERT_EQ(loader().DelayLoadTasks().size(), 1u);
    EXPECT_EQ(loader().DelayLoadTasks().front()->strResourcePath, Path('g'));
    EXPECT_FALSE(loader().RunningTasks().contains(Path('g')));

    // Archives open at frame 2, the asset reads end at frame 4.
    Frames(2 * test::kCompletionFrames);
    // The six deliveries free their places and g moves from waiting to running within these same
    // frames. It has not delivered yet, since its own opening and reading need two more rounds.
    ASSERT_EQ(got.size(), 6u);
    EXPECT_TRUE(loader().DelayLoadTasks().empty());
    ASSERT_EQ(loader().RunningTasks().size(), 1u);
    EXPECT_TRUE(loader().RunningTasks().contains(Path('g')));
    Frames(2 * test::kCompletionFrames);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got.back().path, Path('g'));
    EXPECT_NE(got.back().obj, nullptr);
}

TEST_F(LoaderManagerTest, RequestsForAWaitingPathJoinItAndASynchronousOneStartsIt) {
    WriteManifest({});
    WriteSevenArchives();
    std::vector<Delivery> got;
    for (char c = 'a'; c < 'h'; ++c) {
        loader().LoadResource(Path(c), Record(got), true);
    }
    std::vector<Delivery> joined;
    // A second request for a waiting path adds its callback to the existing task, so the queue
    // still holds one entry.
    loader().LoadResource(Path('g'), Record(joined), true);
    EXPECT_TRUE(m_console.Contains("PackageLoaderOld::LoadResource:bFindTask"));
    EXPECT_EQ(loader().DelayLoadTasks().size(), 1u);

    std::vector<Delivery> sync;
    // A synchronous request does not wait for a free place. With six loads still running it takes
    // g out of the queue and completes it, and the callback that joined earlier is answered in the
    // same call with the same object.
    loader().LoadResource(Path('g'), Record(sync), false);
    EXPECT_TRUE(loader().DelayLoadTasks().empty());
    ASSERT_EQ(sync.size(), 1u);  // its archive was not being opened: done inside the call
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].obj, sync[0].obj);
    EXPECT_NE(sync[0].obj, nullptr);
}

TEST_F(LoaderManagerTest, TwoAsynchronousRequestsForOnePathMakeOneTask) {
    WriteManifest({});
    WriteArchive("packageui", {{"ui/packageui/a.prefab", Template("A")}});
    std::vector<Delivery> first;
    std::vector<Delivery> second;
    loader().LoadResource("ui/packageui/a.prefab", Record(first), true);
    loader().LoadResource("ui/packageui/a.prefab", Record(second), true);
    // The path identifies the task. Both callbacks hang on one task, so the archive is read once
    // and counted once, as the final count of 1 shows.
    EXPECT_EQ(loader().RunningTasks().size(), 1u);
    Frames(2 * test::kCompletionFrames);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].obj, second[0].obj);
    EXPECT_EQ(RefOf("packageui"), 1);
}

TEST_F(LoaderManagerTest, SynchronousLoadWaitsForAnArchiveAnotherTaskIsOpening) {
    WriteManifest({});
    WriteArchive("packageui", {{"ui/packageui/a.prefab", Template("A")},
                               {"ui/packageui/b.prefab", Template("B")}});
    std::vector<Delivery> async;
    std::vector<Delivery> sync;
    loader().LoadResource("ui/packageui/a.prefab", Record(async), true);
    // b.prefab lives in the archive that the task for a.prefab has begun to open. The synchronous
    // load cannot open it a second time, so this call returns without an answer, the exception to
    // synchronous loads ending inside the call.
    loader().LoadResource("ui/packageui/b.prefab", Record(sync), false);
    EXPECT_TRUE(sync.empty());
    EXPECT_EQ(RefOf("packageui"), -1);  // still opening
    Frames(test::kCompletionFrames);
    ASSERT_EQ(sync.size(), 1u);  // read at once when the opening ended
    EXPECT_NE(sync[0].obj, nullptr);
    // After one round the archive is open. The synchronous request was read at that moment, but
    // the asynchronous read of a.prefab starts only now and needs a round of its own.
    EXPECT_TRUE(async.empty());
    Frames(test::kCompletionFrames);
    ASSERT_EQ(async.size(), 1u);
    EXPECT_EQ(RefOf("packageui"), 2);
}

TEST_F(LoaderManagerTest, UnloadingWhileTheArchiveOpensClosesItWhenTheOpeningEnds) {
    WriteManifest({});
    WriteArchive("packageui", {{"ui/packageui/a.prefab", Template("A")}});
    std::vector<Delivery> got;
    loader().LoadResource("ui/packageui/a.prefab", Record(got), true);
    ASSERT_EQ(loader().BundleLoading().size(), 1u);
    // The task goes away at once, but an opening under way is not cancelled. Its entry stays in
    // BundleLoading with a count of 0, and that count decides that the archive is closed when the
    // opening ends.
    loader().UnLoadResource("ui/packageui/a.prefab", false);
    EXPECT_TRUE(loader().RunningTasks().empty());
    EXPECT_EQ(loader().BundleLoading().at("packageui")->Ref(), 0);

    // Opening and reading would take two rounds. Waiting three gives a callback that was wrongly
    // kept the time to show up.
    Frames(3 * test::kCompletionFrames);
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(loader().BundleLoading().empty());
    EXPECT_TRUE(loader().BundleLoaded().empty());
    EXPECT_FALSE(IsOpen("packageui"));
    // A new request opens it again.
    loader().LoadResource("ui/packageui/a.prefab", Record(got), false);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].obj, nullptr);
}

TEST_F(LoaderManagerTest, StoppingAReadingTaskDropsItsCallbackAndClosesTheArchive) {
    WriteManifest({});
    WriteArchive("packageui", {{"ui/packageui/a.prefab", Template("A")}});
    std::vector<Delivery> got;
    loader().LoadResource("ui/packageui/a.prefab", Record(got), true);
    Frames(test::kCompletionFrames);  // opened, reading
    ASSERT_EQ(RefOf("packageui"), 1);
    // Unlike an unload during opening, the archive is already open here with one reference, so it
    // closes inside this call although a read is still under way.
    loader().UnLoadResource("ui/packageui/a.prefab", false);
    EXPECT_FALSE(IsOpen("packageui"));
    Frames(3 * test::kCompletionFrames);
    EXPECT_TRUE(got.empty());
    // The read that was stopped must not register its result later, otherwise the next request
    // would be answered with an object from a closed archive.
    EXPECT_TRUE(loader().LoadedGOInfoByPath().empty());
}

// Damaged archive files: each gives none and a log line, never a crash, and
// the archive is tried again once a good file is in place.
TEST_F(LoaderManagerTest, DamagedArchivesGiveNoneAndAreTriedAgainLater) {
    // One way to spoil a file. A null damage function means that the file is removed instead of
    // altered.
    struct Case {
        const char* name;
        void (*damage)(std::vector<std::uint8_t>& bytes);
    };
    // The edits work on fixed byte positions of the archive format, so a change of that format
    // means checking that each case still hits the part its name states. XOR with 0xFF flips all
    // eight bits, so the byte is sure to differ from the good one.
    const Case cases[] = {
        {"missing", nullptr},
        {"truncated", [](std::vector<std::uint8_t>& b) { b.resize(b.size() / 2); }},
        {"prefix only", [](std::vector<std::uint8_t>& b) { b.resize(17); }},
        {"wrong crc", [](std::vector<std::uint8_t>& b) { b[13] ^= 0xFF; }},
        {"corrupted payload", [](std::vector<std::uint8_t>& b) { b[b.size() / 2] ^= 0xFF; }},
        {"bad magic", [](std::vector<std::uint8_t>& b) { b[0] = 'X'; }},
        {"empty", [](std::vector<std::uint8_t>& b) { b.clear(); }},
    };
    WriteManifest({});
    int n = 0;
    for (const Case& c : cases) {
        for (const bool async : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (async ? " async" : " sync"));
            // Seven cases in two modes use the names packagebad0 to packagebad13. A fresh name for
            // each run keeps loader state of an earlier run from deciding the result.
            const std::string package = "packagebad" + std::to_string(n++);
            const std::string path = "ui/" + package + "/a.prefab";
            const auto file = WriteArchive(package, {{path, Template("A")}});
            std::vector<std::uint8_t> good(std::filesystem::file_size(file));
            // The stream is a temporary and closes at the end of this statement, so the file is
            // not held open when it is removed or overwritten below.
            std::ifstream(file, std::ios::binary)
                .read(reinterpret_cast<char*>(good.data()),
                      static_cast<std::streamsize>(good.size()));
            if (c.damage == nullptr) {
                std::filesystem::remove(file);
            } else {
                // The damage is done to a copy, because the good bytes are written back for the
                // second attempt.
                std::vector<std::uint8_t> bad = good;
                c.damage(bad);
                WriteFile(file, bad);
            }
            // Empties the captured log so that the line naming the package must come from this
            // load.
            m_console.Clear();
            std::vector<Delivery> got;
            loader().LoadResource(path, Record(got), async);
            Frames(3 * test::kCompletionFrames);
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].obj, nullptr);
            EXPECT_TRUE(m_console.Contains(package));
            EXPECT_FALSE(loader().BundleLoaded().contains(package));

            // Puts the intact file back under the same name. The synchronous load that follows
            // must succeed, which shows that the failure was not remembered.
            WriteFile(file, good);
            got.clear();
            loader().LoadResource(path, Record(got), false);
            ASSERT_EQ(got.size(), 1u);
            EXPECT_NE(got[0].obj, nullptr);
        }
    }
}

TEST_F(LoaderManagerTest, AFailedReadGivesBackItsArchiveReferences) {
    WriteManifest({{"packageui", {"packagecommon"}}});
    WriteArchive("packageui", {{"ui/packageui/a.prefab", Template("A")}});
    WriteArchive("packagecommon", {{"ui/packagecommon/c.txt", "c"}});
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "async" : "sync");
        std::vector<Delivery> got;
        // Both archives open without trouble and only the asset inside is absent. The references
        // taken for packageui and its dependency before the read must be returned, or the two
        // files would stay open with no loaded asset to release them.
        loader().LoadResource("ui/packageui/missing.prefab", Record(got), async);
        Frames(3 * test::kCompletionFrames);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].obj, nullptr);
        EXPECT_TRUE(m_console.Contains("AssetBundle 中的资源是空： ui/packageui/missing.prefab"));
        EXPECT_TRUE(loader().BundleLoaded().empty());
        EXPECT_FALSE(IsOpen("packageui"));
        EXPECT_FALSE(IsOpen("packagecommon"));
    }
}

TEST_F(LoaderManagerTest, TheWritableCopyWinsOverTheShippedOne) {
    WriteManifest({});
    WriteArchive("packageui", {{"ui/packageui/t.txt", "shipped"}});
    // The last argument puts this copy in the writable folder. Both folders now hold packageui,
    // and the text tells which one was opened.
    WriteArchive("packageui", {{"ui/packageui/t.txt", "patched"}}, true);
    std::vector<Delivery> got;
    loader().LoadResource("ui/packageui/t.txt", Record(got), false);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(rt::AssetCast<rt::TextAsset>(got[0].obj)->text(), "patched");
}

TEST_F(LoaderManagerTest, ReleaseAndReloadManifestReadTheNewFiles) {
    WriteManifest({});
    WriteArchive("packageui", {{"ui/packageui/t.txt", "old"}});
    std::vector<Delivery> got;
    loader().LoadResource("ui/packageui/t.txt", Record(got), false);
    ASSERT_NE(loader().Manifest(), nullptr);
    EXPECT_TRUE(loader().Manifest()->GetAllDependencies("packageui").empty());
    // Unloads first, since a path that is still loaded would be answered with the old object and
    // the new archive would not be read.
    loader().UnLoadResource("ui/packageui/t.txt", false);

    // A patch delivers a new manifest and archives to the writable folder.
    WriteManifest({{"packageui", {"packagenew"}}}, true);
    WriteArchive("packageui", {{"ui/packageui/t.txt", "new"}}, true);
    WriteArchive("packagenew", {{"ui/packagenew/n.txt", "n"}}, true);
    // Release drops the manifest, and ReloadManifest then reads it from disk. The open packagenew
    // at the end shows that the new dependency list is in use, because the first manifest had
    // none.
    loader().Release();
    EXPECT_EQ(loader().Manifest(), nullptr);
    loader().ReloadManifest();
    ASSERT_NE(loader().Manifest(), nullptr);
    got.clear();
    loader().LoadResource("ui/packageui/t.txt", Record(got), false);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(rt::AssetCast<rt::TextAsset>(got[0].obj)->text(), "new");
    EXPECT_TRUE(IsOpen("packagenew"));
}

TEST_F(LoaderManagerTest, ReloadManifestTwiceReadsTheFileAgain) {
    WriteManifest({{"packageui", {"packagea"}}});
    loader().ReloadManifest();
    ASSERT_NE(loader().Manifest(), nullptr);
    WriteManifest({{"packageui", {"packageb"}}}, true);
    // A manifest is already loaded at this point, and the call must replace it. The dependency
    // changes from packagea to packageb, so keeping the first one would fail the check.
    loader().ReloadManifest();
    ASSERT_NE(loader().Manifest(), nullptr);
    EXPECT_EQ(loader().Manifest()->GetAllDependencies("packageui"),
              std::vector<std::string>{"packageb"});
}

TEST_F(LoaderManagerTest, ADamagedManifestLoadsAssetsWithoutDependencies) {
    const auto file = WriteManifest({{"packageui", {"packagecommon"}}});
    WriteArchive("packageui", {{"ui/packageui/t.txt", "t"}});
    // Cuts five bytes off the end. The manifest is then rejected as a whole, so Manifest() stays
    // null and packagecommon is not opened, while the asset itself still loads.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 5);
    std::vector<Delivery> got;
    loader().LoadResource("ui/packageui/t.txt", Record(got), false);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].obj, nullptr);
    EXPECT_EQ(loader().Manifest(), nullptr);
    EXPECT_FALSE(IsOpen("packagecommon"));
}

TEST_F(LoaderManagerTest, UnsafeArchiveNamesNeverBecomePaths) {
    std::vector<Delivery> got;
    loader().LoadResource("ui/package\\..\\x/a.txt", Record(got), false);
    // The explicit length is needed because the text has a zero byte inside: 10 characters before
    // it, the byte itself and 7 after it make 18. Built without a length, the string would end at
    // ui/package.
    loader().LoadResource(std::string("ui/package\0x/a.txt", 18), Record(got), false);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].obj, nullptr);
    EXPECT_EQ(got[1].obj, nullptr);
    EXPECT_TRUE(loader().BundleLoaded().empty());
    EXPECT_TRUE(m_console.Contains("can`t get packageName with path: ui/package\\..\\x/a.txt"));
}

TEST_F(LoaderManagerTest, UnLoadUnUsedAssetBundlesClosesOnlyUnreferencedArchives) {
    // The scene archive Level brings in packagea, while packageb is held by an ordinary asset.
    // That gives the cleanup one archive group without references and one still in use.
    WriteManifest({{"Level", {"packagea"}}});
    WriteArchive("packagea", {{"x/packagea/a.txt", "a"}});
    WriteArchive("packageb", {{"x/packageb/b.txt", "b"}});
    WriteArchive("Level", {{"scenes/Level.scene", R"({"roots":[{"name":"Board"}]})"}});
    std::vector<Delivery> got;
    loader().LoadResource("x/packageb/b.txt", Record(got), false);
    loader().LoadScene("scenes/Level.scene", TResourceBundleType::Scene, nullptr, true);
    Frames(6 * test::kCompletionFrames);
    ASSERT_EQ(RefOf("packagea"), 1);
    // Giving back scene dependencies lowers their counts but closes nothing. An archive at 0 stays
    // open until UnLoadUnUsedAssetBundles runs, so the two calls belong together in this order.
    loader().ReleaseSceneDep();
    EXPECT_EQ(RefOf("packagea"), 0);
    EXPECT_TRUE(IsOpen("packagea"));  // released, not yet closed
    loader().UnLoadUnUsedAssetBundles();
    EXPECT_FALSE(IsOpen("packagea"));
    EXPECT_FALSE(IsOpen("Level"));
    EXPECT_TRUE(IsOpen("packageb"));
}

TEST_F(LoaderManagerTest, MainSceneLoadReportsArchivesThenTheSceneEndingWithOne) {
    WriteManifest({{"Level1", {"packagea", "packageb"}}});
    WriteArchive("packagea", {{"x/packagea/a.txt", "a"}});
    WriteArchive("packageb", {{"x/packageb/b.txt", "b"}});
    WriteArchive("Level1", {{"scenes/Level1.scene", R"({"roots":[{"name":"Board"}]})"}});
    std::vector<float> progress;
    bool switchingAtSceneStart = false;
    loader().AddEventLoadProgress(
        AbstractLoaderManager::DelegateLoadProgress([&](float pct, int type) {
            EXPECT_EQ(type, 100);
            // Three earlier reports mean that this is the fourth, the first one after the
            // archives. The flag is sampled here because it must be false right after LoadScene
            // and true once the scene itself starts to load.
            if (progress.size() == 3) {
                switchingAtSceneStart = loader().SwitchingLevel;
            }
            progress.push_back(pct);
        }));
    loader().LoadScene("scenes/Level1.scene", TResourceBundleType::Scene, nullptr, true);
    EXPECT_FALSE(loader().SwitchingLevel);
    // Stops at the first report of 1. The frame limit makes a load that gets stuck fail the checks
    // below instead of hanging the test run.
    for (int i = 0;
         i < 20 * test::kCompletionFrames && (progress.empty() || progress.back() < 1.0f); ++i) {
        Frames(1);
    }
    ASSERT_GE(progress.size(), 4u);
    // The archives share the first 0.8 of the progress. Level1 and its two dependencies make
    // three, so the reports are about 0.267, 0.533 and 0.8, and the scene fills the rest up to 1.
    EXPECT_FLOAT_EQ(progress[0], 0.8f / 3);
    EXPECT_FLOAT_EQ(progress[1], 0.8f * 2 / 3);
    EXPECT_FLOAT_EQ(progress[2], 0.8f);
    for (std::size_t i = 3; i < progress.size(); ++i) {
        EXPECT_GE(progress[i], 0.8f);
        EXPECT_LE(progress[i], 1.0f);
    }
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_TRUE(switchingAtSceneStart);
    EXPECT_TRUE(loader().SwitchingLevel);
    Frames(2);
    EXPECT_NE(engine().world().Find("Board"), nullptr);
}

TEST_F(LoaderManagerTest, AnAdditiveSceneComesOnTopAndGoesWithItsArchives) {
    WriteManifest({{"Popup", {"packagea"}}});
    WriteArchive("packagea", {{"x/packagea/a.txt", "a"}});
    WriteArchive("Popup", {{"scenes/Popup.scene", R"({"roots":[{"name":"PopupRoot"}]})"}});
    // This object stands for the scene already on screen. It must survive both the arrival and the
    // removal of the additive scene.
    rt::GameObject::Create("MainRoot");
    loader().LoadScene("scenes/Popup.scene", TResourceBundleType::SceneAdditive, nullptr, true);
    Frames(6 * test::kCompletionFrames);
    EXPECT_NE(engine().world().Find("PopupRoot"), nullptr);
    EXPECT_NE(engine().world().Find("MainRoot"), nullptr);
    EXPECT_FALSE(loader().SwitchingLevel);
    ASSERT_EQ(RefOf("packagea"), 1);
    // The task and the archive reference are gone as soon as this returns, but the scene's objects
    // leave the world only in the frames that follow.
    loader().UnloadUIScene("scenes/Popup.scene");
    EXPECT_EQ(loader().SecondSceneTask(), nullptr);
    EXPECT_EQ(RefOf("packagea"), 0);
    Frames(3 * test::kCompletionFrames);
    EXPECT_EQ(engine().world().Find("PopupRoot"), nullptr);
    EXPECT_NE(engine().world().Find("MainRoot"), nullptr);
}

TEST_F(LoaderManagerTest, SceneWithoutNameCallsBack) {
    std::vector<Delivery> got;
    // The path does not name a .scene file, so no scene name is found. The callback gets null
    // inside the call and no scene task is left behind.
    loader().LoadScene("scenes/readme.txt", TResourceBundleType::Scene, Record(got), true);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].obj, nullptr);
    EXPECT_EQ(loader().SceneTask(), nullptr);
}

TEST_F(LoaderManagerTest, ExpansionRecordListsTheArchivesOneRunOpened) {
    ExpansionAssetsRecordTool::IsRecording = true;
    WriteArchive("packageui", {{"ui/packageui/t.txt", "t"}});
    std::vector<Delivery> got;
    loader().LoadResource("ui/packageui/t.txt", Record(got), false);
    EXPECT_TRUE(ExpansionAssetsRecordTool::Packages().contains("packageui"));
    // The record also holds the name assetbundle, though the test asked only for an asset of
    // packageui and wrote no manifest.
    EXPECT_TRUE(ExpansionAssetsRecordTool::Packages().contains("assetbundle"));
    ExpansionAssetsRecordTool::Clear();
    EXPECT_TRUE(ExpansionAssetsRecordTool::Packages().empty());
}

TEST_F(LoaderManagerTest, RawArchivesAreReadFromOffsetZero) {
    // A global switch that has to match the way the file was built. It is set back straight after
    // the load and before the assertions, because a failed ASSERT leaves the function and would
    // carry the setting into later tests.
    GlobalTools::bIsRawBundle = true;
    rt::AssetArchiveWriter writer;
    const std::string text = "raw";
    writer.Add("ui/packageui/t.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    WriteFile(ArtFolder(false) / "packageui.bundle", writer.Build(false));
    std::vector<Delivery> got;
    loader().LoadResource("ui/packageui/t.txt", Record(got), false);
    GlobalTools::bIsRawBundle = false;
    ASSERT_EQ(got.size(), 1u);
    ASSERT_NE(got[0].obj, nullptr);
    EXPECT_EQ(rt::AssetCast<rt::TextAsset>(got[0].obj)->text(), "raw");
}

TEST_F(LoaderManagerTest, IsExistResourceIsNotImplemented) {
    // Callers cannot use this as a query: it throws instead of returning an answer.
    EXPECT_THROW(loader().IsExistResource("x"), std::logic_error);
}

}  // namespace
}  // namespace Engine::Framework
