// QualityManager: a thin wrapper over the engine's graphics quality level
// with a change event.
//
// Thread rule: main thread only.
#pragma once

#include <functional>

#include "framework/core/Singleton.h"

namespace Engine::Framework {

enum class E_QualityLevel { Lowest = 0, Low = 1, Medium = 2, High = 3 };

class QualityManager : public Singleton<QualityManager> {
public:
    // Called with the new level after SetQualityLevel changed it; may be empty.
    std::function<void(int)> EventQualityChanged;

    // QualityLevel ← the engine's current level.
    void Init();
    int GetQualityLevel() const { return QualityLevel; }
    // Nothing when unchanged; otherwise stores it, sets the engine's level,
    // then runs EventQualityChanged.
    void SetQualityLevel(int qualityLevel);
    static int GetEngineQualityLevel();
    // The engine's level only, without the event.
    static void SetEngineQualityLevel(int qualityLevel);
    void SetEffectLevel(bool /*midOpen*/, bool /*highOpen*/) {}

private:
    int QualityLevel = static_cast<int>(E_QualityLevel::High);
};

}  // namespace Engine::Framework
