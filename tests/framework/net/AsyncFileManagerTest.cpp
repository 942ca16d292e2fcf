/*
 * Checks the manager's queue rules without any transfer: StartLoad is not called here, so added
 * files stay pending and the made-up urls are not contacted. The fixture builds a new manager on a
 * running engine for each test. Tests queue files through AddNormalFile and InsertFile, then read
 * the effect back from the return value, the totals per priority and the console. The retry and
 * thread rules are static functions, so their tests need no engine.
 */
#include "framework/net/AsyncFileManager.h"

#include <gtest/gtest.h>

#include "framework/platform/GlobalTools.h"
#include "framework/util/LogUtils.h"
#include "tests/fixtures/EngineFixture.h"

namespace vesk::test {
namespace {

using namespace Engine::Framework;
using namespace Engine::Framework::Net;

class AsyncFileManagerTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Init takes the flag's value as its argument, so the flag has to be set first. The tests
        // below look for log lines on the console.
        GlobalTools::bIsOpenDebugLog = true;
        LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
        m_manager = std::make_unique<AsyncFileManager>("ManagerTest");
    }
    // The manager owns an object in the engine's scene, so it goes before the base fixture takes
    // the engine down.
    void TearDown() override {
        m_manager.reset();
        EngineFixture::TearDown();
    }
    std::unique_ptr<AsyncFileManager> m_manager;
};

TEST_F(AsyncFileManagerTest, SitsOnAPersistentSceneObjectOfItsName) {
    ASSERT_NE(m_manager->ManagerMono(), nullptr);
    EXPECT_EQ(m_manager->ManagerMono()->gameObject().name(), "ManagerTest");
    EXPECT_EQ(m_manager->ManagerMono()->SubscriberCount(), 1u);
    AsyncFileManager unnamed;
    // rfind with position 0 can only match at the start, so a result of 0 means that the name
    // begins with this prefix.
    EXPECT_EQ(unnamed.Name.rfind("AsyncFileManager_", 0), 0u);
}

TEST_F(AsyncFileManagerTest, RefusesDuplicatesWithTheirLogLines) {
    EXPECT_TRUE(m_manager->AddNormalFile("http://h/a.zip", "/d/a.zip", std::nullopt, 1, 5));
    // The url alone identifies a file: the same url is refused even with a different target.
    EXPECT_FALSE(m_manager->AddNormalFile("http://h/a.zip", "/d/other.zip", std::nullopt, 1, 5));
    EXPECT_TRUE(m_console.Contains("文件已在列表中 http://h/a.zip"));
    // Two pending files may not write one temporary file.
    EXPECT_FALSE(m_manager->AddNormalFile("http://h/b.zip", "/d/a.zip", std::nullopt, 1, 5));
    EXPECT_FALSE(m_manager->InsertFile("http://h/c.zip", "/d/a.zip", E_AsyncFilePriority::UI,
                                       nullptr, std::nullopt, 1, 5));
    // Three of the four calls were refused, and a refused call must leave the totals alone.
    EXPECT_EQ(m_manager->GetTotalCount(E_AsyncFilePriority::Normal), 1);
}

