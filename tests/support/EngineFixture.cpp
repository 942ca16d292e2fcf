/*
 * Collects engine console lines into a mutex-guarded list and sets up the engine around each test.
 * The console calls the sink that ConsoleCapture installs, and the query methods lock the same
 * mutex before reading the list. SetUp makes three folders under the temp root before it points
 * the application's paths at them, and TearDown ends a loop that is still playing.
 */
#include "tests/support/EngineFixture.h"

#include <filesystem>

#include "framework/platform/GlobalTools.h"
#include "framework/util/LogUtils.h"

namespace vesk::test {

ConsoleCapture::ConsoleCapture() {
    rt::Engine::Get().console().SetSink([this](rt::LogType type, std::string_view text) {
        std::lock_guard lock(m_mutex);
        m_lines.push_back({type, std::string(text)});
    });
}

ConsoleCapture::~ConsoleCapture() {
    // The sink holds this, so it must be gone before the mutex and the list it writes to are
    // destroyed.
    rt::Engine::Get().console().SetSink(nullptr);
}

std::vector<CapturedLine> ConsoleCapture::Lines() const {
    std::lock_guard lock(m_mutex);
    // The copy is made under the lock, so a caller can walk it while new lines arrive.
    return m_lines;
}

bool ConsoleCapture::Contains(std::string_view fragment) const {
    std::lock_guard lock(m_mutex);
    for (const auto& line : m_lines) {
        if (line.text.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::size_t ConsoleCapture::Count(rt::LogType type) const {
    std::lock_guard lock(m_mutex);
    std::size_t n = 0;
    for (const auto& line : m_lines) {
        n += line.type == type ? 1 : 0;
    }
    return n;
}

void ConsoleCapture::Clear() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

void EngineFixture::SetUp() {
    clock().SetManual(true);
    m_shipped = (m_root.path() / "shipped").string();
    m_writable = (m_root.path() / "writable").string();
    m_appData = (m_root.path() / "appdata").string();
    for (const auto& dir : {m_shipped, m_writable, m_appData}) {
        std::filesystem::create_directories(dir);
    }
    rt::Application& app = engine().application();
    app.streamingAssetsPath = m_shipped;
    app.persistentDataPath = m_writable;
    app.dataPath = m_appData;
}

void EngineFixture::OpenDebugLog() {
    Engine::Framework::GlobalTools::bIsOpenDebugLog = true;
    Engine::Framework::LogUtils::Init();
    m_console.Clear();
}

void EngineFixture::TearDown() {
    if (engine().application().isPlaying()) {
        engine().loop().Quit();
    }
}

}  // namespace vesk::test
