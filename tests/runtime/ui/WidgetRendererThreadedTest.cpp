// Log lines from another thread erase the terminal block while the main
// thread redraws it; the console's lock keeps the two apart.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "runtime/GameObject.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/WidgetRenderer.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

class WidgetRendererThreaded : public vesk::test::EngineFixture {};

TEST_F(WidgetRendererThreaded, LogLinesFromAnotherThreadNeverSplitTheBlock) {
    engine().application().SetPlaying(true);
    rt::GameObject& root = rt::GameObject::Create("window");
    rt::Text& text = root.AddComponent<rt::Text>();
    std::mutex
        outMutex;  // the output is written under the console lock; this guards the test's copy
    std::string out;
    rt::WidgetRenderer::Options options;
    options.mode = rt::WidgetRenderer::Mode::Terminal;
    options.width = 80;
    options.output = [&](std::string_view s) {
        std::lock_guard lock(outMutex);
        out += s;
    };
    rt::GameObject::Create("renderer").AddComponent<rt::WidgetRenderer>(std::move(options));
    engine().console().SetSink([&](rt::LogType, std::string_view line) {
        std::lock_guard lock(outMutex);
        out += "LOG ";
        out += line;
        out += "\n";
    });
    std::atomic<bool> stop{false};
    std::atomic<int> logged{0};
    std::thread logger([&] {
        for (int i = 0; !stop.load(); ++i) {
            engine().console().Log("line " + std::to_string(i));
            ++logged;
        }
    });
    // Frames go on until the other thread has logged a good number of lines.
    for (int frame = 0; frame < 200 || logged.load() < 200; ++frame) {
        text.text = "frame " + std::to_string(frame);
        Step(std::chrono::milliseconds(100));
    }
    stop = true;
    logger.join();
    // A log line follows an erase or another log line, never a line of a
    // block still on screen.
    std::lock_guard lock(outMutex);
    int logLines = 0;
    for (std::size_t at = out.find("LOG "); at != std::string::npos;
         at = out.find("LOG ", at + 1)) {
        ++logLines;
        if (at == 0 || out.compare(at - 3, 3, "\x1b[J") == 0) {
            continue;
        }
        ASSERT_EQ(out[at - 1], '\n');
        const std::size_t previous = out.rfind('\n', at - 2);
        const std::size_t from = previous == std::string::npos ? 0 : previous + 1;
        const std::string line = out.substr(from, at - from);
        const std::size_t logAt = line.find("LOG ");
        ASSERT_TRUE(logAt == 0 ||
                    (logAt != std::string::npos && line.compare(logAt - 3, 3, "\x1b[J") == 0))
            << line;
    }
    EXPECT_GT(logLines, 0);
    EXPECT_NE(out.find("\x1b[1F\x1b[J"), std::string::npos);
}

}  // namespace
