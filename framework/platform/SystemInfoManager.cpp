#include "framework/platform/SystemInfoManager.h"

#include <fmt/format.h>

#include "framework/platform/DeviceIdentity.h"
#include "framework/platform/PlatformManager.h"
#include "framework/platform/RandomIds.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"
#include "base/NoDestructor.h"
#include "runtime/PreferenceStore.h"

namespace Engine::Framework {
namespace {

SystemInfoManager::FallbackIdStore& FallbackStore() {
    static rt::NoDestructor<SystemInfoManager::FallbackIdStore> store(
        SystemInfoManager::FallbackIdStore{
            [] {
                return rt::PreferenceStore::Default()
                    .GetString(SystemInfoManager::kFallbackMachineIdKey)
                    .value_or(std::string());
            },
            [](const std::string& id) {
                rt::PreferenceStore& prefs = rt::PreferenceStore::Default();
                prefs.SetString(SystemInfoManager::kFallbackMachineIdKey, id);
                (void)
                    prefs.Save();  // the store logs a failed write; the id still holds for this run
            }});
    return *store;
}

bool IsAndroidSim() {
    return rt::DeviceInfo::Settings().profile == rt::DeviceProfile::AndroidSim;
}

std::string Text(float value) {
    return fmt::format("{}", value);
}
std::string Text(int value) {
    return std::to_string(value);
}
std::string Text(bool value) {
    return value ? "True" : "False";
}

}  // namespace

void SystemInfoManager::SetFallbackIdStore(FallbackIdStore store) {
    FallbackStore() = std::move(store);
}

rt::RuntimePlatform SystemInfoManager::RunningPlatform() {
    return IsAndroidSim() ? rt::RuntimePlatform::Android : rt::Engine::Get().application().platform;
}

void SystemInfoManager::Init() {
    ReadDevice();
    m_DPI = rt::Screen::dpi();
    m_LogicWidth = kLogicWidth;
    m_LogicHeight = kLogicHeight;
    ReadScreen();
    m_LocalZone = rt::DeviceInfo::LocalZoneName();
    m_AppVersionName = rt::Engine::Get().application().version;
    m_SystemLang = rt::DeviceInfo::SystemLanguage();
    FillPlatformTable();
    ReadPlatformProperties();
    LogProperties();
    LogUtils::Log("Current Platform: {0}", rt::RuntimePlatformName(RunningPlatform()));
}

void SystemInfoManager::ReadDevice() {
    const rt::DeviceSettings& settings = rt::DeviceInfo::Settings();
    const bool phone = IsAndroidSim();
    m_CopyTextureSupport = 0;  // no graphics device: no texture copies
    m_DeviceModel = GetDeviceModel();
    m_DeviceName = phone
                       ? (settings.deviceName.empty() ? settings.deviceModel : settings.deviceName)
                       : rt::DeviceInfo::DeviceName();
    m_DeviceType =
        rt::DeviceTypeName(phone ? rt::DeviceType::Handheld : rt::DeviceInfo::deviceType());
    m_DeviceUniqueIdentifier = MakeDeviceUniqueIdentifier();
    m_GraphicsDeviceID = 0;
    m_GraphicsDeviceName = rt::DeviceInfo::GraphicsDeviceName();
    m_GraphicsDeviceType = rt::DeviceInfo::GraphicsDeviceTypeName();
    m_GraphicsDeviceVendor = rt::DeviceInfo::GraphicsDeviceVendor();
    m_GraphicsDeviceVendorID = 0;
    m_GraphicsDeviceVersion = rt::DeviceInfo::GraphicsDeviceVersion();
    m_GraphicsMemorySize = 0;
    m_GraphicsMultiThreaded = false;
    m_GraphicsShaderLevel = 0;
    m_GraphicsUVStartsAtTop = false;
    m_MaxCubemapSize = rt::DeviceInfo::MaxCubemapSize();
    m_MaxTextureSize = rt::DeviceInfo::MaxTextureSize();
    m_NpotSupport = "Full";
    m_OperatingSystem = phone ? settings.androidOperatingSystem : rt::DeviceInfo::OperatingSystem();
    m_OperatingSystemFamily =
        phone ? rt::OperatingSystemFamily::Other : rt::DeviceInfo::operatingSystemFamily();
    m_ProcessorCount = rt::DeviceInfo::ProcessorCount();
    m_ProcessorFrequency = rt::DeviceInfo::ProcessorFrequencyMHz();
    m_ProcessorType = rt::DeviceInfo::ProcessorType();
    m_SystemMemorySize = rt::DeviceInfo::SystemMemorySizeMB();
}

std::string SystemInfoManager::MakeDeviceUniqueIdentifier() const {
    const std::string& applicationId = rt::Engine::Get().application().identifier;
    std::string source =
        IsAndroidSim() ? rt::DeviceInfo::Settings().androidId : rt::DeviceInfo::MachineId();
    if (source.empty()) {
        FallbackIdStore& store = FallbackStore();
        source = store.load ? store.load() : std::string();
        if (source.empty()) {
            source = RandomIds::Hex(16);
            if (store.save) {
                store.save(source);
            }
        }
    }
    return DeviceIdentity::HashedDeviceId(source, applicationId);
}

void SystemInfoManager::ReadScreen() {
    m_ScreenWidth = rt::Screen::width();
    m_ScreenHeight = rt::Screen::height();
    const rt::Rect area = rt::Screen::safeArea();
    m_ScreenMinX = area.x;
    m_ScreenMinY = area.y;
    m_ScreenMaxX = area.x + area.width;
    m_ScreenMaxY = area.y + area.height;
    m_CurrResolutionWidth = rt::Screen::currentResolutionWidth();
    m_CurrResolutionHeight = rt::Screen::currentResolutionHeight();
}

void SystemInfoManager::FillPlatformTable() {
    _allPlatformInfoDic.try_emplace(ERuntimePlatform::Current, RunningPlatform());
    for (const ERuntimePlatform member : kAllRuntimePlatforms) {
        if (const auto engine = EnginePlatformOf(member)) {
            _allPlatformInfoDic.try_emplace(member, *engine);
        }
    }
}

void SystemInfoManager::ReadPlatformProperties() {
    m_BundleVersionCode = 0;
    PlatformManager& platform = PlatformManager::Instance();
    if (IsAndroid()) {
        m_PlatformToServer = "google";
        m_AndroidId = platform.GetAndroidId();
        m_BundleVersionCode = platform.GetAndroidVersionCode();
        m_AndroidGoogleAdvertiserId = platform.GetAndroidAdvertiserId();
    } else if (IsIOS()) {
        m_PlatformToServer = "apple";
        m_iOSIDFA = platform.GetIDFA();
        m_iOSIDFV = platform.GetIDFV();
        m_BundleVersionCode = platform.GetBuildVersion();
        m_iOSPtWidth = platform.GetPtWidth();
        m_iOSPtHeight = platform.GetPtHeight();
    } else {
        m_PlatformToServer = "google";
    }
    for (const std::string* id : {&m_DeviceUniqueIdentifier, &m_AndroidId,
                                  &m_AndroidGoogleAdvertiserId, &m_iOSIDFA, &m_iOSIDFV}) {
        DeviceIdentity::Register(*id);
    }
}

bool SystemInfoManager::IsPlatformByType(ERuntimePlatform type) {
    if (!_allPlatformInfoDic.contains(ERuntimePlatform::Current)) {
        _allPlatformInfoDic.emplace(ERuntimePlatform::Current, RunningPlatform());
    }
    const auto it = _allPlatformInfoDic.find(type);
    if (it == _allPlatformInfoDic.end()) {
        return false;
    }
    return _allPlatformInfoDic.at(ERuntimePlatform::Current) == it->second;
}

std::string SystemInfoManager::GetDeviceCategory() {
    if (!IsMobile()) {
        return "PC";
    }
    return IsPhone() ? "phone" : "pad";
}

std::string SystemInfoManager::GetDeviceId() {
    if (IsIOS()) {
        return m_iOSIDFV;
    }
    return m_DeviceUniqueIdentifier;
}

std::string SystemInfoManager::GetAppUserId() {
    if (IsAndroid()) {
        return m_AndroidId;
    }
    if (IsIOS()) {
        return m_iOSIDFV;
    }
    return m_DeviceUniqueIdentifier;
}

std::string SystemInfoManager::GetAdId() {
    if (IsAndroid()) {
        return m_AndroidGoogleAdvertiserId;
    }
    if (IsIOS()) {
        return m_iOSIDFA;
    }
    return kDesktopAdId;
}

rt::RuntimePlatform SystemInfoManager::GetCurrentPlatform() {
    IsPlatformByType(ERuntimePlatform::Current);  // makes sure Current is paired
    return _allPlatformInfoDic.at(ERuntimePlatform::Current);
}

std::string SystemInfoManager::GetDeviceModel() const {
    return IsAndroidSim() ? rt::DeviceInfo::Settings().deviceModel : rt::DeviceInfo::DeviceModel();
}

float SystemInfoManager::GetNotchHeight() const {
    return m_ScreenHeight - rt::Screen::safeArea().height;
}

std::vector<std::pair<std::string, std::string>> SystemInfoManager::PropertyLines() const {
    const auto id = [](const std::string& value) { return DeviceIdentity::Fingerprint(value); };
    return {
        {"CopyTextureSupport", Text(m_CopyTextureSupport)},
        {"DeviceModel", m_DeviceModel},
        {"DeviceName", m_DeviceName},
        {"DeviceType", m_DeviceType},
        {"DeviceUniqueIdentifier", id(m_DeviceUniqueIdentifier)},
        {"GraphicsDeviceID", Text(m_GraphicsDeviceID)},
        {"GraphicsDeviceName", m_GraphicsDeviceName},
        {"GraphicsDeviceType", m_GraphicsDeviceType},
        {"GraphicsDeviceVendor", m_GraphicsDeviceVendor},
        {"GraphicsDeviceVendorID", Text(m_GraphicsDeviceVendorID)},
        {"GraphicsDeviceVersion", m_GraphicsDeviceVersion},
        {"GraphicsMemorySize", Text(m_GraphicsMemorySize)},
        {"GraphicsMultiThreaded", Text(m_GraphicsMultiThreaded)},
        {"GraphicsShaderLevel", Text(m_GraphicsShaderLevel)},
        {"GraphicsUVStartsAtTop", Text(m_GraphicsUVStartsAtTop)},
        {"MaxCubemapSize", Text(m_MaxCubemapSize)},
        {"MaxTextureSize", Text(m_MaxTextureSize)},
        {"NpotSupport", m_NpotSupport},
        {"OperatingSystem", m_OperatingSystem},
        {"OperatingSystemFamily", rt::OperatingSystemFamilyName(m_OperatingSystemFamily)},
        {"ProcessorCount", Text(m_ProcessorCount)},
        {"ProcessorFrequency", Text(m_ProcessorFrequency)},
        {"ProcessorType", m_ProcessorType},
        {"SystemMemorySize", Text(m_SystemMemorySize)},
        {"DPI", Text(m_DPI)},
        {"LogicWidth", Text(m_LogicWidth)},
        {"LogicHeight", Text(m_LogicHeight)},
        {"ScreenWidth", Text(m_ScreenWidth)},
        {"ScreenHeight", Text(m_ScreenHeight)},
        {"ScreenMinX", Text(m_ScreenMinX)},
        {"ScreenMinY", Text(m_ScreenMinY)},
        {"ScreenMaxX", Text(m_ScreenMaxX)},
        {"ScreenMaxY", Text(m_ScreenMaxY)},
        {"CurrResolutionWidth", Text(m_CurrResolutionWidth)},
        {"CurrResolutionHeight", Text(m_CurrResolutionHeight)},
        {"LocalZone", m_LocalZone},
        {"AppVersionName", m_AppVersionName},
        {"PlatformToServer", m_PlatformToServer},
        {"AndroidId", id(m_AndroidId)},
        {"AndroidGoogleAdvertiserId", id(m_AndroidGoogleAdvertiserId)},
        {"BundleVersionCode", Text(m_BundleVersionCode)},
        {"iOSIDFA", id(m_iOSIDFA)},
        {"iOSIDFV", id(m_iOSIDFV)},
        {"iOSPtWidth", Text(m_iOSPtWidth)},
        {"iOSPtHeight", Text(m_iOSPtHeight)},
        {"SystemLang", m_SystemLang},
    };
}

void SystemInfoManager::LogProperties() const {
    for (const auto& [name, value] : PropertyLines()) {
        LogUtils::Log(name + ": " + value);
    }
}

}  // namespace Engine::Framework
