// LogUtils: the one logging facade of the framework.
//
// Three severities and exception reports go to the engine console (and the
// log file on desktop development platforms). One switch, handed to Init by
// the caller (GlobalTools::bIsOpenDebugLog: the build switches sit in a higher
// layer), silences all of it: while it is off a call returns before
// formatting anything, so a malformed format costs and raises nothing. Before
// the first Init the switch is off.
//
// Formats use positional placeholders "{0}", "{1}", ...; a malformed format
// with the switch on throws fmt::format_error to the caller.
//
// Thread rule: the logging calls may be made from any thread; Init from the
// main thread only.
#pragma once

#include <fmt/format.h>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/Status.h"
#include "runtime/Console.h"

namespace Engine::Framework {

class LogUtilsFile;

class LogUtils {
public:
    // Copies isOpenDebugLog, switches the engine console to match, sends the
    // banner line and (switch on) opens the log file. Each call repeats all
    // steps; a failure to open the log file propagates to the caller.
    static void Init(bool isOpenDebugLog);
    // The debug-log switch (not a platform test).
    static bool IsEditor() { return IsOn(); }

    static void Log(std::string_view message) { Write(rt::LogType::Log, message); }
    static void LogWarning(std::string_view message) { Write(rt::LogType::Warning, message); }
    static void LogError(std::string_view message) { Write(rt::LogType::Error, message); }

    // Formatted forms; a null format writes "(no message)".
    template <typename... Args>
    requires(sizeof...(Args) > 0) static void Log(const char* format, const Args&... args) {
        WriteFormatted(rt::LogType::Log, format, args...);
    }
    template <typename... Args>
    requires(sizeof...(Args) > 0) static void LogWarning(const char* format, const Args&... args) {
        WriteFormatted(rt::LogType::Warning, format, args...);
    }
    template <typename... Args>
    requires(sizeof...(Args) > 0) static void LogError(const char* format, const Args&... args) {
        WriteFormatted(rt::LogType::Error, format, args...);
    }

    // For the bool-and-log interfaces that wrap a Status: true on success;
    // a failure writes one error line, "<context>: <message>" (the message
    // alone when context is empty), and gives false.
    [[nodiscard]] static bool LogIfFailed(const rt::Status& status, std::string_view context = {});

    // Two error lines (the report with text and trace, then the trace alone)
    // and one exception report to the console.
    static void LogException(const std::exception& e);
    static void LogException(std::exception_ptr e);

    static bool IsOn() { return m_isOpenDebugLog.load(std::memory_order_relaxed); }

    // The text with every control character (and the backslash) written as
    // \xNN. Every text that came from outside (a server's answer, a header,
    // an address from a record, a request path) goes through it before it is
    // logged or printed, so it can neither forge a line nor drive a terminal.
    static std::string Printable(std::string_view text);

    // The text of a formatted form, as the log line would carry it.
    template <typename... Args>
    static std::string FormatMessage(const char* format, const Args&... args) {
        if (format == nullptr) {
            return "(no message)";
        }
        return fmt::vformat(format, fmt::make_format_args(args...));
    }

private:
    template <typename... Args>
    static void WriteFormatted(rt::LogType type, const char* format, const Args&... args) {
        if (!IsOn()) {
            return;
        }
        Write(type, FormatMessage(format, args...));
    }
    static void Write(rt::LogType type, std::string_view message);
    static void ReportException(std::string_view text, std::string_view trace);

    static inline std::atomic<bool> m_isOpenDebugLog{false};
    static std::mutex m_fileMutex;
    static std::shared_ptr<LogUtilsFile> logFile;  // guarded by m_fileMutex
};

}  // namespace Engine::Framework
