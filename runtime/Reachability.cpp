/*
 * Reports the kind of network available by listing the machine's interfaces on each call, without
 * caching, unless Force has set an override. Current checks that override first; FromInterfaces
 * ignores it. The answer reflects interface state only and does not show that a remote host
 * responds.
 */
#include "runtime/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <atomic>

namespace rt {
namespace {

// Must differ from every enumerator's integer value, or forcing that one would read as no
// override.
constexpr int kNotForced = -1;
std::atomic<int> g_forced{kNotForced};

}  // namespace

NetworkReachability Reachability::Current() {
    // Loaded once so that the test and the cast see the same value; it guards no other data, so
    // relaxed order is enough.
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
    bool lan = false;
    bool carrier = false;
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        // Only an interface that is up, running and holds an IP address carries traffic.
        const unsigned flags = it->ifa_flags;
        // ifa_addr may be null, so it is tested before the family is read through it.
        if (it->ifa_addr == nullptr || (flags & IFF_UP) == 0 || (flags & IFF_RUNNING) == 0 ||
            (flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        const int family = it->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) {
            continue;
        }
        if (IsCarrierInterface(it->ifa_name != nullptr ? it->ifa_name : "")) {
            carrier = true;
        } else {
            lan = true;
        }
    }
    // The interface names live in this list, so it is freed only after the loop.
    freeifaddrs(list);
    // A local network wins when both kinds are up.
    if (lan) {
        return NetworkReachability::ReachableViaLocalAreaNetwork;
    }
    return carrier ? NetworkReachability::ReachableViaCarrierDataNetwork
                   : NetworkReachability::NotReachable;
}

bool Reachability::IsCarrierInterface(std::string_view name) {
    // Mobile-data modems as Linux and Android name them.
    for (const std::string_view prefix : {"wwan", "rmnet", "ccmni", "ppp", "pdp", "usb_rmnet"}) {
        // substr stops at the end of a shorter name, so "pp" simply fails to match while "ppp0"
        // matches.
        if (name.substr(0, prefix.size()) == prefix) {
            return true;
        }
    }
    return false;
}

}  // namespace rt
