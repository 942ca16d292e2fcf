#include "runtime/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <atomic>

namespace rt {
namespace {

constexpr int kNotForced = -1;
std::atomic<int> g_forced{kNotForced};

}  // namespace

NetworkReachability Reachability::Current() {
    const int forced = g_forced.load(std::memory_order_relaxed);
    if (forced != kNotForced) {
        return static_cast<NetworkReachability>(forced);
    }
    return FromInterfaces();
}

void Reachability::Force(std::optional<NetworkReachability> value) {
    g_forced.store(value ? static_cast<int>(*value) : kNotForced, std::memory_order_relaxed);
}

std::optional<NetworkReachability> Reachability::Parse(std::string_view text) {
    if (text == "none")
        return NetworkReachability::NotReachable;
    if (text == "carrier")
        return NetworkReachability::ReachableViaCarrierDataNetwork;
    if (text == "lan")
        return NetworkReachability::ReachableViaLocalAreaNetwork;
    return std::nullopt;
}

NetworkReachability Reachability::FromInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return NetworkReachability::NotReachable;
    }
    bool up = false;
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        if (it->ifa_addr != nullptr && (it->ifa_flags & IFF_UP) != 0 &&
            (it->ifa_flags & IFF_LOOPBACK) == 0) {
            up = true;
            break;
        }
    }
    freeifaddrs(list);
    return up ? NetworkReachability::ReachableViaLocalAreaNetwork
              : NetworkReachability::NotReachable;
}

}  // namespace rt
