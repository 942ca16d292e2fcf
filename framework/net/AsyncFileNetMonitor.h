// AsyncFileNetMonitor: the speed and progress figures of one download manager.
//
// Two measuring windows (the last whole second and the last whole minute)
// and, per priority, the count and expected size of the files added and
// completed, plus the bytes received so far by the attempts under way. The
// lengths counted are the callers' expected lengths, not the bytes received.
//
// Thread rule: main thread only; the workers' byte counts reach it through
// their per-frame update. Times are TimeTools::TickCount milliseconds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "framework/net/AsyncRequestInfo.h"

namespace Engine::Framework::Net {

class AsyncFileManager;

// One measuring window.
struct SpeedInfo {
    std::int64_t bytes = 0;          // received in the current window
    std::int64_t lastBytes = 0;      // received in the last whole window
    std::int64_t lastCheckTime = 0;  // tick (ms) at which the current window began
    int checkInterval = 0;           // window length in ms

    // Starts a new window when more than checkInterval ms have passed since
    // the current one began. A pure function of the tick passed in.
    void Roll(std::int64_t now);
};

// The figures of one priority.
struct AFileInfo {
    int addCount = 0;              // files added and not taken out
    int loadedCount = 0;           // files completed
    std::int64_t totalBytes = 0;   // expected lengths of the added files
    std::int64_t loadedBytes = 0;  // expected lengths of the completed files
};

class AsyncFileNetMonitor {
public:
    static constexpr int kPerSecondInterval = 1000;   // ms
    static constexpr int kPerMinuteInterval = 60000;  // ms

    // REQUIRES: manager outlives the monitor (the manager owns it).
    explicit AsyncFileNetMonitor(const AsyncFileManager& manager);

    void Start();
    void Stop();
    void Reset();
    void Update();

    void OnBytesLoaded(const std::string& url, std::int64_t frameLoaded, std::int64_t fileLoaded,
                       std::int64_t fileLength);
    void AddFile(E_AsyncFilePriority type, const std::string& url, std::int64_t fileLength);
    void RemoveFile(E_AsyncFilePriority type, const std::string& url, std::int64_t fileLength);
    void OnFileLoaded(E_AsyncFilePriority type, const std::string& url, std::int64_t fileLength);
    // Zeroes the figures of UI and above; Normal stays.
    void ClearGroup();

    int GetPerSecondSpeed() const;         // bytes in the last whole second
    int GetPerMinuteAverageSpeed() const;  // bytes per second over the last whole minute
    std::int64_t GetLoadedBytes(E_AsyncFilePriority priority) const;
    std::int64_t GetTotalBytes(E_AsyncFilePriority priority) const;
    int GetTotalCount(E_AsyncFilePriority priority) const;
    int GetLoadedCount(E_AsyncFilePriority priority) const;
    // A fraction from 0 to 1.
    float GetLoadingPercent(E_AsyncFilePriority priority) const;

    bool IsRunning = false;
    double StartTime = 0.0;  // real-time seconds since start-up when loading last started

private:
    const AFileInfo* Find(E_AsyncFilePriority priority) const;

    const AsyncFileManager& AsyncManager;
    SpeedInfo m_PerSecondSpeed;
    SpeedInfo m_PerMinuteSpeed;
    std::unordered_map<std::string, std::int64_t>
        m_FrameDict;  // url → bytes of its current attempt
    std::map<E_AsyncFilePriority, AFileInfo> m_FileDict;
};

}  // namespace Engine::Framework::Net
