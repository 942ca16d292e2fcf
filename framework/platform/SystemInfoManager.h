// SystemInfoManager: one snapshot of the device, screen, platform and
// identifiers, taken by Init at start-up, and the answers analytics and the
// game code ask about the device (which platform, which identifiers, phone
// or tablet).
//
// On the android-sim device profile the snapshot is that of an Android
// phone (platform Android, the phone's model and operating system, the
// bridge's identifiers); on the desktop profile it is this desktop player's,
// with the machine's real memory, processors, operating system and
// language. The desktop device id is a hash of the machine id and the
// application id (DeviceIdentity.h); without a machine id a random id kept
// in the preference store stands in for it.
//
// Init writes every property to the log, identifiers as fingerprints only.
//
// Thread rule: main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/Singleton.h"
#include "framework/platform/ERuntimePlatform.h"
#include "runtime/Application.h"
#include "runtime/DeviceInfo.h"

namespace Engine::Framework {

class SystemInfoManager : public Singleton<SystemInfoManager> {
public:
    static constexpr float kLogicWidth = 1080.0f;
    static constexpr float kLogicHeight = 2340.0f;
    static constexpr float kPhoneAspect = 1.5f;  // height / width above this is a phone
    static constexpr const char* kDesktopAdId = "DevelopmentEditor";
    // Preference key of the random id that stands in for a missing machine id.
    static constexpr const char* kFallbackMachineIdKey = "system_info_fallback_machine_id_key";

    // Where the fallback machine id is kept: load returns "" when none is
    // stored. The preference store by default.
    struct FallbackIdStore {
        std::function<std::string()> load;
        std::function<void(const std::string&)> save;
    };
    static void SetFallbackIdStore(FallbackIdStore store);

    void Init();

    bool IsPlatformByType(ERuntimePlatform type);
    bool IsAndroid() { return IsPlatformByType(ERuntimePlatform::Android); }
    bool IsIOS() { return IsPlatformByType(ERuntimePlatform::IPhonePlayer); }
    bool IsMobile() { return IsAndroid() || IsIOS(); }
    bool IsDevelopmentEditor() {
        return IsPlatformByType(ERuntimePlatform::WindowsEditor) ||
               IsPlatformByType(ERuntimePlatform::OSXEditor);
    }
    bool IsPhone() const { return ScreenHeight() / ScreenWidth() > kPhoneAspect; }
    std::string GetDeviceCategory();
    std::string GetDeviceId();
    std::string GetAppUserId();
    std::string GetAdId();
    rt::RuntimePlatform GetCurrentPlatform();
    std::string GetDeviceModel() const;
    float GetNotchHeight() const;
    float GetBottomSafeAreaHeight() const { return ScreenMinY(); }

    // The running platform as the platform layers see it: Android on the
    // android-sim profile, the host's platform otherwise.
    static rt::RuntimePlatform RunningPlatform();

