/*
 * Answers Android-style calls from DeviceInfo's settings, Reachability and the Application object,
 * reading them anew on each call. Callers start at AndroidBridge::CurrentActivity, which hands out
 * a fresh stateless Activity, and take the service objects from it. The vibration log is the one
 * piece of state kept here, shared by every Vibrator. Failures that Android raises as Java
 * exceptions leave as JavaException.
 */
#include "runtime/AndroidBridge.h"

#include <algorithm>

#include "runtime/DeviceInfo.h"
#include "runtime/Engine.h"
#include "base/NoDestructor.h"
#include "runtime/Reachability.h"

namespace rt::android {
namespace {

// Built on first use and, through NoDestructor, not destroyed at exit, so a reference handed out
// by Vibrations() stays valid during shutdown.
std::vector<std::int64_t>& VibrationLog() {
    static NoDestructor<std::vector<std::int64_t>> log;
    return *log;
}

bool Contains(const std::vector<int>& values, int value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// An explicit transport in the settings wins; FromReachability derives one from the current
// reachability, where a carrier network gives Cellular and a value without its own case gives
// None.
SimNetworkTransport EffectiveTransport() {
    const SimNetworkTransport transport = DeviceInfo::Settings().networkTransport;
    if (transport != SimNetworkTransport::FromReachability) {
        return transport;
    }
    switch (Reachability::Current()) {
        case NetworkReachability::ReachableViaLocalAreaNetwork:
            return SimNetworkTransport::Wifi;
        case NetworkReachability::ReachableViaCarrierDataNetwork:
            return SimNetworkTransport::Cellular;
        default:
            return SimNetworkTransport::None;
    }
}

}  // namespace

bool NetworkCapabilities::hasTransport(int transport) const {
    return Contains(m_transports, transport);
}

bool NetworkCapabilities::hasCapability(int capability) const {
    return Contains(m_capabilities, capability);
}

// A network without internet still counts as active, because networkHasInternet is reported as a
// capability and not checked here.
std::optional<Network> ConnectivityManager::getActiveNetwork() const {
    if (EffectiveTransport() == SimNetworkTransport::None) {
        return std::nullopt;
    }
    return Network{};
}

// Describes the transport in effect now, whatever network is passed, so a Network obtained earlier
// can yield nullopt once the transport is None.
std::optional<NetworkCapabilities> ConnectivityManager::getNetworkCapabilities(
    const Network& /*network*/) const {
    const DeviceSettings& settings = DeviceInfo::Settings();
    std::vector<int> capabilities;
    if (settings.networkHasInternet) {
        capabilities.push_back(NetworkCapabilities::NET_CAPABILITY_INTERNET);
    }
    switch (EffectiveTransport()) {
        case SimNetworkTransport::Wifi:
            return NetworkCapabilities({NetworkCapabilities::TRANSPORT_WIFI}, capabilities);
        case SimNetworkTransport::Cellular:
            // Added after the internet capability, if that is present; on Wi-Fi these configured
            // values are left out.
            capabilities.insert(capabilities.end(), settings.cellularCapabilities.begin(),
                                settings.cellularCapabilities.end());
            return NetworkCapabilities({NetworkCapabilities::TRANSPORT_CELLULAR}, capabilities);
        default:
            return std::nullopt;
    }
}

void Vibrator::vibrate(std::int64_t milliseconds) {
    VibrationLog().push_back(milliseconds);
}

void ActivityManager::getMemoryInfo(MemoryInfo& outInfo) const {
    // The test is for presence, so a configured 0 is reported as 0 and not replaced by the
    // machine's figure.
    const auto& configured = DeviceInfo::Settings().availableMemoryBytes;
    outInfo.availMem = configured ? *configured : DeviceInfo::AvailableMemoryBytes();
}

PackageInfo PackageManager::getPackageInfo(const std::string& packageName, int /*flags*/) const {
    if (packageName != Engine::Get().application().identifier) {
        throw JavaException("android.content.pm.PackageManager$NameNotFoundException: " +
                            packageName);
    }
    return PackageInfo{DeviceInfo::Settings().versionCode};
}

std::string Activity::getPackageName() const {
    return Engine::Get().application().identifier;
}

std::shared_ptr<Vibrator> Activity::getVibrator() const {
    return std::make_shared<Vibrator>();
}

std::shared_ptr<ConnectivityManager> Activity::getConnectivityManager() const {
    return std::make_shared<ConnectivityManager>();
}

std::shared_ptr<ActivityManager> Activity::getActivityManager() const {
    return std::make_shared<ActivityManager>();
}

void Activity::startActivity(const Intent& intent) const {
    // rfind with position 0 can match only at the start, which makes this a prefix test. Throwing
    // before OpenURL keeps a refused URI out of the opened list.
    if (intent.uri.rfind("market://", 0) == 0 && !DeviceInfo::Settings().marketAppInstalled) {
        throw JavaException(
            "android.content.ActivityNotFoundException: No Activity found to handle Intent { act=" +
            intent.action + " dat=" + intent.uri + " }");
    }
    Engine::Get().application().OpenURL(intent.uri);
}

std::string SettingsSecure::getString(const ContentResolver& /*resolver*/, std::string_view name) {
    // Names other than android_id give an empty string, not an exception.
    return name == "android_id" ? DeviceInfo::Settings().androidId : std::string();
}

AdvertisingIdClient::Info AdvertisingIdClient::getAdvertisingIdInfo(const Activity& /*activity*/) {
    if (DeviceInfo::Settings().advertisingIdFails) {
        throw JavaException(
            "com.google.android.gms.common.GooglePlayServicesNotAvailableException");
    }
    return Info{DeviceInfo::Settings().advertisingId};
}

bool AndroidBridge::Available() {
    return DeviceInfo::Settings().profile == DeviceProfile::AndroidSim;
}

std::shared_ptr<Activity> AndroidBridge::CurrentActivity() {
    if (!Available() || !DeviceInfo::Settings().hasActivity) {
        return nullptr;
    }
    return std::make_shared<Activity>();
}

const std::vector<std::int64_t>& AndroidBridge::Vibrations() {
    return VibrationLog();
}

}  // namespace rt::android
