/*
 * Holds one process-wide CA file path behind a mutex; the getter returns a copy, so a caller's
 * string survives a later set from another thread.
 */
#include "framework/net/NetSettings.h"

#include <utility>

#include "framework/platform/BuildConfig.h"

namespace Engine::Framework {

std::mutex NetSettings::m_mutex;
std::string NetSettings::m_extraCaFile = BuildConfig::kExtraCaFile;

std::string NetSettings::ExtraCaFile() {
    std::lock_guard lock(m_mutex);
    return m_extraCaFile;
}

void NetSettings::SetExtraCaFile(std::string path) {
    std::lock_guard lock(m_mutex);
    m_extraCaFile = std::move(path);
}

}  // namespace Engine::Framework
