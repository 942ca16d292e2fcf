// EndpointOverrides: endpoints the host may put in place of the compiled-in
// ones for development (vesk-launcher --analytics-url, --game-server, --version-server), so a
// build can talk to a local endpoint on any port. Empty: no override.
//
// Thread rule: set by the host before the first frame; read on the main thread.
#pragma once

#include <string>

namespace Engine::Framework {

struct EndpointOverrides {
    // The full analytics upload URL, used instead of the test and published endpoints.
    static inline std::string analyticsUrl;
    // The game server's base address (ending in "/api/v1/"), used instead of
    // the compiled-in game server address.
    static inline std::string gameServerBase;
    // The version server's base address (https, ending in "/"), used instead
    // of the compiled-in version server address.
    static inline std::string versionServerBase;
};

}  // namespace Engine::Framework
