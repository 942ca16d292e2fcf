// Asynchronous archive operations: work on the asset I/O thread, completion
// seen on the main thread in the frame's asset pass, and the test mode that
// completes after a set number of frames.
#include <gtest/gtest.h>

#include <thread>

#include "runtime/Engine.h"
#include "runtime/assets/AssetArchive.h"
#include "runtime/assets/AssetSystem.h"
#include "runtime/assets/TemplateAsset.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/BundleMaker.h"
#include "tests/support/StepUntil.h"

namespace vesk::test {
namespace {

namespace fs = std::filesystem;
using rt::AssetArchive;

// Checks when an archive open or an asset read reports completion, and what the operation holds
// when it fails. The fixture builds one bundle with a template and a text, and the tests open it,
// start operations on it, advance frames with Step or StepUntil and then look at isDone, the
// result and the console. Tests that depend on an exact frame call SetCompletionFrames before
// starting the operation; the others let StepUntil run frames until the I/O thread has delivered.
constexpr const char* kPanel = "Assets/UI/package_ui/panel.prefab";
constexpr const char* kText = "Assets/UI/package_ui/text.txt";

class AssetSystemThreaded : public EngineFixture {
protected:
    // Both assets lie in the folder package_ui and land in one archive named after it, which is
    // why ui() can name a single file for the template and the text.
    void SetUp() override {
        EngineFixture::SetUp();
        BuildBundles(m_root.path() / "src", m_root.path() / "out",
                     {{kPanel, R"({"name": "Panel"})"}, {kText, "hello"}});
    }
    std::string ui() const { return (m_root.path() / "out" / "package_ui.bundle").string(); }
};

TEST_F(AssetSystemThreaded, OpenAndReadCompleteOnTheMainThreadInTheAssetPass) {
    const auto open = AssetArchive::LoadFromFileAsync(ui(), AssetArchive::kStandardOffset);
    // This cannot race with the I/O thread: completion is published by a frame's asset pass, and
    // no frame has run since the open was started.
    EXPECT_FALSE(open->isDone());
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id seenOn;
    int calls = 0;
    // The listener runs inside StepUntil on the main thread, so plain locals captured by reference
    // are enough and no lock is needed.
    open->OnCompleted([&] {
        seenOn = std::this_thread::get_id();
        ++calls;
    });
    ASSERT_TRUE(StepUntil([&] { return open->isDone(); }));
    EXPECT_EQ(seenOn, mainThread);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(open->progress(), 1.0f);
    ASSERT_NE(open->archive(), nullptr);

    const auto read = open->archive()->LoadAssetAsync(kPanel);
    ASSERT_TRUE(StepUntil([&] { return read->isDone(); }));
    const auto panel = rt::AssetCast<rt::TemplateAsset>(read->asset());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->root().name, "Panel");
    // A blocking load after the asynchronous read must hand back the very same object, so the
    // pointers are compared, not the contents.
    EXPECT_EQ(open->archive()->LoadAsset(kPanel), read->asset()) << "one object per name";
    // No Step follows the registration, so the count can only reach 1 if OnCompleted itself makes
    // the call.
    int late = 0;
    read->OnCompleted([&] { ++late; });
    EXPECT_EQ(late, 1) << "a listener added after completion runs at once";
}

TEST_F(AssetSystemThreaded, TestModeCompletesAtTheSetFrame) {
    // With a count of 3 the operation stays pending after the first and second Step and completes
    // in the third, however fast the disk is.
    engine().assets().SetCompletionFrames(3);
    const auto open = AssetArchive::LoadFromFileAsync(ui(), AssetArchive::kStandardOffset);
    Step();
    Step();
    EXPECT_FALSE(open->isDone());
    EXPECT_EQ(open->archive(), nullptr);
    Step();
    ASSERT_TRUE(open->isDone());
    ASSERT_NE(open->archive(), nullptr);

    const auto read = open->archive()->LoadAssetAsync(kText);
    // Started while the first read is still pending, so neither call can be served from a finished
    // result; both must complete in the third frame and share one object.
    const auto cached = open->archive()->LoadAssetAsync(kText);
    // Two frames of 16'667 microseconds each, which leaves both reads one frame short of the set
    // 3.
    Step(std::chrono::microseconds(16'667), 2);
    EXPECT_FALSE(read->isDone());
    EXPECT_FALSE(cached->isDone());
    Step();
    ASSERT_TRUE(read->isDone());
    ASSERT_TRUE(cached->isDone());
    EXPECT_EQ(read->asset(), cached->asset()) << "two reads of one name give one object";
}

TEST_F(AssetSystemThreaded, RoutineWaitingForAnOperationResumesInTheCompletingFrame) {
    engine().assets().SetCompletionFrames(2);
    const auto open = AssetArchive::LoadFromFileAsync(ui(), 17);
    std::int64_t resumedAt = -1;
    std::int64_t completedAt = -1;
    open->OnCompleted([&] { completedAt = rt::Time::frameCount(); });
    // The lambda captures nothing and takes the shared pointer by value, because a coroutine's
    // frame keeps its parameters but not the closure's captures. The operation thus lives as long
    // as the routine, while resumedAt stays a reference to the test's local.
    auto routine = [](std::shared_ptr<rt::ArchiveOpenOperation> op,
                      std::int64_t& out) -> rt::Routine {
        co_await rt::WaitFor(*op);
        out = rt::Time::frameCount();
    };
    engine().routines().Start(routine(open, resumedAt));
    // The open completes in the second frame. The third is there so that a routine resumed one
    // frame late would record a larger number and fail the comparison.
    Step(std::chrono::microseconds(16'667), 3);
    // Without this check two values still at -1 would compare equal and the test would pass with
    // nothing completed.
    ASSERT_GE(completedAt, 0);
    EXPECT_EQ(resumedAt, completedAt);
}

TEST_F(AssetSystemThreaded, FailuresCompleteWithNone) {
    auto bytes = ReadBytes(ui());
    // XOR with a nonzero value is sure to change the byte. The file keeps its length, so the
    // damage shows up as a checksum mismatch and not as a short file.
    bytes[30] ^= 0x55;
    WriteBytes(m_root.path() / "bad.bundle", bytes);
    const auto damaged =
        AssetArchive::LoadFromFileAsync((m_root.path() / "bad.bundle").string(), 17);
    const auto missing =
        AssetArchive::LoadFromFileAsync((m_root.path() / "none.bundle").string(), 17);
    ASSERT_TRUE(StepUntil([&] { return damaged->isDone() && missing->isDone(); }));
    EXPECT_EQ(damaged->archive(), nullptr);
    EXPECT_EQ(missing->archive(), nullptr);
    EXPECT_TRUE(m_console.Contains("CRC-32"));
    EXPECT_TRUE(m_console.Contains("cannot open the file"));

    const auto archive = AssetArchive::LoadFromFile(ui(), 17);
    // A name the archive does not hold still yields an operation that completes, with no asset, so
    // a caller waiting on it is not left hanging.
    const auto absent = archive->LoadAssetAsync("Assets/UI/package_ui/absent.txt");
    ASSERT_TRUE(StepUntil([&] { return absent->isDone(); }));
    EXPECT_EQ(absent->asset(), nullptr);
    EXPECT_TRUE(m_console.Contains("no such asset"));
}

TEST_F(AssetSystemThreaded, ClosingDuringAReadDeliversNone) {
    engine().assets().SetCompletionFrames(2);
    const auto archive = AssetArchive::LoadFromFile(ui(), 17);
    ASSERT_NE(archive, nullptr);
    const auto read = archive->LoadAssetAsync(kPanel);
    // The first of the two frames leaves the read pending, so Unload falls between its start and
    // its completion. The second Step then has to complete the operation without an asset.
    Step();
    archive->Unload(true);
    Step();
    ASSERT_TRUE(read->isDone());
    EXPECT_EQ(read->asset(), nullptr);
    EXPECT_TRUE(m_console.Contains("was closed meanwhile"));
}

TEST_F(AssetSystemThreaded, SecondOpenOfOneNameFailsAtCompletion) {
    const auto first = AssetArchive::LoadFromFileAsync(ui(), 17);
    // Both opens start before any frame runs, so the clash cannot be seen yet and is only reported
    // at completion. The one started first gets the archive.
    const auto second = AssetArchive::LoadFromFileAsync(ui(), 17);
    ASSERT_TRUE(StepUntil([&] { return first->isDone() && second->isDone(); }));
    EXPECT_NE(first->archive(), nullptr);
    EXPECT_EQ(second->archive(), nullptr);
    EXPECT_TRUE(m_console.Contains("already open"));
}

TEST_F(AssetSystemThreaded, UnloadUnusedAsyncFreesAtTheNextPass) {
    const auto archive = AssetArchive::LoadFromFile(ui(), 17);
    // Only the raw pointer is kept, since a shared pointer held here would count as a use and keep
    // the text loaded. After the Step below it must not be dereferenced.
    const rt::Asset* text = archive->LoadAsset(kText).get();
    ASSERT_NE(text, nullptr);
    int done = 0;
    const auto op = engine().assets().UnloadUnusedAssetsAsync();
    op->OnCompleted([&] { ++done; });
    EXPECT_EQ(done, 0);
    Step();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(engine().assets().UnloadUnusedAssets(), 0u) << "already freed";
}

TEST_F(AssetSystemThreaded, QuitJoinsTheIoThreadWithOperationsPending) {
    // Fifty frames keep the open pending when Quit comes after a single Step.
    engine().assets().SetCompletionFrames(50);
    const auto open = AssetArchive::LoadFromFileAsync(ui(), 17);
    Step();
    engine().loop().Quit();
    EXPECT_FALSE(open->isDone());
    // An open started after Quit still returns an operation, but it never completes, even when
    // Pump is called by hand in place of the stopped loop.
    const auto after = AssetArchive::LoadFromFileAsync(ui(), 17);
    engine().assets().Pump();
    EXPECT_FALSE(after->isDone());
}

}  // namespace
}  // namespace vesk::test
