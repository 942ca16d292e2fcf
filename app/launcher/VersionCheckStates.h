// The launcher states that decide what to do: VersionCheckState (1),
// RepairCheckState (4), ReadyToEnterState (7), UpdateFailedState (9) and
// StoreUpdateState (10). LauncherState.h gives their common behaviour.
//
// Every wait these states start ends: a version request always answers
// (failure, time-out or reply), a reply without a version record counts as a
// failed request, a repair reply that is not a record with state 0, 1 or 2
// fails the update, the 0.2 s timer always fires, and the store dialog is
// passed by (the dismiss path, with a log line saying how to answer) when
// there is no window to show it or nothing can answer it. A version record
// whose patches are not all https is refused like a failed check.
//
// Thread rule: main thread. Ownership: as LauncherState.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/launcher/LauncherController.h"
#include "app/launcher/LauncherState.h"

namespace rt {
class WebRequest;
}
namespace Engine::Framework::Net {
class CommonResponse;
}

class VersionCheckState : public LauncherState {
public:
    using LauncherState::LauncherState;
    int GetStateType() const override { return LauncherStateType::VersionCheck; }

protected:
    void EnterAction(int lastStateType) override;

private:
    void SendVersionRequest();
    void OnVersionReply(bool success, const Engine::Framework::Net::CommonResponse* response);
};

class RepairCheckState : public LauncherState {
public:
    using LauncherState::LauncherState;
    int GetStateType() const override { return LauncherStateType::RepairCheck; }

protected:
    void EnterAction(int lastStateType) override;

private:
    // From this many listed files on, the scan runs on the worker.
    static constexpr std::size_t kScanOnWorkerFrom = 1000;

    void OnScanned(std::vector<RepairFileEntry> missing);
    void OnRepairReply(rt::WebRequest& request);
};

class ReadyToEnterState : public LauncherState {
public:
    using LauncherState::LauncherState;
    int GetStateType() const override { return LauncherStateType::ReadyToEnter; }

protected:
    void EnterAction(int lastStateType) override;
    void OnLeave(const Engine::Framework::Event& e, int nextStateType) override;
};

class UpdateFailedState : public LauncherState {
public:
    using LauncherState::LauncherState;
    int GetStateType() const override { return LauncherStateType::UpdateFailed; }

protected:
    // Sets ReadyToEnter before the common entry step and notes the failed
    // step in the launch record unless it noted its own reason.
    void OnEnter(const Engine::Framework::Event& e, int lastStateType) override;

private:
    static std::string FailedStepName(int stateType);
};

class StoreUpdateState : public LauncherState {
public:
    using LauncherState::LauncherState;
    int GetStateType() const override { return LauncherStateType::StoreUpdate; }
    // Opens the store page; the state stays.
    void ConfirmAction() override;
    // Goes on to the game with what is installed.
    void DismissAction() override;

protected:
    void EnterAction(int lastStateType) override;
};
