// AndroidBridge: the engine's bridge to the Android framework, as a phone
// simulated on this host answers it. It exists only on the android-sim
// device profile (DeviceInfo.h); there every answer comes from the host's
// DeviceSettings, and memory (unless set) from the machine.
//
// The classes mirror the Android calls the framework makes, one method per
// call, so a caller reads like its Android counterpart. Where Android would
// raise a Java exception these raise JavaException.
//
// Thread rule: main thread only. Objects returned are shared handles the
// caller may keep.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rt::android {

class JavaException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// android.net.NetworkCapabilities
class NetworkCapabilities {
public:
    static constexpr int TRANSPORT_CELLULAR = 0;
    static constexpr int TRANSPORT_WIFI = 1;
    static constexpr int NET_CAPABILITY_INTERNET = 12;

    NetworkCapabilities(std::vector<int> transports, std::vector<int> capabilities)
        : m_transports(std::move(transports)), m_capabilities(std::move(capabilities)) {}
    bool hasTransport(int transport) const;
    bool hasCapability(int capability) const;

private:
    std::vector<int> m_transports;
    std::vector<int> m_capabilities;
};

// android.net.Network
struct Network {
    int netId = 100;
};

// getSystemService("connectivity")
class ConnectivityManager {
public:
    std::optional<Network> getActiveNetwork() const;
    std::optional<NetworkCapabilities> getNetworkCapabilities(const Network& network) const;
};

// getSystemService("vibrator")
class Vibrator {
public:
    void vibrate(std::int64_t milliseconds);
};

// android.app.ActivityManager$MemoryInfo
struct MemoryInfo {
    std::int64_t availMem = 0;  // bytes
};

// getSystemService("activity")
class ActivityManager {
public:
    void getMemoryInfo(MemoryInfo& outInfo) const;
};

struct PackageInfo {
    int versionCode = 0;
};

class PackageManager {
public:
    // Raises for any package other than the application's own.
    PackageInfo getPackageInfo(const std::string& packageName, int flags) const;
};

struct ContentResolver {};

// android.content.Intent
struct Intent {
    static constexpr const char* ACTION_VIEW = "android.intent.action.VIEW";
    static constexpr int FLAG_ACTIVITY_NEW_TASK = 268435456;
    std::string action;
    std::string uri;  // android.net.Uri.parse(text)
    int flags = 0;
    void addFlags(int more) { flags |= more; }
};

// The application's current activity (UnityPlayer.currentActivity).
class Activity {
public:
    std::string getPackageName() const;
    std::shared_ptr<Vibrator> getVibrator() const;
    std::shared_ptr<ConnectivityManager> getConnectivityManager() const;
    std::shared_ptr<ActivityManager> getActivityManager() const;
    ContentResolver getContentResolver() const { return {}; }
    PackageManager getPackageManager() const { return {}; }
    // Hands a view intent's URI to the engine's URL service; raises
    // ActivityNotFoundException for "market://" when no store app is installed.
    void startActivity(const Intent& intent) const;
};

// android.provider.Settings$Secure
struct SettingsSecure {
    static std::string getString(const ContentResolver& resolver, std::string_view name);
};

// com.google.android.gms.ads.identifier.AdvertisingIdClient
struct AdvertisingIdClient {
    struct Info {
        std::string id;
        const std::string& getId() const { return id; }
    };
    static Info getAdvertisingIdInfo(const Activity& activity);
};

class AndroidBridge {
public:
    // The bridge exists only on the android-sim profile.
    static bool Available();
    // The current activity; null without a bridge or when the settings say
    // there is none.
    static std::shared_ptr<Activity> CurrentActivity();
    // Every vibration so far, in milliseconds (what a user would have felt).
    static const std::vector<std::int64_t>& Vibrations();
};

}  // namespace rt::android
