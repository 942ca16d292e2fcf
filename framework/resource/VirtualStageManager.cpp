/*
 * Tracks the current game stage and, on a real change, has the resource manager clear the
 * stage-bound resources.
 */
#include "framework/resource/VirtualStageManager.h"

#include <string>

#include "framework/resource/ResourceManagerBasic.h"
#include "framework/util/LogUtils.h"

namespace Engine::Framework {

std::string_view ToString(E_VirtualStage stage) {
    switch (stage) {
        case E_VirtualStage::None:
            return "None";
        case E_VirtualStage::Init:
            return "Init";
        case E_VirtualStage::Login:
            return "Login";
        case E_VirtualStage::Play:
            return "Play";
    }
    // Reached only by a number cast to the enum that matches no enumerator.
    return "Unknown";
}

void VirtualStageManager::EnterStage(E_VirtualStage stage) {
    if (stage == m_VirtualStage) {
        return;
    }
    // Set before the clear, so callbacks run by the unloads see the new stage, and entering it
    // again from one does nothing.
    m_VirtualStage = stage;
    LogUtils::LogError("<color=green>" + std::string(37, 'X') + " " + std::string(ToString(stage)) +
                       " " + std::string(32, 'X') + "</color>");
    ResourceManager::Instance().ClearResourceByType(E_ResourcePersistType::PersistStage);
}

}  // namespace Engine::Framework
