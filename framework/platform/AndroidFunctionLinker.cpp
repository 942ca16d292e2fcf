/*
 * Answers device queries and performs small actions by calling Android services through an
 * activity handle. Init caches that handle and has to run first; until it succeeds, the methods
 * that use it return 0 or empty text, or do nothing. Opening the store page is the exception: it
 * asks the bridge for the current activity each time. Bridge exceptions are caught inside the
 * store, memory, identifier and version methods, while the vibration and network calls let them
 * through.
 */
#include "framework/platform/AndroidFunctionLinker.h"

#include <cmath>
#include <exception>

#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"

namespace Engine::Framework {

using rt::android::NetworkCapabilities;

void AndroidFunctionLinker::Init() {
    mainActivity = rt::android::AndroidBridge::CurrentActivity();
    if (!mainActivity) {
        LogUtils::LogError("mainActivity init error");
    }
}

void AndroidFunctionLinker::Vibrate() {
    if (!mainActivity) {
        return;
    }
    if (!vibrator) {
        vibrator = mainActivity->getVibrator();
    }
    vibrator->vibrate(kVibrateMilliseconds);
}

// Tests run from general to specific, and the first match decides. No internet capability gives 0
// even on a cellular link, and any non-cellular transport gives 1. On cellular the highest code
// wins: 20 gives 5, else 5 gives 4, else 3 gives 3. Capability 4 counts only when those three are
// absent, so 4 alone gives 2, 3 with 4 gives 3, and none of them gives 0.
int AndroidFunctionLinker::ClassifyNetwork(const NetworkCapabilities& caps) {
    if (!caps.hasCapability(NetworkCapabilities::NET_CAPABILITY_INTERNET)) {
        return 0;
    }
    if (!caps.hasTransport(NetworkCapabilities::TRANSPORT_CELLULAR)) {
        return 1;
    }
    const bool has4 = caps.hasCapability(4);
    const bool has3 = caps.hasCapability(3);
    const bool has5 = caps.hasCapability(5);
    const bool has20 = caps.hasCapability(20);
    if (!has3 && !has5 && !has20) {
        return has4 ? 2 : 0;
    }
    if (has5 || has20) {
        return has20 ? 5 : 4;
    }
    return 3;
}

// Each lookup can come back empty, so each is checked before the next one uses it; every gap reads
// as status 0, the same as no internet.
int AndroidFunctionLinker::GetNetworkStatus() {
    if (!mainActivity) {
        return 0;
    }
    const auto connectivity = mainActivity->getConnectivityManager();
    if (!connectivity) {
        return 0;
    }
    const auto network = connectivity->getActiveNetwork();
    if (!network) {
        return 0;
    }
    const auto caps = connectivity->getNetworkCapabilities(*network);
    if (!caps) {
        return 0;
    }
    return ClassifyNetwork(*caps);
}

void AndroidFunctionLinker::StartStorePage(const std::string& url) const {
    const auto activity = rt::android::AndroidBridge::CurrentActivity();
    if (!activity) {
        throw rt::android::JavaException("java.lang.NullPointerException: currentActivity");
    }
    rt::android::Intent intent{rt::android::Intent::ACTION_VIEW, url + activity->getPackageName()};
    intent.addFlags(rt::android::Intent::FLAG_ACTIVITY_NEW_TASK);
    activity->startActivity(intent);
}

// The first failure is swallowed and only the second is logged. Without an activity both attempts
// throw, which leaves a single log entry.
void AndroidFunctionLinker::GoToMarketReview() {
    try {
        StartStorePage(kMarketUrlPrefix);
    } catch (const std::exception&) {
        // No store app to take "market://": the store's web page in a browser.
        try {
            StartStorePage(kStoreWebUrlPrefix);
        } catch (const std::exception& e) {
            LogUtils::LogError(std::string("GoToMarketReview failed: ") + e.what());
        }
    }
}

std::int64_t AndroidFunctionLinker::GetAvailableMemory() {
    try {
        if (!mainActivity) {
            // Thrown inside the try so that a missing activity takes the same path as a bridge
            // error: one log entry and 0.
            throw rt::android::JavaException("java.lang.NullPointerException: mainActivity");
        }
        rt::android::MemoryInfo info;
        mainActivity->getActivityManager()->getMemoryInfo(info);
        // Bytes to megabytes as the bridge computes it: a float product, truncated.
        const float megabytes = static_cast<float>(info.availMem) * std::ldexp(1.0f, -20);
        return static_cast<std::int64_t>(megabytes);
    } catch (const std::exception& e) {
        LogUtils::LogError(std::string("Error accessing memory info: ") + e.what());
        return 0;
    }
}

std::string AndroidFunctionLinker::GetAndroidId() {
    if (!mainActivity) {
        return {};
    }
    try {
        return rt::android::SettingsSecure::getString(mainActivity->getContentResolver(),
                                                      "android_id");
    } catch (const std::exception&) {
        return {};
    }
}

// A result of 0 means the version is unknown. Only a failed lookup is logged; a missing activity
// returns silently.
int AndroidFunctionLinker::GetAndroidVersionCode() {
    if (!mainActivity) {
        return 0;
    }
    try {
        const std::string& identifier = rt::Engine::Get().application().identifier;
        return mainActivity->getPackageManager().getPackageInfo(identifier, 0).versionCode;
    } catch (const std::exception& e) {
        // Android would raise to the caller; start-up must not stop on it.
        LogUtils::LogError(std::string("GetAndroidVersionCode failed: ") + e.what());
        return 0;
    }
}

std::string AndroidFunctionLinker::GetAndroidAdvertiserId() {
    // The lookup below takes the activity by dereference, so the null check has to come first; the
    // catch cannot stand in for it.
    if (!mainActivity) {
        return {};
    }
    try {
        return rt::android::AdvertisingIdClient::getAdvertisingIdInfo(*mainActivity).getId();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace Engine::Framework
