// FiniteState<T>: one state of a FiniteStateMachine<T>, and FiniteStateType,
// the integer state types (users derive and add their own constants).
//
// A state decides the next state type itself: Tick and Input return the type
// that should be current afterwards, its own type meaning "stay". `timer`
// counts the milliseconds spent in the state (saturating, infinite total).
//
// Ownership: the machine owns its current state; `content` is the owner of
// the machine, borrowed. REQUIRES: the owner outlives the machine and its states.
// Thread rule: one thread (the owner's per-frame update).
#pragma once

#include <cstdint>

#include "framework/core/Event.h"
#include "framework/util/Counter.h"

namespace Engine::Framework {

class FiniteStateType {
public:
    static constexpr int Default = 0;
};

template <typename T>
class FiniteState {
public:
    explicit FiniteState(T* owner) : content(owner) {}
    FiniteState(const FiniteState&) = delete;
    FiniteState& operator=(const FiniteState&) = delete;
    virtual ~FiniteState() = default;

    virtual int GetStateType() const { return FiniteStateType::Default; }
    virtual int Input(const Event& e) { return OnEvent(e); }
    // deltaTime: seconds; adds it to `timer` as whole milliseconds (truncated).
    virtual int Tick(float deltaTime) {
        const float ms = deltaTime * 1000.0f;
        if (ms >= 1.0f) {
            // Saturates long before the cast could overflow.
            timer.Increase(ms >= 2147483647.0f ? Counter::kInfiniteTotal
                                               : static_cast<std::int32_t>(ms));
        }
        return OnTick(deltaTime);
    }
    virtual void Enter(const Event& e, int lastStateType) { OnEnter(e, lastStateType); }
    virtual void Leave(const Event& e, int nextStateType) { OnLeave(e, nextStateType); }

    T* const content;
    Counter timer{Counter::kInfiniteTotal};

protected:
    virtual void OnEnter(const Event& /*e*/, int /*lastStateType*/) {}
    virtual void OnLeave(const Event& /*e*/, int /*nextStateType*/) {}
    virtual int OnEvent(const Event& /*e*/) { return GetStateType(); }
    virtual int OnTick(float /*deltaTime*/) { return GetStateType(); }
};

}  // namespace Engine::Framework
