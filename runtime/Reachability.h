// Network reachability as the engine reports it: none, carrier data, or a
// local area network. Read from the machine's interfaces (one that is up,
// running, not loopback and holds an IP address: a mobile-data modem counts
// as carrier, any other as a local network, which wins), unless forced by a
// test or by the host's --reachability flag.
//
// Thread rule: any thread.
#pragma once

#include <optional>
#include <string_view>

namespace rt {

enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

class Reachability {
public:
    static NetworkReachability Current();
    static void Force(std::optional<NetworkReachability> value);
    // Parses "none", "carrier" or "lan".
    static std::optional<NetworkReachability> Parse(std::string_view text);
    static NetworkReachability FromInterfaces();
    // True for the names of mobile-data interfaces ("wwan0", "rmnet_data0", ...).
    static bool IsCarrierInterface(std::string_view name);
};

}  // namespace rt
