/*
 * Answers questions about the host from /proc, /sys, /etc, system calls and environment variables,
 * and keeps the settings that the host supplies as JSON. The file readers share one path:
 * ReadTextOrEmpty turns an unreadable file into empty text, FieldOf or Trim extracts the value,
 * and an empty result leads to the next source or a fixed default. No reading is cached, so a
 * repeated query goes to its source again. ApplyJson fills a DeviceSettings, and the shared one
 * behind Settings() feeds MachineId and Screen.
 */
#include "runtime/DeviceInfo.h"

#include <sys/utsname.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "base/FileIo.h"
#include "base/JsonParse.h"
#include "base/NoDestructor.h"

namespace rt {
namespace {

// The file's text, or empty when it cannot be read.
std::string ReadTextOrEmpty(const char* path) {
    Result<std::string> text = ReadWholeFile(path);
    return text.ok() ? std::move(text).value() : std::string();
}

std::string Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // The cast matters: std::isspace is undefined for a negative char, which a non-ASCII byte can
    // be. Text of spaces alone ends with begin equal to end and gives an empty string.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string Unquote(std::string text) {
    // The length check keeps a lone quote, which is both front and back, from being stripped.
    // Backslash escapes inside the quotes stay as they are.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front()) {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

// A /proc/meminfo line in kB, as bytes; 0 when missing.
std::int64_t MemInfoBytes(std::string_view key) {
    const std::string value = DeviceInfo::FieldOf(ReadTextOrEmpty("/proc/meminfo"), key, ':');
    // For a value of "16384 kB", strtoll stops at the space and 16384 * 1024 gives 16777216 bytes,
    // which SystemMemorySizeMB reports as 16.
    return value.empty() ? 0 : std::strtoll(value.c_str(), nullptr, 10) * 1024;
}

// An unknown word gives nullopt, which ApplyJson turns into an error text.
std::optional<SimNetworkTransport> ParseTransport(std::string_view text) {
    if (text == "auto")
        return SimNetworkTransport::FromReachability;
    if (text == "wifi")
        return SimNetworkTransport::Wifi;
    if (text == "cellular")
        return SimNetworkTransport::Cellular;
    if (text == "none")
        return SimNetworkTransport::None;
    return std::nullopt;
}

template <typename T>
void Take(const nlohmann::json& object, const char* name, T& into) {
    // An absent name leaves the current value alone. A value that does not convert to T makes get
    // throw, and the handler in ApplyJson turns that into an error text.
    if (const auto it = object.find(name); it != object.end()) {
        into = it->get<T>();
    }
}

}  // namespace

std::optional<DeviceProfile> ParseDeviceProfile(std::string_view text) {
    if (text == "desktop")
        return DeviceProfile::Desktop;
    if (text == "android-sim")
        return DeviceProfile::AndroidSim;
    return std::nullopt;
}

// The words match those of ParseDeviceProfile, so a name parses back to the same profile.
const char* DeviceProfileName(DeviceProfile profile) {
    return profile == DeviceProfile::AndroidSim ? "android-sim" : "desktop";
}

const char* DeviceTypeName(DeviceType type) {
    switch (type) {
        case DeviceType::Handheld:
            return "Handheld";
        case DeviceType::Console:
            return "Console";
        case DeviceType::Desktop:
            return "Desktop";
        default:
            return "Unknown";
    }
}

const char* OperatingSystemFamilyName(OperatingSystemFamily family) {
    switch (family) {
        case OperatingSystemFamily::MacOSX:
            return "MacOSX";
        case OperatingSystemFamily::Windows:
            return "Windows";
        case OperatingSystemFamily::Linux:
            return "Linux";
        default:
            return "Other";
    }
}

// Members are written one by one as they are read, so an error return leaves those before the
// failing one changed. Names not looked up here are ignored.
std::optional<std::string> DeviceSettings::ApplyJson(std::string_view text) {
    try {
        std::string error;
        const std::optional<nlohmann::json> parsed = ParseJson(text, error);
        if (!parsed) {
            return "the device settings are not JSON: " + error;
        }
        const nlohmann::json& object = *parsed;
        if (!object.is_object()) {
            return "the device settings are not a JSON object";
        }
        if (const auto it = object.find("profile"); it != object.end()) {
            const auto parsed = ParseDeviceProfile(it->get<std::string>());
            if (!parsed) {
                return "unknown profile " + it->get<std::string>();
            }
            profile = *parsed;
        }
        Take(object, "screenWidth", screenWidth);
        Take(object, "screenHeight", screenHeight);
        Take(object, "dpi", dpi);
        if (const auto it = object.find("safeArea"); it != object.end()) {
            // Starts from zeros, not from the current safeArea, so a member left out becomes 0.
            // The assignment comes last, so a member that throws leaves the old area in place.
            Rect area;
            Take(*it, "x", area.x);
            Take(*it, "y", area.y);
            Take(*it, "width", area.width);
            Take(*it, "height", area.height);
            safeArea = area;
        }
        Take(object, "deviceModel", deviceModel);
        Take(object, "deviceName", deviceName);
        Take(object, "androidOperatingSystem", androidOperatingSystem);
        Take(object, "androidId", androidId);
        Take(object, "advertisingId", advertisingId);
        Take(object, "versionCode", versionCode);
        Take(object, "hasActivity", hasActivity);
        if (const auto it = object.find("availableMemoryBytes"); it != object.end()) {
            availableMemoryBytes = it->get<std::int64_t>();
        }
        if (const auto it = object.find("networkTransport"); it != object.end()) {
            const auto parsed = ParseTransport(it->get<std::string>());
            if (!parsed) {
                return "unknown networkTransport " + it->get<std::string>();
            }
            networkTransport = *parsed;
        }
        Take(object, "networkHasInternet", networkHasInternet);
        Take(object, "cellularCapabilities", cellularCapabilities);
        Take(object, "marketAppInstalled", marketAppInstalled);
        Take(object, "advertisingIdFails", advertisingIdFails);
        Take(object, "machineIdFile", machineIdFile);
        return std::nullopt;
    } catch (const nlohmann::json::exception& e) {
        return std::string("the device settings do not parse: ") + e.what();
    }
}

DeviceSettings& DeviceInfo::Settings() {
    // Built on the first call; later calls return the same object, so changes made through the
    // reference reach every reader.
    static NoDestructor<DeviceSettings> settings;
    return *settings;
}

// Takes the first line whose trimmed key equals `key` exactly, so "model" does not match "model
// name". The line is split at its first separator and later ones stay in the value: "A=b=c" with
// '=' gives "b=c". A key without a value gives the same empty result as a missing key.
std::string DeviceInfo::FieldOf(std::string_view text, std::string_view key, char separator) {
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        // The last line may lack a newline; lineStart then moves past the end and the loop stops.
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        const std::size_t at = line.find(separator);
        if (at != std::string_view::npos && Trim(line.substr(0, at)) == key) {
            return Trim(line.substr(at + 1));
        }
        lineStart = lineEnd + 1;
    }
    return {};
}

