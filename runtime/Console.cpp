/*
 * Drops messages while logging is off, and otherwise hands each one to the sink under m_mutex,
 * right after the before-line hook. The setters and RunExclusive take the same mutex, so neither
 * sink nor hook can change while a line is being written. The sink is never empty, because the
 * constructor and SetSink both fall back to WriteToStderr.
 */
#include "runtime/Console.h"

#include <cstdio>
#include <utility>

namespace rt {
namespace {

void WriteToStderr(LogType type, std::string_view message) {
    // A string_view need not end in a NUL, so the precision bounds how much is read.
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(LogTypeName(type).size()),
                 LogTypeName(type).data(), static_cast<int>(message.size()), message.data());
}

}  // namespace

std::string_view LogTypeName(LogType type) {
    switch (type) {
        case LogType::Log:
            return "Log";
        case LogType::Warning:
            return "Warning";
        case LogType::Error:
            return "Error";
        case LogType::Exception:
            return "Exception";
        default:
            return "Unknown";
    }
}

Console::Console() : m_sink(WriteToStderr) {}

void Console::Log(LogType type, std::string_view message) {
    if (!IsEnabled()) {
        return;
    }
    std::lock_guard lock(m_mutex);
    if (m_beforeLine) {
        m_beforeLine();
    }
    m_sink(type, message);
}

void Console::LogException(std::string_view what, std::string_view stackTrace) {
    if (!IsEnabled()) {
        return;
    }
    std::string text(what);
    if (!stackTrace.empty()) {
        text += "\n";
        text += stackTrace;
    }
    std::lock_guard lock(m_mutex);
    if (m_beforeLine) {
        m_beforeLine();
    }
    m_sink(LogType::Exception, text);
}

void Console::SetSink(Sink sink) {
    std::lock_guard lock(m_mutex);
    m_sink = sink ? std::move(sink) : Sink(WriteToStderr);
}

void Console::SetBeforeLine(std::function<void()> hook) {
    std::lock_guard lock(m_mutex);
    m_beforeLine = std::move(hook);
}

void Console::RunExclusive(const std::function<void()>& fn) {
    std::lock_guard lock(m_mutex);
    // The mutex is not recursive, so fn must not call back into Log, SetSink or RunExclusive.
    fn();
}

}  // namespace rt
