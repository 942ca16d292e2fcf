// AppServicesSdk: the app-services SDK's start-up surface (crash reporting
// and related services): an asynchronous dependency check whose completion
// arrives on the main thread, the default application instance, and its
// switch that reports uncaught errors as fatal.
//
// This host has nothing to install, so the check reports Available; its
// completion is delivered by a persistent scene object in the frame after
// the check was asked for, as the SDK reports from its own thread back onto
// the main thread.
//
// Thread rule: main thread only.
#pragma once

#include <functional>
#include <string>

namespace Engine::Framework {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailableOther
};
const char* DependencyStatusName(DependencyStatus status);

class AppServicesSdk {
public:
    using Completion = std::function<void(DependencyStatus)>;

    // The callback runs once, on the main thread, in a later frame.
    static void CheckAndFixDependenciesAsync(Completion completion);

    // The default application instance's crash-reporting switch.
    static void SetReportUncaughtExceptionsAsFatal(bool fatal) { s_reportUncaughtAsFatal = fatal; }
    static bool ReportUncaughtExceptionsAsFatal() { return s_reportUncaughtAsFatal; }

    // What the check reports on this host (tests may set another status).
    static inline DependencyStatus HostStatus = DependencyStatus::Available;

private:
    static inline bool s_reportUncaughtAsFatal = false;
};

}  // namespace Engine::Framework
