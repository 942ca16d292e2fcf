/*
 * Connects a download manager to lists that tests can inspect, and runs engine frames until the
 * awaited result is there. The manager's callbacks append to m_finished and m_events without a
 * lock, so they count on being called from the thread that pumps the frames. The helpers below
 * make repeatable content, its MD5 text and files of a chosen age.
 */
#include "tests/support/DownloadFixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <random>
#include <sstream>
#include <thread>

#include "framework/net/AsyncFileHelper.h"
#include "framework/platform/GlobalTools.h"
#include "framework/util/LogUtils.h"

namespace vesk::test {

using Engine::Framework::GlobalTools;
using Engine::Framework::LogUtils;
using namespace Engine::Framework::Net;

void DownloadFixture::SetUp() {
    EngineFixture::SetUp();
    GlobalTools::bIsOpenDebugLog = true;
    LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
    m_manager = std::make_unique<AsyncFileManager>("TestDownloads");
    m_manager->OnLoadFileFinish = [this](E_AsyncFileResult result, const std::string& url,
                                         const std::string& savePath, const std::any&) {
        m_finished.push_back({result, url, savePath});
        m_events.push_back("file:" + url);
    };
    m_manager->OnAllFileLoaded = [this] {
        ++m_allLoaded;
        m_events.push_back("all");
    };
}

void DownloadFixture::TearDown() {
    m_manager.reset();  // stops and joins every transfer before the servers go
    EngineFixture::TearDown();
}

bool DownloadFixture::PumpUntil(const std::function<bool()>& done, std::chrono::microseconds dt,
                                std::chrono::seconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is tested first, so one that already holds runs no frame. The deadline uses
    // the real steady clock, since with a dt of 0 the manual clock would not reach it.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        Step(dt);
        // Leaves the transfer threads the processor; the condition, not the pause, decides.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool DownloadFixture::PumpUntilFinished(std::size_t count) {
    // Counts from SetUp on, not from this call: after two finished files, waiting for one more
    // takes a count of 3.
    return PumpUntil([&] { return m_finished.size() >= count; });
}

std::string DownloadFixture::Target(const std::string& name) const {
    return (m_root.path() / "dl" / name).string();
}

std::string MakeContent(std::size_t size, unsigned seed) {
    // The standard fixes the output of mt19937, so a seed gives the same bytes with any library.
    std::mt19937 generator(seed);
    std::string content(size, '\0');
    for (auto& c : content) {
        c = static_cast<char>(generator() & 0xff);
    }
    return content;
}

std::string Md5Hex(const std::string& content) {
    std::istringstream in(content);
    const auto digest = AsyncFileHelper::GetFileMD5Bytes(in);
    return digest ? AsyncFileHelper::GetFileMD5Str(*digest) : std::string();
}

void SetFileAge(const std::filesystem::path& path, std::chrono::seconds age) {
    // Measured from the engine's clock, which tests may set by hand, and not from the system's.
    const std::int64_t nowMs = rt::Engine::Get().clock().UtcNowMillis();
    const std::int64_t thenMs = nowMs - age.count() * 1000;
    struct timespec times[2];
    // Splits milliseconds into seconds and nanoseconds: 12345 becomes 12 s and 345,000,000 ns. The
    // same value serves as access and modification time.
    times[0].tv_sec = thenMs / 1000;
    times[0].tv_nsec = (thenMs % 1000) * 1'000'000;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace vesk::test
