/*
 * Checks when the main tick does work. Between an init call and Release, a Tick runs the queued
 * main-thread actions and advances the resource manager's time; outside that span it leaves both
 * alone. The tests watch two effects: a counter raised by queued lambdas and the time read back
 * from the manager singleton.
 */
#include "framework/resource/VeskMain.h"

#include <gtest/gtest.h>

#include "framework/core/LoomUtils.h"
#include "framework/resource/ResourceManagerBasic.h"
#include "tests/fixtures/EngineFixture.h"

namespace Engine::Framework {
namespace {

class VeskMainTest : public vesk::test::EngineFixture {
protected:
    void TearDown() override {
        // Release comes before the fixture's own teardown. The first test has already released by
        // then, so a second Release must be harmless.
        VeskMain::Release();
        EngineFixture::TearDown();
    }
    static float ResourceTime() { return ResourceManagerBasic::Instance().UpdateTime(); }
};

TEST_F(VeskMainTest, TickRunsNothingUntilInitAndNothingAfterRelease) {
    int ran = 0;
    LoomUtils::QueueOnMainThread([&] { ++ran; });
    VeskMain::Tick(0.25f);
    EXPECT_FALSE(VeskMain::Inited());
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(ResourceTime(), 0.0f);

    VeskMain::Init();
    EXPECT_TRUE(VeskMain::Inited());
    // The Tick before Init must not use up this frame's resource update, or the time would stay at
    // 0 here instead of reaching 0.25.
    VeskMain::Tick(0.25f);
    EXPECT_EQ(ran, 1);
    EXPECT_FLOAT_EQ(ResourceTime(), 0.25f);

    VeskMain::Release();
    EXPECT_FALSE(VeskMain::Inited());
    LoomUtils::QueueOnMainThread([&] { ++ran; });
    // A new frame begins here, so the unchanged time below is due to Release and not to the
    // once-per-frame limit.
    Step();
    VeskMain::Tick(0.25f);
    EXPECT_EQ(ran, 1);
    EXPECT_FLOAT_EQ(ResourceTime(), 0.25f);
}

// The application controller updates the resource manager every frame; a
// Tick from the game code in the same frame runs only the main-thread queue.
TEST_F(VeskMainTest, ResourceManagerIsUpdatedOncePerFrame) {
    VeskMain::InitOnlyLog();
    EXPECT_TRUE(VeskMain::UpdateResourceManagerOncePerFrame(0.5f));
    int ran = 0;
    LoomUtils::QueueOnMainThread([&] { ++ran; });
    VeskMain::Tick(0.5f);
    EXPECT_EQ(ran, 1);
    EXPECT_FLOAT_EQ(ResourceTime(), 0.5f);
    EXPECT_FALSE(VeskMain::UpdateResourceManagerOncePerFrame(0.5f));
    Step();
    VeskMain::Tick(0.5f);
    EXPECT_FLOAT_EQ(ResourceTime(), 1.0f);
}

TEST_F(VeskMainTest, InitLogsThePlatformFactsAsTrueOrFalse) {
    OpenDebugLog();
    VeskMain::Init();
    EXPECT_TRUE(m_console.Contains("VeskMain.Init.... IsAndroid32:False UseSourceFile:False"));
    VeskMain::Release();
    EXPECT_TRUE(m_console.Contains("VeskMain.Released"));
    VeskMain::InitOnlyLog();
    EXPECT_TRUE(m_console.Contains("VeskMain.InitOnlyLog"));
}

}  // namespace
}  // namespace Engine::Framework
