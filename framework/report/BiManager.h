// BiManager: reports the application's own events (install, start, the
// technical funnel, hot-update stages) to the analytics endpoint, and keeps
// the installation's identity in the preference store (install id, the
// version at install, the first-day and second-day login times, the funnel
// steps already sent).
//
// One base record of application and device data is made by Init; every
// event copies it into a pooled record, adds its properties and joins the
// queue. Update uploads at most messagesPerSendNum (5) records per frame as
// the Base64 text of the zlib-compressed JSON array holding the one record,
// and re-queues a failed install or start event once, 5 seconds after its
// failed answer. Nothing is uploaded off mobile devices (SystemInfoManager::
// IsMobile; on this host, the android-sim device profile).
//
// Ownership: queued and waiting records belong to the manager; a record
// goes back to its pool when its upload starts (no retry may follow) or
// when its answer has been handled.
//
// Thread rule: main thread only; answers arrive through the web request
// manager's main-thread callbacks.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "framework/core/Singleton.h"
#include "framework/report/BiCommonData.h"

namespace Engine::Framework {

enum class EBiHotUpdateType { FirstStart = 1, LowVersion = 2, HotUpdate = 3, Finished = 4 };

class BiManager : public Singleton<BiManager> {
public:
    static constexpr const char* BI_APP_INSTALLID_VERSION_KEY = "AppInstallVersion";
    static constexpr const char* BI_APP_INSTALLID_KEY = "AppInstallId";
    static constexpr const char* BI_APP_TECHFUNNEL_KEY = "AppTechFunnel";
    static constexpr const char* BI_APP_FIRST_LOGIN_ON_THE_FIRST_DAY_KEY =
        "FirstLoginOnTheFirstDayKey";
    static constexpr const char* BI_APP_FIRST_LOGIN_ON_THE_SECOND_DAY_KEY =
        "FirstLoginOnTheSecondDayKey";
    static const char* const BI_TEST_ADDRESS;
    static const char* const BI_PUBLISH_ADDRESS;
    static constexpr std::int64_t BI_RECONNECT_TIMESTEMP_TICKCOUNT =
        5000;  // ms from a failed answer to the retry
    static constexpr int BI_RECONNECT_COUNT = 1;
    static constexpr int messagesPerSendNum = 5;

    static constexpr const char* kAndroidPackageName = "com.lumenfold.tessel.gp";
    static constexpr const char* kIOSPackageName = "com.lumenfold.tessel.as";
    static constexpr const char* kNetworkErrorText = "network error.";

    bool IsFirstInstall = false;  // this run created the install id

    // Chooses the endpoint and builds the base record and the identity.
    void Init();
    // Per frame: uploads, then at most one due retry re-queued.
    void Update();

    void SendAppInstallMsg();
    void SendAppStartMsg();
    void SendAppTechFunnelMsg(const std::string& eventId, const std::string& eventName);
    void SendHotUpdateMsg(const std::string& hotResVersion, int hotType);

    bool IsNeedSendTechFunnelState(const std::string& eventId) const;
    void SetSendTechFunnelState(const std::string& eventId);

    // Queues a record; without reachability it is recycled at once.
    void AddBiWebRequest(std::unique_ptr<BiCommonDataBase> biCommonData);

    void SetBiAddress(bool isTest);
    void SetBiAddress(const std::string& address);
    const std::string& BiAddress() const { return biAddresss; }

    const BiCommonDataBase& DataBase() const { return _dataBase; }
    std::size_t QueuedCount() const { return biCommonDataQueue.size(); }
    std::size_t WaitingRetryCount() const { return _delayReconnectList.size(); }

    // "AppInstallVersion", storing the current application version there when empty.
    static std::string GetAppInstallVersion();
    // "utc_offset=" + the local zone's offset ("08:00").
    static std::string GetUtcOffset();
    // "android", "iOS", or the operating system family's name.
    static std::string OsTypeText();
    void BiDebugLog(const std::string& /*strLog*/) {}

private:
    void BuildBaseRecord();
    void LoadInstallIdentity();
    void RealSendWebRequest(std::unique_ptr<BiCommonDataBase> record);
    void OnUploadFailed(std::unique_ptr<BiCommonDataBase> record);
    template <typename T>
    std::unique_ptr<BiCommonData<T>> NewEvent(const char* eventName);

    BiCommonDataBase _dataBase;
    std::int64_t _appStartTimestamp = 0;  // Unix ms of the last start event
    std::deque<std::unique_ptr<BiCommonDataBase>> _delayReconnectList;
    std::string biAddresss;
    std::deque<std::unique_ptr<BiCommonDataBase>> biCommonDataQueue;
};

}  // namespace Engine::Framework
