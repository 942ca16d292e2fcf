/*
 * Keeps download totals per priority and measures throughput over two fixed windows. Byte reports
 * feed both window counters and the latest count per url, while file events adjust the sums in
 * m_FileDict. Update closes a window once it has expired, so the speed getters show finished
 * windows and the progress getters read current sums. Loaded bytes combine the completed files
 * with the urls that AsyncManager currently assigns to the priority asked for.
 */
#include "framework/net/AsyncFileNetMonitor.h"

#include <algorithm>

#include "framework/net/AsyncFileManager.h"
#include "framework/platform/TimeTools.h"
#include "runtime/Engine.h"

namespace Engine::Framework::Net {

// The comparison is strict: with a 1000 ms window begun at 5000, tick 6000 changes nothing and
// 6001 closes it. A late call puts everything received since the window began into lastBytes,
// unscaled.
void SpeedInfo::Roll(std::int64_t now) {
    if (now - lastCheckTime > checkInterval) {
        lastBytes = bytes;
        bytes = 0;
        lastCheckTime = now;
    }
}

AsyncFileNetMonitor::AsyncFileNetMonitor(const AsyncFileManager& manager) : AsyncManager(manager) {
    Reset();
}

void AsyncFileNetMonitor::Start() {
    StartTime = rt::Time::realtimeSinceStartup();
    IsRunning = true;
}

void AsyncFileNetMonitor::Stop() {
    IsRunning = false;
}

// Also gives the windows their lengths, which default to 0; IsRunning and StartTime stay as they
// are.
void AsyncFileNetMonitor::Reset() {
    m_FrameDict.clear();
    m_FileDict.clear();
    m_PerSecondSpeed = SpeedInfo{0, 0, 0, kPerSecondInterval};
    m_PerMinuteSpeed = SpeedInfo{0, 0, 0, kPerMinuteInterval};
}

void AsyncFileNetMonitor::Update() {
    // Only the rolling stops here: OnBytesLoaded still counts while IsRunning is false, and the
    // speed getters keep their last values.
    if (!IsRunning) {
        return;
    }
    const std::int64_t now = TimeTools::TickCount();
    m_PerSecondSpeed.Roll(now);
    m_PerMinuteSpeed.Roll(now);
}

void AsyncFileNetMonitor::OnBytesLoaded(const std::string& url, std::int64_t frameLoaded,
                                        std::int64_t fileLoaded, std::int64_t /*fileLength*/) {
    // fileLoaded is a running total, so it replaces the entry, while frameLoaded is an increment
    // and is added.
    m_FrameDict[url] = fileLoaded;
    m_PerSecondSpeed.bytes += frameLoaded;
    m_PerMinuteSpeed.bytes += frameLoaded;
}

void AsyncFileNetMonitor::AddFile(E_AsyncFilePriority type, const std::string& /*url*/,
                                  std::int64_t fileLength) {
    AFileInfo& info = m_FileDict[type];
    ++info.addCount;
    info.totalBytes += fileLength;
}

// Must get the type and length given to AddFile, as the url is not used to look them up.
void AsyncFileNetMonitor::RemoveFile(E_AsyncFilePriority type, const std::string& /*url*/,
                                     std::int64_t fileLength) {
    AFileInfo& info = m_FileDict[type];
    --info.addCount;
    info.totalBytes -= fileLength;
}

void AsyncFileNetMonitor::OnFileLoaded(E_AsyncFilePriority type, const std::string& /*url*/,
                                       std::int64_t fileLength) {
    AFileInfo& info = m_FileDict[type];
    ++info.loadedCount;
    info.loadedBytes += fileLength;
}

void AsyncFileNetMonitor::ClearGroup() {
    for (auto& [priority, info] : m_FileDict) {
        if (priority >= E_AsyncFilePriority::UI) {
            info = AFileInfo{};
        }
    }
}

int AsyncFileNetMonitor::GetPerSecondSpeed() const {
    return static_cast<int>(m_PerSecondSpeed.lastBytes);
}

int AsyncFileNetMonitor::GetPerMinuteAverageSpeed() const {
    return static_cast<int>(m_PerMinuteSpeed.lastBytes / 60);
}

const AFileInfo* AsyncFileNetMonitor::Find(E_AsyncFilePriority priority) const {
    const auto it = m_FileDict.find(priority);
    return it == m_FileDict.end() ? nullptr : &it->second;
}

std::int64_t AsyncFileNetMonitor::GetLoadedBytes(E_AsyncFilePriority priority) const {
    // Without this exit, urls the manager types as None would be summed.
    if (priority == E_AsyncFilePriority::None) {
        return 0;
    }
    std::int64_t loaded = 0;
    for (const auto& [url, bytes] : m_FrameDict) {
        if (AsyncManager.GetRequestType(url) == priority) {
            loaded += bytes;
        }
    }
    const AFileInfo* info = Find(priority);
    return loaded + (info != nullptr ? info->loadedBytes : 0);
}

std::int64_t AsyncFileNetMonitor::GetTotalBytes(E_AsyncFilePriority priority) const {
    const AFileInfo* info = Find(priority);
    return info != nullptr ? info->totalBytes : 0;
}

int AsyncFileNetMonitor::GetTotalCount(E_AsyncFilePriority priority) const {
    const AFileInfo* info = Find(priority);
    return info != nullptr ? info->addCount : 0;
}

int AsyncFileNetMonitor::GetLoadedCount(E_AsyncFilePriority priority) const {
    const AFileInfo* info = Find(priority);
    return info != nullptr ? info->loadedCount : 0;
}

float AsyncFileNetMonitor::GetLoadingPercent(E_AsyncFilePriority priority) const {
    // The floor of 1 avoids dividing by zero when nothing was added; 300 loaded of 1200 gives
    // 0.25.
    const std::int64_t total = std::max<std::int64_t>(GetTotalBytes(priority), 1);
    return static_cast<float>(GetLoadedBytes(priority)) / static_cast<float>(total);
}

}  // namespace Engine::Framework::Net
