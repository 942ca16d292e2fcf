/*
 * Funnels callbacks and thrown errors into one pending id, nextState, which the machine picks up
 * at its next tick. Whatever a guarded step throws ends in FailUpdate, which sets that id; OnTick
 * returns it until OnLeave clears it.
 */
#include "app/launcher/LauncherState.h"

#include "app/launcher/LauncherController.h"
#include "framework/util/LogUtils.h"

using Engine::Framework::Event;
using Engine::Framework::LogUtils;

void LauncherState::OnEnter(const Event& e, int lastStateType) {
    FiniteState::OnEnter(e, lastStateType);
    content->launchRecord.states.push_back(GetStateType());
    if (content->onStateChanged) {
        // A copy: the subscriber may replace the callback while it runs.
        const auto notify = content->onStateChanged;
        // A throwing subscriber is only logged: the entry action below still runs and the update
        // does not fail, unlike an error inside Guarded.
        try {
            notify(GetStateType());
        } catch (const std::exception& error) {
            LogUtils::LogError(std::string("Launcher: the state-change subscriber raised: ") +
                               error.what());
        }
    }
    Guarded("entry", [&] { EnterAction(lastStateType); });
}

void LauncherState::OnLeave(const Event& e, int nextStateType) {
    // If the same object were entered again, a leftover id would make its first tick leave at
    // once.
    nextState = 0;
    FiniteState::OnLeave(e, nextStateType);
}

int LauncherState::OnTick(float /*deltaTime*/) {
    return nextState != 0 ? nextState : GetStateType();
}

void LauncherState::Guarded(const char* what, const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& error) {
        FailUpdate("state " + std::to_string(GetStateType()) + " failed in " + what + ": " +
                   error.what());
    } catch (...) {
        FailUpdate("state " + std::to_string(GetStateType()) + " failed in " + what);
    }
}

void LauncherState::FailUpdate(const std::string& why) {
    // The reason may quote a server's text: the log gets it escaped.
    LogUtils::LogError("Launcher: " + LogUtils::Printable(why));
    content->launchRecord.NoteUpdateFailed(why);
    nextState = LauncherStateType::UpdateFailed;
}
