/*
 * Keeps one level for the whole process, derived from memory and processor count at the first read
 * unless a set came before it.
 */
#include "runtime/QualitySettings.h"

#include <algorithm>
#include <optional>

#include "runtime/DeviceInfo.h"

namespace rt {
namespace {

std::optional<int> g_level;  // main thread only; picked on first read

int LevelBelow(int value, int lowest, int low, int medium) {
    if (value < lowest)
        return 0;
    if (value < low)
        return 1;
    if (value < medium)
        return 2;
    return 3;
}

}  // namespace

int QualitySettings::InitialLevelFor(int systemMemoryMB, int processorCount) {
    // 6000 MB allows level 2 and 2 processors allow level 1, so the result is 1.
    return std::min(LevelBelow(systemMemoryMB, 2048, 4096, 8192),
                    LevelBelow(processorCount, 2, 4, 8));
}

int QualitySettings::GetQualityLevel() {
    if (!g_level) {
        g_level = InitialLevelFor(DeviceInfo::SystemMemorySizeMB(), DeviceInfo::ProcessorCount());
    }
    return *g_level;
}

void QualitySettings::SetQualityLevel(int level) {
    // Filling g_level here also stops a later first read from picking a level itself.
    g_level = std::clamp(level, 0, kLevelCount - 1);
}

}  // namespace rt
