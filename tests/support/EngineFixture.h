// EngineFixture: a test fixture that puts the runtime's clock in manual mode,
// gives it three fresh base folders under a TempDir and captures the engine
// console. Every test runs in its own process, so the engine and the
// framework's singletons start fresh in each.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/Engine.h"
#include "tests/support/TempDir.h"

namespace vesk::test {

struct CapturedLine {
    rt::LogType type;
    std::string text;
};

// Collects every line the engine console lets through.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    std::vector<CapturedLine> Lines() const;
    bool Contains(std::string_view fragment) const;
    std::size_t Count(rt::LogType type) const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<CapturedLine> m_lines;
};

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    rt::Engine& engine() { return rt::Engine::Get(); }
    rt::Clock& clock() { return engine().clock(); }
    // Advance the manual clock by dt and run one frame, `frames` times.
    void Step(std::chrono::microseconds dt = std::chrono::microseconds(16'667), int frames = 1) {
        engine().loop().Step(dt, frames);
    }
    // Switches the framework log on (GlobalTools::bIsOpenDebugLog, LogUtils::Init)
    // and forgets what the console caught so far.
    void OpenDebugLog();

    TempDir m_root;
    std::string m_shipped;
    std::string m_writable;
    std::string m_appData;
    ConsoleCapture m_console;
};

}  // namespace vesk::test
