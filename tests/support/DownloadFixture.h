// DownloadFixture: an EngineFixture with a download manager, a download
// folder, the debug log on, and a pump that runs frames (without moving the
// manual clock) until a condition holds or a generous real deadline passes,
// for waiting on real transfers without timed assertions.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/net/AsyncFileManager.h"
#include "tests/support/EngineFixture.h"

namespace vesk::test {

struct FinishedFile {
    Engine::Framework::Net::E_AsyncFileResult result;
    std::string url;
    std::string savePath;
};

class DownloadFixture : public EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs frames with dt (0: the manual clock stands still) until done()
    // or the real deadline; returns done().
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::microseconds dt = std::chrono::microseconds(0),
                   std::chrono::seconds deadline = std::chrono::seconds(30));
    bool PumpUntilFinished(std::size_t count);

    std::string Target(const std::string& name) const;
    std::string TempOf(const std::string& name) const { return Target(name) + ".download"; }
    // Bytes in the temporary file so far (0 when there is none). A stalled
    // server has sent its bytes before the worker has written them all, so
    // tests that interrupt at a known offset wait for this first.
    std::uintmax_t WrittenSize(const std::string& name) const {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(TempOf(name), ec);
        return ec ? 0 : size;
    }

    std::unique_ptr<Engine::Framework::Net::AsyncFileManager> m_manager;
    std::vector<FinishedFile> m_finished;  // OnLoadFileFinish, in order
    int m_allLoaded = 0;                   // OnAllFileLoaded calls
    std::vector<std::string> m_events;     // "file:<url>" and "all", in order
};

// Deterministic pseudo-random bytes.
std::string MakeContent(std::size_t size, unsigned seed = 1);
// 32 lower-case hex digits.
std::string Md5Hex(const std::string& content);
// Sets a file's modification time to `age` before the runtime's wall clock.
void SetFileAge(const std::filesystem::path& path, std::chrono::seconds age);

}  // namespace vesk::test
