#include "framework/core/LoomUtils.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"
#include "base/NoDestructor.h"

namespace Engine::Framework {
namespace {

struct LoomState {
    std::mutex m_locker;
    std::vector<LoomUtils::Action> m_receivedActions;  // guarded by m_locker
    // Mirrors !m_receivedActions.empty(), so Tick's first test needs no lock.
    std::atomic<bool> m_bHasReceived{false};
    std::vector<LoomUtils::Action> m_tempActions;  // main thread only
    bool m_bTicking = false;                       // main thread only
};

// Never destroyed: pool threads may still queue while the process exits.
LoomState& State() {
    static rt::NoDestructor<LoomState> state;
    return *state;
}

}  // namespace

void LoomUtils::RunAsync(Action action) {
    if (!action) {
        return;
    }
    const bool queued = rt::Engine::Get().threadPool().Submit([action = std::move(action)] {
        try {
            action();
        } catch (...) {
            LogUtils::LogException(std::current_exception());
        }
    });
    (void)queued;  // false only after the orderly quit, when nothing runs any more
}

void LoomUtils::QueueOnMainThread(Action action) {
    if (!action) {
        return;
    }
    LoomState& state = State();
    std::lock_guard lock(state.m_locker);
    state.m_receivedActions.push_back(std::move(action));
    state.m_bHasReceived.store(true, std::memory_order_release);
}

void LoomUtils::Tick() {
    LoomState& state = State();
    // A Tick from inside an action would run the batch's own storage: it waits for the next one.
    if (state.m_bTicking || !state.m_bHasReceived.load(std::memory_order_acquire)) {
        return;
    }
    state.m_bTicking = true;
    std::size_t n = 0;
    {
        std::lock_guard lock(state.m_locker);
        n = state.m_receivedActions.size();
        for (Action& action : state.m_receivedActions) {
            state.m_tempActions.push_back(std::move(action));
        }
        state.m_receivedActions.clear();
        state.m_bHasReceived.store(false, std::memory_order_release);
    }
    for (std::size_t i = 0; i < n; ++i) {
        try {
            state.m_tempActions[i]();
        } catch (...) {
            LogUtils::LogException(std::current_exception());
        }
    }
    state.m_tempActions.clear();
    state.m_bTicking = false;
}

}  // namespace Engine::Framework
