// GlobalTools: the build switches of the framework and the store page.
//
// The switches are fixed per build configuration (see BuildConfig.h): in
// release and development builds they are constants; only the test build
// lets tests assign them. Read them from the main thread, or from any thread
// in builds where they are constants.
#pragma once

#include <string>

#include "framework/platform/BuildConfig.h"

#if defined(VESK_CONFIG_TEST)
#define VESK_BUILD_SWITCH inline static bool
#define VESK_BUILD_TEXT inline static std::string
#else
#define VESK_BUILD_SWITCH static constexpr bool
#define VESK_BUILD_TEXT inline static const std::string
#endif

namespace Engine::Framework {

class GlobalTools {
public:
    VESK_BUILD_SWITCH bIsDebugMode = BuildConfig::kDebugMode;
    VESK_BUILD_SWITCH bIsOpenDebugLog = BuildConfig::kOpenDebugLog;
    VESK_BUILD_SWITCH bIsOpenDebugConsole = false;
    VESK_BUILD_SWITCH bIsGray = false;
    VESK_BUILD_SWITCH bIsUseDevelopServer = BuildConfig::kUseDevelopServer;
    VESK_BUILD_SWITCH bIsUseLocalServer = BuildConfig::kUseLocalServer;
    VESK_BUILD_SWITCH bIsRawBundle = false;
    // Offered to the game code; the framework does not read these.
    VESK_BUILD_SWITCH bIsUseCustomIpAddress = false;
    VESK_BUILD_SWITCH bIsRecordCinemaAnimInfo = false;
    VESK_BUILD_SWITCH bIsUseSDK = false;
    VESK_BUILD_SWITCH bIsOpenBIDebugLog = false;
    VESK_BUILD_SWITCH bIsOpenEventReportDebugLog = false;
    VESK_BUILD_TEXT strCustomIpAddress;
    VESK_BUILD_TEXT strCustomPort = "8877";

    static constexpr const char* kStoreUrlPrefix = "market://details?id=";
    static constexpr const char* kStorePackageId = "com.lumenfold.tessel.gp";

    // Opens the store page of the game through the engine's URL service.
    static void OpenAppStore();
};

}  // namespace Engine::Framework
