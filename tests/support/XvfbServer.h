// XvfbServer: a real X server without a screen (Debian's Xvfb) on a free
// display, for tests that run programs in a window. Xvfb picks the display
// itself and writes its number on a pipe (-displayfd) once it accepts
// clients; Start waits for that line. The server is stopped on destruction.
// Self-contained (no test framework), so the benchmarks can use it too.
#pragma once

#include <sys/types.h>

#include <string>

namespace vesk::test {

class XvfbServer {
public:
    // The Xvfb binary, or "" when it is not installed.
    static std::string Binary();

    XvfbServer() = default;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer();

    // Starts Xvfb with one screen of width x height pixels; false with a
    // reason when it cannot run here.
    bool Start(std::string& error, int width = 1024, int height = 1024);
    void Stop();
    // ":N" for DISPLAY.
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

}  // namespace vesk::test
