// VirtualStageManager: the coarse phase of the game (init, login, play).
// Entering another stage unloads every resource of the class PersistStage,
// whatever its references.
//
// Thread rule: main thread only.
#pragma once

#include <string_view>

#include "framework/core/Singleton.h"

namespace Engine::Framework {

enum class E_VirtualStage : int { None = 0, Init = 1, Login = 2, Play = 3 };

std::string_view ToString(E_VirtualStage stage);

class VirtualStageManager : public Singleton<VirtualStageManager> {
public:
    // Nothing when `stage` is the current one.
    void EnterStage(E_VirtualStage stage);
    E_VirtualStage VirtualStage() const { return m_VirtualStage; }
    // Back to None without clearing anything.
    void Release() { m_VirtualStage = E_VirtualStage::None; }

private:
    E_VirtualStage m_VirtualStage = E_VirtualStage::None;
};

}  // namespace Engine::Framework