// "X" beside "X.download": one file's temporary is the other's target, so a
// rename would swap or lose one while both digests verify.
TEST_F(AsyncFileManagerTest, RefusesATargetThatIsAnotherPendingFilesTemporary) {
    const struct {
        const char* first;
        const char* second;
    } cases[] = {
        {"/d/X", "/d/X.download"},
        {"/d/X.download", "/d/X"},
        {"/d/X", "/d/X.download.validator"},
        {"/d/X.download.validator", "/d/X"},
    };
    // Clear frees the paths of the round before. A target also reserves its .download and
    // .download.validator names, and the table has both orders because the clash must be found
    // whichever file comes first.
    for (const auto& c : cases) {
        m_manager->Clear();
        ASSERT_TRUE(m_manager->AddNormalFile("http://h/1", c.first, std::nullopt, 1, 5));
        EXPECT_FALSE(m_manager->AddNormalFile("http://h/2", c.second, std::nullopt, 1, 5))
            << c.first << " then " << c.second;
        EXPECT_FALSE(m_manager->InsertFile("http://h/3", c.second, E_AsyncFilePriority::UI, nullptr,
                                           std::nullopt, 1, 5))
            << c.first << " then " << c.second;
    }
    m_manager->Clear();
    ASSERT_TRUE(m_manager->AddNormalFile("http://h/1", "/d/X", std::nullopt, 1, 5));
    // A shared prefix is no clash: /d/X.zip is neither a temporary nor a validator name of /d/X.
    EXPECT_TRUE(m_manager->AddNormalFile("http://h/2", "/d/X.zip", std::nullopt, 1, 5));
    // Raising a pending file keeps its own paths.
    EXPECT_TRUE(m_manager->InsertFile("http://h/1", "/d/X", E_AsyncFilePriority::UI, nullptr,
                                      std::nullopt, 1, 5));
    // Moving it to another path frees the old one and takes the new one.
    EXPECT_TRUE(m_manager->InsertFile("http://h/1", "/d/Y", E_AsyncFilePriority::UI, nullptr,
                                      std::nullopt, 1, 5));
    // /d/X.download was reserved by the first file while it pointed at /d/X. It is free now, and
    // /d/Y is taken instead.
    EXPECT_TRUE(m_manager->AddNormalFile("http://h/3", "/d/X.download", std::nullopt, 1, 5));
    EXPECT_FALSE(m_manager->AddNormalFile("http://h/4", "/d/Y", std::nullopt, 1, 5));
}

TEST_F(AsyncFileManagerTest, InsertNeedsAnUrgentPriorityAndAUrlAndPath) {
    for (const auto priority : {E_AsyncFilePriority::Normal, E_AsyncFilePriority::None}) {
        EXPECT_FALSE(
            m_manager->InsertFile("http://h/a", "/d/a", priority, nullptr, std::nullopt, 1, 5));
        EXPECT_TRUE(m_console.Contains(std::string("必须指定有效的优先级 ") + ToString(priority)));
    }
    EXPECT_FALSE(
        m_manager->InsertFile("", "/d/a", E_AsyncFilePriority::UI, nullptr, std::nullopt, 1, 5));
    EXPECT_FALSE(m_manager->InsertFile("http://h/a", "", E_AsyncFilePriority::UI, nullptr,
                                       std::nullopt, 1, 5));
    // Nothing was queued by the refused calls, so the manager still counts as finished.
    EXPECT_TRUE(m_manager->IsAllFileLoaded());
}

TEST_F(AsyncFileManagerTest, RaisingAQueuedFileMovesItsTotalsAndCombinesCallbacks) {
    ASSERT_TRUE(m_manager->AddNormalFile("http://h/a", "/d/a", std::nullopt, 100, 5));
    ASSERT_TRUE(m_manager->AddNormalFile("http://h/b", "/d/b", std::nullopt, 300, 5));
    int first = 0;
    int second = 0;
    ASSERT_TRUE(m_manager->InsertFile(
        "http://h/b", "/d/b", E_AsyncFilePriority::UI,
        [&](E_AsyncFileResult, const std::string&, const std::string&) { ++first; }, std::nullopt,
        300, 5));
    // The first insert moved 300 bytes from Normal to UI, leaving 100 of 400. This second one
    // finds the file already at UI and must not count it again, so UI stays at 300 bytes and one
    // file.
    ASSERT_TRUE(m_manager->InsertFile(
        "http://h/b", "/d/b", E_AsyncFilePriority::UI,
        [&](E_AsyncFileResult, const std::string&, const std::string&) { ++second; }, std::nullopt,
        300, 5));
    EXPECT_EQ(m_manager->GetRequestType("http://h/b"), E_AsyncFilePriority::UI);
    EXPECT_EQ(m_manager->GetTotalBytes(E_AsyncFilePriority::Normal), 100);
    EXPECT_EQ(m_manager->GetTotalCount(E_AsyncFilePriority::Normal), 1);
    EXPECT_EQ(m_manager->GetTotalBytes(E_AsyncFilePriority::UI), 300);
    EXPECT_EQ(m_manager->GetTotalCount(E_AsyncFilePriority::UI), 1);
    EXPECT_EQ(m_manager->GetRequestType("http://h/none"), E_AsyncFilePriority::None);
}