int DeviceInfo::SystemMemorySizeMB() {
    return static_cast<int>(MemInfoBytes("MemTotal") / (1024 * 1024));
}

std::int64_t DeviceInfo::AvailableMemoryBytes() {
    return MemInfoBytes("MemAvailable");
}

int DeviceInfo::ProcessorCount() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure, so the result is at least 1.
    return count > 0 ? static_cast<int>(count) : 1;
}

std::string DeviceInfo::ProcessorType() {
    const std::string cpuinfo = ReadTextOrEmpty("/proc/cpuinfo");
    // Architectures label this line differently, so the keys are tried in order until one has a
    // value. With several processors listed, the first entry that has the key supplies it.
    for (const char* key : {"model name", "Hardware", "Processor", "cpu model"}) {
        std::string value = FieldOf(cpuinfo, key, ':');
        if (!value.empty()) {
            return value;
        }
    }
    utsname name{};
    return uname(&name) == 0 ? std::string(name.machine) : std::string();
}

int DeviceInfo::ProcessorFrequencyMHz() {
    const std::string maxKHz =
        Trim(ReadTextOrEmpty("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));
    if (!maxKHz.empty()) {
        // The file holds kHz: 3600000 becomes 3600.
        return static_cast<int>(std::strtoll(maxKHz.c_str(), nullptr, 10) / 1000);
    }
    const std::string mhz = FieldOf(ReadTextOrEmpty("/proc/cpuinfo"), "cpu MHz", ':');
    // Adding 0.5 before the cast rounds to the nearest value: "2399.998" gives 2400, where plain
    // truncation would give 2399.
    return mhz.empty() ? 0 : static_cast<int>(std::strtod(mhz.c_str(), nullptr) + 0.5);
}

std::string DeviceInfo::OperatingSystem() {
    std::string text = "Linux";
    utsname name{};
    if (uname(&name) == 0) {
        text += ' ';
        text += name.release;
    }
    std::string release = ReadTextOrEmpty("/etc/os-release");
    if (release.empty()) {
        release = ReadTextOrEmpty("/usr/lib/os-release");
    }
    const std::string pretty = Unquote(FieldOf(release, "PRETTY_NAME", '='));
    if (!pretty.empty()) {
        text += ' ' + pretty;
    }
    // This is the pointer size of the process, so a 32-bit build on a 64-bit kernel says 32bit.
    text += sizeof(void*) == 8 ? " 64bit" : " 32bit";
    return text;
}

std::string DeviceInfo::CultureNameFromLocale(std::string_view locale) {
    // Cuts the encoding and the modifier: "de_DE@euro" becomes "de_DE" here and "de-DE" below.
    // With neither mark present, npos makes substr keep the whole name. "C.UTF-8" is cut to "C"
    // and so gives an empty result.
    std::string_view name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") {
        return {};
    }
    std::string culture(name);
    for (char& c : culture) {
        if (c == '_')
            c = '-';
    }
    return culture;
}

std::string DeviceInfo::SystemLanguage() {
    // The order the C library consults for message texts.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            // The first variable with a value settles the answer, even when it names the C locale:
            // after LC_ALL=C, LANG is not consulted and the result is empty.
            return CultureNameFromLocale(value);
        }
    }
    return {};
}

