// TimeTools: the millisecond tick count that every release timer and end
// time of the framework is measured with, and a server clock derived from it.
//
// The tick count is the runtime clock's milliseconds since start-up, kept in
// 64 bits: it is never negative and a tick plus any duration the framework
// uses cannot overflow.
//
// Thread rule: TickCount, SetServerTime and ServerTime may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace Engine::Framework {

class TimeTools {
public:
    static std::int64_t TickCount();
    // serverTime: seconds.
    static void SetServerTime(int serverTime);
    // Milliseconds: the last server time plus the ticks elapsed since it was set.
    static std::int64_t ServerTime();
    // True when the engine reports reachability through a local area network.
    static bool IsNetworkWifiState();

private:
    static inline std::atomic<std::int64_t> m_serverTime{0};
    static inline std::atomic<std::int64_t> m_setServerTimeTickCount{0};
};

}  // namespace Engine::Framework
