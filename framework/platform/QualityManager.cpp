/*
 * Keeps a copy of the engine's quality level and announces changes made through SetQualityLevel.
 */
#include "framework/platform/QualityManager.h"

#include "runtime/QualitySettings.h"

namespace Engine::Framework {

void QualityManager::Init() {
    QualityLevel = GetEngineQualityLevel();
}

void QualityManager::SetQualityLevel(int qualityLevel) {
    if (qualityLevel == QualityLevel) {
        return;
    }
    // Stored before the event runs, so a handler that sets the same level again returns at the
    // check above instead of recursing.
    QualityLevel = qualityLevel;
    SetEngineQualityLevel(qualityLevel);
    if (EventQualityChanged) {
        EventQualityChanged(qualityLevel);
    }
}

int QualityManager::GetEngineQualityLevel() {
    return rt::QualitySettings::GetQualityLevel();
}

void QualityManager::SetEngineQualityLevel(int qualityLevel) {
    rt::QualitySettings::SetQualityLevel(qualityLevel);
}

}  // namespace Engine::Framework
