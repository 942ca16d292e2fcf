/*
 * Picks the path once at construction, keeps one append stream open for the object's lifetime and
 * writes each message under the mutex. An empty path leaves the stream closed, and that closed
 * state is what turns later LogFile calls into no-ops.
 */
#include "framework/util/LogUtilsFile.h"

#include <stdexcept>

#include "runtime/Engine.h"

namespace Engine::Framework {

std::string LogUtilsFile::PathForPlatform() {
    const rt::Application& app = rt::Engine::Get().application();
    switch (app.platform) {
        case rt::RuntimePlatform::WindowsPlayer:
        case rt::RuntimePlatform::WindowsEditor:
        case rt::RuntimePlatform::OSXEditor:
        // Our Linux host is a desktop development platform too.
        case rt::RuntimePlatform::LinuxPlayer:
        case rt::RuntimePlatform::LinuxEditor:
            return app.dataPath + "/../TesselLog.log";
        default:
            return {};
    }
}

LogUtilsFile::LogUtilsFile() : m_path(PathForPlatform()) {
    if (m_path.empty()) {
        return;
    }
    m_aFile.open(m_path, std::ios::out | std::ios::app | std::ios::binary);
    if (!m_aFile.is_open()) {
        throw std::runtime_error("cannot open log file " + m_path);
    }
}

LogUtilsFile::~LogUtilsFile() {
    std::lock_guard lock(m_mutex);
    if (m_aFile.is_open()) {
        m_aFile.close();
    }
}

void LogUtilsFile::LogFile(std::string_view logString) {
    std::lock_guard lock(m_mutex);
    if (!m_aFile.is_open()) {
        return;
    }
    m_aFile.write(logString.data(), static_cast<std::streamsize>(logString.size()));
    m_aFile.put('\n');
    // Flushing after every line hands it to the operating system at once, so earlier lines survive
    // if the process crashes.
    m_aFile.flush();
}

}  // namespace Engine::Framework
