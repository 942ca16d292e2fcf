// The values of the build switches per build configuration. A release build
// has every switch off; the development build (what the README's main job
// runs) and the test build have the debug switches and the local servers on.
#pragma once

namespace Engine::Framework::BuildConfig {

#if defined(VESK_CONFIG_RELEASE)
inline constexpr bool kDebugMode = false;
inline constexpr bool kOpenDebugLog = false;
inline constexpr bool kUseDevelopServer = false;
inline constexpr bool kUseLocalServer = false;
inline constexpr const char* kName = "release";
#else
inline constexpr bool kDebugMode = true;
inline constexpr bool kOpenDebugLog = true;
// Local servers are chosen only among the development ones, so both are on.
inline constexpr bool kUseDevelopServer = true;
inline constexpr bool kUseLocalServer = true;
#if defined(VESK_CONFIG_TEST)
inline constexpr const char* kName = "test";
#else
inline constexpr const char* kName = "development";
#endif
#endif

// Analytics endpoints (HTTPS, path "/dt/api/event/log"). Development and
// test builds point both at loopback, where `vesk events tail` can listen.
#if defined(VESK_CONFIG_RELEASE)
inline constexpr const char* kBiTestAddress = "https://bi-test.tessel.lumenfold.com/dt/api/event/log";
inline constexpr const char* kBiPublishAddress = "https://bi.tessel.lumenfold.com/dt/api/event/log";
#else
inline constexpr const char* kBiTestAddress = "https://localhost:6680/dt/api/event/log";
inline constexpr const char* kBiPublishAddress = "https://localhost:6680/dt/api/event/log";
#endif

// Hosts of the version and game servers (ports and path are fixed by the
// client). The published and development hosts are the studio's; the local
// ones are a server on the developer's own machine, reached over loopback.
inline constexpr const char* kVersionServerHostPublish = "version.tessel.lumenfold.com";
inline constexpr const char* kVersionServerHostDevelop = "version-dev.tessel.lumenfold.com";
inline constexpr const char* kVersionServerHostLocal = "localhost";
inline constexpr const char* kGameServerHostPublish = "game.tessel.lumenfold.com";
inline constexpr const char* kGameServerHostDevelop = "game-dev.tessel.lumenfold.com";
inline constexpr const char* kGameServerHostLocal = "localhost";

// Only test builds may change a switch at run time, so tests can exercise
// both states; everywhere else the switches are constants.
#if defined(VESK_CONFIG_TEST)
inline constexpr bool kSwitchesMutable = true;
#else
inline constexpr bool kSwitchesMutable = false;
#endif

// A PEM file of extra certificate authorities trusted by the HTTPS clients of
// the framework (downloads and web requests) in addition to the system trust
// store; empty for none. A studio's staging CDN with its own CA names it here;
// the host hands it to rt::HttpSettings at start-up; tests set that directly.
inline constexpr const char* kExtraCaFile = "";

}  // namespace Engine::Framework::BuildConfig