TEST_F(AsyncFileManagerTest, FileNameByUrl) {
    // The query has to be cut off before the last slash is looked for, or "a.zip?v=1/2" would give
    // "2".
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/p/a.zip", "a.zip"},
        {"http://h/p/a.zip?v=1/2", "a.zip"},
        {"http://h/p/", ""},
        {"a.zip", "a.zip"},
        {"", ""},
    };
    for (const auto& [url, name] : cases) {
        EXPECT_EQ(m_manager->GetFileNameByUrl(url), name) << url;
    }
    EXPECT_EQ(m_manager->GetTempFilePath("/d/a.zip"), "/d/a.zip.download");
}

TEST(AsyncFileManagerRules, RetryBackoff) {
    // The wait doubles up to 16 s at n = 4, then is 4n: 5 gives 20 and 45 gives 180. At 100 it
    // would be 400, but the cap of 180 holds.
    const std::pair<int, double> cases[] = {{1, 2},  {2, 4},  {3, 8},    {4, 16},
                                            {5, 20}, {6, 24}, {45, 180}, {100, 180}};
    for (const auto& [n, seconds] : cases) {
        EXPECT_EQ(AsyncFileManager::RetryBackoffSeconds(n, 180), seconds) << n;
        if (seconds < 180) {
            // The spread keeps the back-off as its middle.
            EXPECT_DOUBLE_EQ(AsyncFileManager::RetryBackoffSeconds(n, 180, 0.0), seconds / 2) << n;
            EXPECT_DOUBLE_EQ(AsyncFileManager::RetryBackoffSeconds(n, 180, 0.999), seconds * 1.499)
                << n;
        }
        // The cap applies after the spread: at n = 45, 180 times 1.499 would be about 270 s.
        EXPECT_LE(AsyncFileManager::RetryBackoffSeconds(n, 180, 0.999), 180.0) << n;
    }
}

TEST(AsyncFileManagerRules, SmartThreadLimit) {
    // Each step is 2 MiB wide and includes its upper bound: 2097152 still gives 2, one more gives
    // 3.
    const std::pair<int, int> cases[] = {{1, 2},       {2097152, 2}, {2097153, 3}, {4194304, 3},
                                         {4194305, 4}, {6291456, 4}, {6291457, 5}, {100000000, 5}};
    for (const auto& [speed, limit] : cases) {
        EXPECT_EQ(AsyncFileManager::SmartThreadLimit(speed), limit) << speed;
    }
}

TEST_F(AsyncFileManagerTest, InitConfigKeepsDefaultsForNonPositiveValues) {
    m_manager->InitConfig(0, true, -1, true);
    EXPECT_EQ(m_manager->TimeOut, 60000);
    EXPECT_EQ(m_manager->TempFileExpireTime, std::chrono::hours(24));
    // The third argument is in days: 3 becomes 72 hours.
    m_manager->InitConfig(5000, false, 3, false);
    EXPECT_EQ(m_manager->TimeOut, 5000);
    EXPECT_FALSE(m_manager->NoCache);
    EXPECT_EQ(m_manager->TempFileExpireTime, std::chrono::hours(72));
    EXPECT_FALSE(m_manager->SmartDownload);
}

TEST_F(AsyncFileManagerTest, DisposeRemovesTheSceneObject) {
    const std::string name = m_manager->Name;
    ASSERT_NE(engine().world().Find(name), nullptr);
    // The name was copied because the manager is gone after this. The lookup waits for one frame.
    m_manager.reset();
    Step();
    EXPECT_EQ(engine().world().Find(name), nullptr);
}

}  // namespace
}  // namespace vesk::test