std::string DeviceInfo::LocalZoneName() {
    if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
        // POSIX lets TZ begin with a colon, which is not part of the name: ":Europe/Berlin" gives
        // "Europe/Berlin".
        return std::string(*tz == ':' ? tz + 1 : tz);
    }
    std::string zone = Trim(ReadTextOrEmpty("/etc/timezone"));
    if (!zone.empty()) {
        return zone;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr && local.tm_zone != nullptr) {
        // tm_zone is an abbreviation such as "CET", not a zone path, and it can change with
        // daylight saving time.
        return local.tm_zone;
    }
    return "UTC";
}

std::string DeviceInfo::DeviceModel() {
    const std::string product = Trim(ReadTextOrEmpty("/sys/class/dmi/id/product_name"));
    return product.empty() ? "PC" : product;
}

std::string DeviceInfo::DeviceName() {
    char host[256] = {};
    // The size passed leaves the last zeroed byte untouched, so a truncated name still ends in a
    // NUL.
    if (gethostname(host, sizeof(host) - 1) != 0 || host[0] == '\0') {
        return "localhost";
    }
    return host;
}

std::string DeviceInfo::MachineId() {
    const std::string& configured = Settings().machineIdFile;
    if (!configured.empty()) {
        // A configured file is the sole source: when it is unreadable or blank, the result is
        // empty and the system's files are not tried.
        return Trim(ReadTextOrEmpty(configured.c_str()));
    }
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::string id = Trim(ReadTextOrEmpty(path));
        if (!id.empty()) {
            return id;
        }
    }
    return {};
}

Rect Screen::safeArea() {
    const DeviceSettings& settings = DeviceInfo::Settings();
    // Without a configured area the whole screen counts, which with the default sizes is 1080 by
    // 2340 from the origin.
    if (settings.safeArea) {
        return *settings.safeArea;
    }
    return Rect{0.0f, 0.0f, width(), height()};
}

}  // namespace rt
