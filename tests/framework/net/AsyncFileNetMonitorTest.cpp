/*
 * Checks the byte and file accounting of a download monitor without any transfer: the tests call
 * its callbacks by hand and move time through the fixture's clock. Bytes reported to a running
 * monitor feed the speed figures, which change once Update finds that a window has closed. Totals
 * and counts are kept per priority, while loaded bytes are matched by URL against the manager's
 * pending files.
 */
#include "framework/net/AsyncFileNetMonitor.h"

#include <gtest/gtest.h>

#include "framework/net/AsyncFileManager.h"
#include "tests/fixtures/EngineFixture.h"

namespace vesk::test {
namespace {

using namespace Engine::Framework::Net;
using namespace std::chrono_literals;

class AsyncFileNetMonitorTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        m_manager = std::make_unique<AsyncFileManager>("MonitorTest");
        m_owned = std::make_unique<AsyncFileNetMonitor>(*m_manager);
        m_owned->Start();
        clock().Advance(2s);  // past the first window length since tick 0
        m_owned->Update();    // so a fresh window starts here
    }
    // Update runs once per step, so even a 30s step reaches the monitor as a single update.
    void Advance(std::chrono::milliseconds by) {
        clock().Advance(by);
        m_owned->Update();
    }

    // Declared before the monitor, which is built on a reference to it, so the monitor is
    // destroyed first.
    std::unique_ptr<AsyncFileManager> m_manager;
    std::unique_ptr<AsyncFileNetMonitor> m_owned;
};

TEST_F(AsyncFileNetMonitorTest, PerSecondSpeedIsTheLastWholeSecond) {
    m_owned->OnBytesLoaded("u", 400, 400, -1);
    // The second argument is the new bytes and the third the running total: 400 + 500 gives the
    // 900 expected below.
    m_owned->OnBytesLoaded("u", 500, 900, -1);
    Advance(999ms);
    EXPECT_EQ(m_owned->GetPerSecondSpeed(), 0);  // the window has not closed yet
    Advance(2ms);
    EXPECT_EQ(m_owned->GetPerSecondSpeed(), 900);
    Advance(1001ms);
    EXPECT_EQ(m_owned->GetPerSecondSpeed(), 0);
}

TEST_F(AsyncFileNetMonitorTest, PerMinuteAverageNeedsAWholeMinute) {
    // 61 bytes over 60.001 seconds is just above 1 byte per second, and the integer result is 1.
    m_owned->OnBytesLoaded("u", 61, 61, -1);
    Advance(30s);
    EXPECT_EQ(m_owned->GetPerMinuteAverageSpeed(), 0);
    Advance(30001ms);
    EXPECT_EQ(m_owned->GetPerMinuteAverageSpeed(), 1);
}

TEST_F(AsyncFileNetMonitorTest, WindowsStandStillWhileStopped) {
    m_owned->OnBytesLoaded("u", 900, 900, -1);
    m_owned->Stop();
    Advance(2s);
    EXPECT_EQ(m_owned->GetPerSecondSpeed(), 0);
}

TEST_F(AsyncFileNetMonitorTest, PriorityFiguresAndClearGroup) {
    EXPECT_EQ(m_owned->GetLoadingPercent(E_AsyncFilePriority::UI), 0.0f);  // no division by zero
    m_owned->AddFile(E_AsyncFilePriority::Normal, "a", 100);
    m_owned->AddFile(E_AsyncFilePriority::UI, "b", 200);
    m_owned->OnFileLoaded(E_AsyncFilePriority::UI, "b", 200);
    EXPECT_EQ(m_owned->GetTotalBytes(E_AsyncFilePriority::UI), 200);
    EXPECT_EQ(m_owned->GetLoadedCount(E_AsyncFilePriority::UI), 1);
    EXPECT_FLOAT_EQ(m_owned->GetLoadingPercent(E_AsyncFilePriority::UI), 1.0f);
    // Only the UI figures drop to zero; the Normal file, still unloaded, keeps its 100 bytes and
    // its count.
    m_owned->ClearGroup();
    EXPECT_EQ(m_owned->GetTotalBytes(E_AsyncFilePriority::UI), 0);
    EXPECT_EQ(m_owned->GetTotalCount(E_AsyncFilePriority::UI), 0);
    EXPECT_EQ(m_owned->GetTotalBytes(E_AsyncFilePriority::Normal), 100);
    EXPECT_EQ(m_owned->GetTotalCount(E_AsyncFilePriority::Normal), 1);
    m_owned->RemoveFile(E_AsyncFilePriority::Normal, "a", 100);
    EXPECT_EQ(m_owned->GetTotalCount(E_AsyncFilePriority::Normal), 0);
}

TEST_F(AsyncFileNetMonitorTest, LoadedBytesCountPendingFilesOfThatPriorityOnly) {
    // The load is never started, so the file stays pending and no connection to the host is
    // needed.
    ASSERT_TRUE(m_manager->AddNormalFile("http://h/a", "/tmp/none/a", std::nullopt, 1000, 1));
    m_owned->OnBytesLoaded("http://h/a", 10, 300, 1000);
    m_owned->OnBytesLoaded("http://h/gone", 10, 500, 1000);  // not pending: counts nothing
    EXPECT_EQ(m_owned->GetLoadedBytes(E_AsyncFilePriority::Normal), 300);
    EXPECT_EQ(m_owned->GetLoadedBytes(E_AsyncFilePriority::None), 0);
    m_owned->OnBytesLoaded("http://h/a", 10, 20, 1000);  // a new attempt counts from its own start
    EXPECT_EQ(m_owned->GetLoadedBytes(E_AsyncFilePriority::Normal), 20);
}

}  // namespace
}  // namespace vesk::test
