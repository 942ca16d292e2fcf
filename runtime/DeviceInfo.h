// DeviceInfo: what the engine tells about the device, the screen and the
// operating system, and the host's device settings.
//
// Real values come from the machine where Linux has them: memory from
// /proc/meminfo, processor count and type, the operating system text from
// uname and os-release, the system language from the locale environment.
// What only a window or a phone knows (screen size, safe area, Android ID,
// advertising id, package version code, phone model) comes from the
// DeviceSettings the host fills before the first frame.
//
// The device profile says which device the platform layers of the framework
// act as: a desktop player, or (android-sim) an Android phone whose native
// bridge (AndroidBridge.h) answers from these settings. The profile changes
// nothing here: these functions always report the host's own values.
//
// Thread rule: Settings() is written by the host before the loop runs and
// only read afterwards, on the main thread. The readers of /proc and the
// environment may be called from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

enum class DeviceProfile { Desktop, AndroidSim };

// Parses "desktop" or "android-sim".
std::optional<DeviceProfile> ParseDeviceProfile(std::string_view text);
const char* DeviceProfileName(DeviceProfile profile);

// The engine's kinds of device.
enum class DeviceType { Unknown, Handheld, Console, Desktop };
const char* DeviceTypeName(DeviceType type);

enum class OperatingSystemFamily { Other, MacOSX, Windows, Linux };
const char* OperatingSystemFamilyName(OperatingSystemFamily family);

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// How the sim bridge's connectivity service describes the active network.
enum class SimNetworkTransport {
    FromReachability,  // local network → Wi-Fi, carrier data → cellular, none → no active network
    Wifi,
    Cellular,
    None,
};

struct DeviceSettings {
    DeviceProfile profile = DeviceProfile::Desktop;

    // --- screen (there is no window) ---
    int screenWidth = 1080;   // pixels
    int screenHeight = 2340;  // pixels
    float dpi = 420.0f;
    std::optional<Rect> safeArea;  // none: the whole screen

    // --- values only a phone has ---
    std::string deviceModel = "Vesk Android Simulator";
    std::string deviceName;  // empty: the model
    std::string androidOperatingSystem = "Android OS 13 / API-33 (TQ3A.230901.001)";
    std::string androidId = "5f2b8c61d0a94e37";
    std::string advertisingId = "38400000-8cf0-11bd-b23e-10b96e40000d";
    int versionCode = 1;

    // --- how the sim bridge answers ---
    bool hasActivity = true;                           // false: "currentActivity" is null
    std::optional<std::int64_t> availableMemoryBytes;  // none: MemAvailable of /proc/meminfo
    SimNetworkTransport networkTransport = SimNetworkTransport::FromReachability;
    bool networkHasInternet = true;            // capability 12
    std::vector<int> cellularCapabilities{5};  // besides 12: 4, 3, 5 or 20 (here 4G)
    bool marketAppInstalled =
        true;  // false: a "market://" view intent raises, as without a store app
    bool advertisingIdFails = false;  // true: the advertising-id client raises

    // --- the machine ---
    // Where the machine id is read; empty: /etc/machine-id, then /var/lib/dbus/machine-id.
    std::string machineIdFile;

    // Applies the members present in a JSON object text (names as above,
    // "profile" as "desktop" or "android-sim", "safeArea" as {x,y,width,height},
    // "networkTransport" as "auto", "wifi", "cellular" or "none").
    // Returns the error text, or nullopt when the text was applied.
    std::optional<std::string> ApplyJson(std::string_view text);
};

class DeviceInfo {
public:
    static DeviceSettings& Settings();

    // --- memory and processors ---
    static int SystemMemorySizeMB();             // MemTotal, 0 when unreadable
    static std::int64_t AvailableMemoryBytes();  // MemAvailable, 0 when unreadable
    static int ProcessorCount();                 // online processors
    static std::string ProcessorType();          // "model name" of /proc/cpuinfo, else the machine
    static int ProcessorFrequencyMHz();          // 0 when the machine does not say

    // --- operating system ---
    // "Linux <release> <os-release PRETTY_NAME> 64bit".
    static std::string OperatingSystem();
    static OperatingSystemFamily operatingSystemFamily() { return OperatingSystemFamily::Linux; }
    // Culture name from the locale environment ("en_US.UTF-8" → "en-US"); empty for C/POSIX.
    static std::string SystemLanguage();
    static std::string CultureNameFromLocale(std::string_view locale);
    // Display name of the local time zone.
    static std::string LocalZoneName();

    // --- the machine ---
    static std::string DeviceModel();  // DMI product name, else "PC"
    static std::string DeviceName();   // host name
    static DeviceType deviceType() { return DeviceType::Desktop; }
    // The machine id (Settings().machineIdFile or the system's files); empty
    // when absent. It identifies the
    // machine across applications: never log it or report it unhashed.
    static std::string MachineId();

    // --- graphics: a host without a window renders nothing ---
    static std::string GraphicsDeviceName() { return "Null Device"; }
    static std::string GraphicsDeviceVendor() { return "Vesk"; }
    static std::string GraphicsDeviceVersion() { return "NULL 1.0 [1.0]"; }
    static std::string GraphicsDeviceTypeName() { return "Null"; }
    static int MaxTextureSize() { return 16384; }
    static int MaxCubemapSize() { return 16384; }

    // Value of `key` in a "key: value" or "KEY=value" text; empty when missing.
    static std::string FieldOf(std::string_view text, std::string_view key, char separator);
};

// The screen as the host describes it.
class Screen {
public:
    static float width() { return static_cast<float>(DeviceInfo::Settings().screenWidth); }
    static float height() { return static_cast<float>(DeviceInfo::Settings().screenHeight); }
    static float dpi() { return DeviceInfo::Settings().dpi; }
    static Rect safeArea();
    static int currentResolutionWidth() { return DeviceInfo::Settings().screenWidth; }
    static int currentResolutionHeight() { return DeviceInfo::Settings().screenHeight; }
};

}  // namespace rt
