#include "framework/platform/TimeTools.h"

#include "runtime/Engine.h"
#include "runtime/Reachability.h"

namespace Engine::Framework {

std::int64_t TimeTools::TickCount() {
    return rt::Engine::Get().clock().TickCountMs();
}

void TimeTools::SetServerTime(int serverTime) {
    // Both values change together only from the thread that sets them; readers
    // on other threads may see one update before the other for an instant,
    // which shifts the server clock by the ticks in between and nothing more.
    m_serverTime.store(static_cast<std::int64_t>(serverTime) * 1000);
    m_setServerTimeTickCount.store(TickCount());
}

std::int64_t TimeTools::ServerTime() {
    return m_serverTime.load() + TickCount() - m_setServerTimeTickCount.load();
}

bool TimeTools::IsNetworkWifiState() {
    return rt::Reachability::Current() == rt::NetworkReachability::ReachableViaLocalAreaNetwork;
}

}  // namespace Engine::Framework
