/*
 * Sends log lines to the engine console and, once a log file is open, to that file as well, behind
 * one atomic switch. Plain and formatted calls meet in Write; exception reports add a console
 * report of their own.
 */
#include "framework/util/LogUtils.h"

#include <cstdio>

#include "base/StackTrace.h"
#include "framework/util/LogUtilsFile.h"
#include "runtime/Engine.h"

namespace Engine::Framework {

std::mutex LogUtils::m_fileMutex;
std::shared_ptr<LogUtilsFile> LogUtils::logFile;

void LogUtils::Init(bool isOpenDebugLog) {
    const bool on = isOpenDebugLog;
    m_isOpenDebugLog.store(on);
    rt::Console& console = rt::Engine::Get().console();
    console.SetEnabled(on);
    console.Log(std::string("################################################################## "
                            "m_isOpenDebugLog:") +
                (on ? "True" : "False"));
    if (on) {
        // Built before the lock is taken, so opening the file holds up no logging thread and an
        // exception leaves the earlier pointer in place.
        auto file = std::make_shared<LogUtilsFile>();
        std::lock_guard lock(m_fileMutex);
        logFile = std::move(file);
    }
}

std::string LogUtils::Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A line feed becomes the four characters \x0a. The backslash is escaped too, so a literal
        // "\x0a" in the input stays distinguishable; UTF-8 bytes from 0x80 up pass unchanged.
        if (byte < 0x20 || byte == 0x7f || c == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

void LogUtils::Write(rt::LogType type, std::string_view message) {
    if (!IsOn()) {
        return;
    }
    rt::Engine::Get().console().Log(type, message);
    std::shared_ptr<LogUtilsFile> file;
    {
        // Copying the pointer keeps the file object alive if Init replaces it meanwhile, and lets
        // the write run outside this lock.
        std::lock_guard lock(m_fileMutex);
        file = logFile;
    }
    if (file) {
        file->LogFile(message);
    }
}

void LogUtils::ReportException(std::string_view text, std::string_view trace) {
    if (IsOn()) {
        Write(rt::LogType::Error,
              FormatMessage("[exception]exception={0},stacktrace={1}", text, trace));
        Write(rt::LogType::Error, trace);
    }
    // The report itself is not gated by the switch; the console drops it when disabled.
    rt::Engine::Get().console().LogException(text, trace);
}

bool LogUtils::LogIfFailed(const rt::Status& status, std::string_view context) {
    if (!status.ok()) {
        LogError(status.WithContext(context).message());
    }
    return status.ok();
}

void LogUtils::LogException(const std::exception& e) {
    // The trace is taken here, so it shows where the exception was logged, not where it was
    // thrown.
    ReportException(e.what(), rt::CurrentStackTrace(2));
}

void LogUtils::LogException(std::exception_ptr e) {
    if (!e) {
        return;
    }
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        LogException(ex);
    } catch (...) {
        ReportException("unknown exception", rt::CurrentStackTrace(2));
    }
}

}  // namespace Engine::Framework