    // Every property as (name, text) in table order, identifiers as fingerprints.
    std::vector<std::pair<std::string, std::string>> PropertyLines() const;

#define VESK_SYSINFO_PROPERTY(type, name) \
    type name() const {                   \
        return m_##name;                  \
    }
    VESK_SYSINFO_PROPERTY(int, CopyTextureSupport)
    VESK_SYSINFO_PROPERTY(std::string, DeviceModel)
    VESK_SYSINFO_PROPERTY(std::string, DeviceName)
    VESK_SYSINFO_PROPERTY(std::string, DeviceType)
    VESK_SYSINFO_PROPERTY(std::string, DeviceUniqueIdentifier)
    VESK_SYSINFO_PROPERTY(int, GraphicsDeviceID)
    VESK_SYSINFO_PROPERTY(std::string, GraphicsDeviceName)
    VESK_SYSINFO_PROPERTY(std::string, GraphicsDeviceType)
    VESK_SYSINFO_PROPERTY(std::string, GraphicsDeviceVendor)
    VESK_SYSINFO_PROPERTY(int, GraphicsDeviceVendorID)
    VESK_SYSINFO_PROPERTY(std::string, GraphicsDeviceVersion)
    VESK_SYSINFO_PROPERTY(int, GraphicsMemorySize)
    VESK_SYSINFO_PROPERTY(bool, GraphicsMultiThreaded)
    VESK_SYSINFO_PROPERTY(int, GraphicsShaderLevel)
    VESK_SYSINFO_PROPERTY(bool, GraphicsUVStartsAtTop)
    VESK_SYSINFO_PROPERTY(int, MaxCubemapSize)
    VESK_SYSINFO_PROPERTY(int, MaxTextureSize)
    VESK_SYSINFO_PROPERTY(std::string, NpotSupport)
    VESK_SYSINFO_PROPERTY(std::string, OperatingSystem)
    VESK_SYSINFO_PROPERTY(rt::OperatingSystemFamily, OperatingSystemFamily)
    VESK_SYSINFO_PROPERTY(int, ProcessorCount)
    VESK_SYSINFO_PROPERTY(int, ProcessorFrequency)
    VESK_SYSINFO_PROPERTY(std::string, ProcessorType)
    VESK_SYSINFO_PROPERTY(int, SystemMemorySize)
    VESK_SYSINFO_PROPERTY(float, DPI)
    VESK_SYSINFO_PROPERTY(float, LogicWidth)
    VESK_SYSINFO_PROPERTY(float, LogicHeight)
    VESK_SYSINFO_PROPERTY(float, ScreenWidth)
    VESK_SYSINFO_PROPERTY(float, ScreenHeight)
    VESK_SYSINFO_PROPERTY(float, ScreenMinX)
    VESK_SYSINFO_PROPERTY(float, ScreenMinY)
    VESK_SYSINFO_PROPERTY(float, ScreenMaxX)
    VESK_SYSINFO_PROPERTY(float, ScreenMaxY)
    VESK_SYSINFO_PROPERTY(int, CurrResolutionWidth)
    VESK_SYSINFO_PROPERTY(int, CurrResolutionHeight)
    VESK_SYSINFO_PROPERTY(std::string, LocalZone)
    VESK_SYSINFO_PROPERTY(std::string, AppVersionName)
    VESK_SYSINFO_PROPERTY(std::string, PlatformToServer)
    VESK_SYSINFO_PROPERTY(std::string, AndroidId)
    VESK_SYSINFO_PROPERTY(std::string, AndroidGoogleAdvertiserId)
    VESK_SYSINFO_PROPERTY(int, BundleVersionCode)
    VESK_SYSINFO_PROPERTY(std::string, iOSIDFA)
    VESK_SYSINFO_PROPERTY(std::string, iOSIDFV)
    VESK_SYSINFO_PROPERTY(int, iOSPtWidth)
    VESK_SYSINFO_PROPERTY(int, iOSPtHeight)
    VESK_SYSINFO_PROPERTY(std::string, SystemLang)
#undef VESK_SYSINFO_PROPERTY

private:
    void ReadDevice();
    void ReadScreen();
    void FillPlatformTable();
    void ReadPlatformProperties();
    std::string MakeDeviceUniqueIdentifier() const;
    void LogProperties() const;

    int m_CopyTextureSupport = 0;
    std::string m_DeviceModel, m_DeviceName, m_DeviceType, m_DeviceUniqueIdentifier;
    int m_GraphicsDeviceID = 0;
    std::string m_GraphicsDeviceName, m_GraphicsDeviceType, m_GraphicsDeviceVendor;
    int m_GraphicsDeviceVendorID = 0;
    std::string m_GraphicsDeviceVersion;
    int m_GraphicsMemorySize = 0;
    bool m_GraphicsMultiThreaded = false;
    int m_GraphicsShaderLevel = 0;
    bool m_GraphicsUVStartsAtTop = false;
    int m_MaxCubemapSize = 0, m_MaxTextureSize = 0;
    std::string m_NpotSupport, m_OperatingSystem;
    rt::OperatingSystemFamily m_OperatingSystemFamily = rt::OperatingSystemFamily::Other;
    int m_ProcessorCount = 0, m_ProcessorFrequency = 0;
    std::string m_ProcessorType;
    int m_SystemMemorySize = 0;
    float m_DPI = 0, m_LogicWidth = 0, m_LogicHeight = 0;
    float m_ScreenWidth = 0, m_ScreenHeight = 0, m_ScreenMinX = 0, m_ScreenMinY = 0,
          m_ScreenMaxX = 0, m_ScreenMaxY = 0;
    int m_CurrResolutionWidth = 0, m_CurrResolutionHeight = 0;
    std::string m_LocalZone, m_AppVersionName, m_PlatformToServer, m_AndroidId,
        m_AndroidGoogleAdvertiserId;
    int m_BundleVersionCode = 0;
    std::string m_iOSIDFA, m_iOSIDFV;
    int m_iOSPtWidth = 0, m_iOSPtHeight = 0;
    std::string m_SystemLang;

    std::map<ERuntimePlatform, rt::RuntimePlatform> _allPlatformInfoDic;
};

}  // namespace Engine::Framework
