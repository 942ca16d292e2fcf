/*
 * Starts the game-side services under a simulated Android profile, then pumps them together with
 * the event report manager and the engine loop, one frame per call.
 */
#include "tests/support/EventReportServices.h"

#include <chrono>

#include "framework/data/GameVersionManager.h"
#include "framework/platform/PlatformManager.h"
#include "framework/platform/SystemInfoManager.h"
#include "framework/report/EventReportManager.h"
#include "framework/report/ServerNetManager.h"
#include "runtime/DeviceInfo.h"
#include "runtime/Engine.h"

namespace vesk::test {

using namespace Engine::Framework;

void StartEventReportServices(const std::string& gameServerBase) {
    // The profile is in place before the managers' Init calls run.
    rt::DeviceInfo::Settings().profile = rt::DeviceProfile::AndroidSim;
    GameVersionManager::Instance().Init();
    PlatformManager::Instance().Init();
    SystemInfoManager::Instance().Init();
    Net::ServerNetManager::Instance().Init();
    Net::ServerNetManager::Instance().SetRemoteServerGameAddress(gameServerBase);
}

void EventReportFrame() {
    EventReportManager::Instance().Update();
    Net::ServerNetManager::Instance().Update();
    // A zero step runs an engine frame without moving a manual clock forward.
    rt::Engine::Get().loop().Step(std::chrono::microseconds(0));
}

}  // namespace vesk::test
