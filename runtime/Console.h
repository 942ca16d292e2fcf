// Console: the engine's log. Three severities plus exception reports, one
// switch that silences all of them (messages sent while it is off are
// dropped, whoever sends them), and a replaceable sink.
//
// Thread rule: every member may be called from any thread; sink calls are
// serialised by an internal lock.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace rt {

enum class LogType { Log, Warning, Error, Exception };

std::string_view LogTypeName(LogType type);

class Console {
public:
    using Sink = std::function<void(LogType, std::string_view)>;

    Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void Log(LogType type, std::string_view message);
    void Log(std::string_view message) { Log(LogType::Log, message); }
    void LogWarning(std::string_view message) { Log(LogType::Warning, message); }
    void LogError(std::string_view message) { Log(LogType::Error, message); }
    // An exception report: its text and the stack trace at the report.
    void LogException(std::string_view what, std::string_view stackTrace);

    void SetEnabled(bool enabled) { m_enabled.store(enabled, std::memory_order_relaxed); }
    bool IsEnabled() const { return m_enabled.load(std::memory_order_relaxed); }

    // Replaces where lines go. An empty sink restores the default (stderr).
    void SetSink(Sink sink);

    // A terminal display that draws below the log (a status block) keeps its
    // output apart from log lines through these two: the hook runs under the
    // sink lock right before each line reaches the sink (the display erases
    // itself there), and RunExclusive runs its function under the same lock
    // (the display draws there). Neither may log. An empty hook removes it.
    void SetBeforeLine(std::function<void()> hook);
    void RunExclusive(const std::function<void()>& fn);

private:
    std::atomic<bool> m_enabled{true};
    std::mutex m_mutex;
    Sink m_sink;                         // guarded by m_mutex
    std::function<void()> m_beforeLine;  // guarded by m_mutex
};

}  // namespace rt
