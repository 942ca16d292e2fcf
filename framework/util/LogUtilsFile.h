// LogUtilsFile: appends whole lines to a plain-text log file on desktop
// development platforms ("TesselLog.log" in the parent of the application
// data folder); on other platforms it opens nothing and LogFile does nothing.
//
// Thread rule: LogFile may be called from any thread (lines are serialised).
#pragma once

#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

namespace Engine::Framework {

class LogUtilsFile {
public:
    // Throws std::runtime_error when the file cannot be opened.
    LogUtilsFile();
    LogUtilsFile(const LogUtilsFile&) = delete;
    LogUtilsFile& operator=(const LogUtilsFile&) = delete;
    ~LogUtilsFile();

    void LogFile(std::string_view logString);
    bool IsOpen() const { return m_aFile.is_open(); }
    const std::string& path() const { return m_path; }

    // The file's path for the running platform, or empty where none is kept.
    static std::string PathForPlatform();

private:
    std::mutex m_mutex;
    std::string m_path;
    std::ofstream m_aFile;  // guarded by m_mutex; UTF-8 text, no byte-order mark
};

}  // namespace Engine::Framework
