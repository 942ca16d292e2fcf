// FiniteStateMachine<T>: holds exactly one current FiniteState<T> of an
// owner `content` and replaces it on every change with a fresh object from
// the overridable factory CreateState.
//
// At most one change happens per Tick or Input. The leaving state sees the
// next type before the new state exists; the entering state sees the
// previous type; both get the same event. Errors thrown by states reach the
// caller of Tick, Input or ChangeState.
//
// Re-entrancy: a state may call ChangeState on its own machine from inside
// its Tick, Input, Enter or Leave. The replaced state is kept alive until
// the outermost machine call returns, so no state is destroyed while one of
// its own calls runs. When the ticked (or fed) state was replaced during its
// own call, that explicit change stands and the type it returned is ignored.
//
// Ownership: the machine owns its state. `content` is borrowed.
// REQUIRES: the owner outlives the machine. Thread rule: one thread.
// A Tick that changes nothing allocates nothing; a change allocates the new state.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "framework/core/Event.h"
#include "framework/core/FiniteState.h"

namespace Engine::Framework {

template <typename T>
class FiniteStateMachine {
public:
    explicit FiniteStateMachine(T* owner) : content(owner) {}
    FiniteStateMachine(const FiniteStateMachine&) = delete;
    FiniteStateMachine& operator=(const FiniteStateMachine&) = delete;
    virtual ~FiniteStateMachine() = default;

    // The current state's type, 0 without a state.
    int GetStateType() const { return state ? state->GetStateType() : FiniteStateType::Default; }
    // The current state, or nullptr; valid until the next change.
    FiniteState<T>* State() const { return state.get(); }

    void Reset() { ChangeState(FiniteStateType::Default, Event(EventType::Reset)); }

    // True when a change happened.
    bool Input(const Event& e) {
        if (!state) {
            return false;
        }
        CallScope scope(*this);
        FiniteState<T>* fed = state.get();
        const int next = fed->Input(e);
        if (state.get() != fed) {
            return true;  // the state changed the machine itself
        }
        if (next == fed->GetStateType()) {
            return false;
        }
        return ChangeState(next, e);
    }

    // deltaTime: seconds. True when a change happened.
    bool Tick(float deltaTime) {
        if (!state) {
            return false;
        }
        CallScope scope(*this);
        FiniteState<T>* ticked = state.get();
        const int next = ticked->Tick(deltaTime);
        if (state.get() != ticked) {
            return true;
        }
        if (next == ticked->GetStateType()) {
            return false;
        }
        return ChangeState(next, TickEvent(deltaTime));
    }

    // Leaves the current state (if any) and enters a new one of that type;
    // false when CreateState yields nothing (the machine is then without a state).
    bool ChangeState(int nextStateType, const Event& e) {
        CallScope scope(*this);
        int lastStateType = FiniteStateType::Default;
        if (state) {
            lastStateType = state->GetStateType();
            state->Leave(e, nextStateType);
            m_retired.push_back(std::move(state));
        }
        state = CreateState(nextStateType);
        if (!state) {
            return false;
        }
        state->Enter(e, lastStateType);
        return true;
    }

    T* const content;

protected:
    virtual std::unique_ptr<FiniteState<T>> CreateState(int /*stateType*/) {
        return CreateDefaultState();
    }
    virtual std::unique_ptr<FiniteState<T>> CreateDefaultState() {
        return std::make_unique<FiniteState<T>>(content);
    }

private:
    // Counts nested machine calls; replaced states go when the outermost one returns.
    class CallScope {
    public:
        explicit CallScope(FiniteStateMachine& m) : machine(m) { ++machine.m_nCallDepth; }
        ~CallScope() {
            if (--machine.m_nCallDepth == 0 && !machine.m_retired.empty()) {
                // Taken out first: a state's destructor may use the machine again.
                auto retired = std::move(machine.m_retired);
                machine.m_retired.clear();
            }
        }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        FiniteStateMachine& machine;
    };

    std::unique_ptr<FiniteState<T>> state;
    std::vector<std::unique_ptr<FiniteState<T>>>
        m_retired;  // replaced, awaiting the end of the call
    int m_nCallDepth = 0;
};

}  // namespace Engine::Framework
